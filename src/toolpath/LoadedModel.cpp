/*
 * Holds a model's mesh and extents, and places it under the work origin when drawing. Set only
 * stores the mesh; Draw syncs it with the sink, then draws it with its own matrix.
 */
#include "toolpath/LoadedModel.h"

#include "toolpath/GcgMaterial.h"
#include "toolpath/RenderSink.h"

void LoadedModel::Set(const StlMesh& mesh)
{
    ++m_version;
    m_mesh.Set(mesh.AllVertices());
    m_extents = mesh.extents;
    m_loaded = true;
}

bool LoadedModel::GetExtents(XyzVector& min, XyzVector& max) const
{
    if (!m_loaded)
        return false;
    min = {m_extents.min[0], m_extents.min[1], m_extents.min[2]};
    max = {m_extents.max[0], m_extents.max[1], m_extents.max[2]};
    return true;
}

Mat4 LoadedModel::Placement(const XyzVector& workOrigin) const
{
    const double x = workOrigin.x + m_offset.x;
    const double y = workOrigin.y + m_offset.y;
    // For a work origin at Z 0, no offset and a model 20 high, z is -20: a model whose lowest Z is
    // 0 then has its top at the origin.
    const double z = workOrigin.z - m_extents.Size()[2] + m_offset.z;
    // Machine (X, Y, Z) to view (X, Z, -Y): a three-quarter turn about x.
    return Mat4::Translation(x, z, -y) * Mat4::Rotation(180, 0, 0, 1) * Mat4::Rotation(180, 0, 1, 0) *
           Mat4::Rotation(90, 1, 0, 0);
}

void LoadedModel::Draw(const Mat4& camera, const XyzVector& workOrigin)
{
    const int handle = m_mesh.Sync(m_sink);
    if (handle == 0)
        return;
    m_sink.SetModelView(camera * Placement(workOrigin));
    m_sink.DrawMesh(handle, GcgMaterial::Model);
    // What is drawn next expects the plain camera matrix.
    m_sink.SetModelView(camera);
}
