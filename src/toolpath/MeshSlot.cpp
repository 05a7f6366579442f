/*
 * Defers the upload of a triangle list until Sync gets a sink, and swaps the old handle for a new
 * one only after a Set.
 */
#include "toolpath/MeshSlot.h"

#include "toolpath/RenderSink.h"

void MeshSlot::Set(std::vector<MeshVertex> triangles)
{
    m_triangles = std::move(triangles);
    m_dirty = true;
}

int MeshSlot::Sync(RenderSink& sink)
{
    if (m_dirty) {
        m_dirty = false;
        Release(sink);
        m_handle = m_triangles.empty() ? 0 : sink.UploadMesh(m_triangles);
    }
    return m_handle;
}

void MeshSlot::Release(RenderSink& sink)
{
    if (m_handle != 0)
        sink.ReleaseMesh(m_handle);
    m_handle = 0;
}
