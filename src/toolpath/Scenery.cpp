/*
 * Turns the machine box, the work frame and the probed surface into triangles and line lists and
 * draws them through the sink. The setters store their data, fill mesh slots and raise the
 * version; Draw then syncs the slots and uses the handles it gets back. Machine X, Y, Z become
 * view x, -z, y, which is why origins are reordered wherever they are used here.
 */
#include "toolpath/Scenery.h"

#include "toolpath/GcgMaterial.h"
#include "toolpath/RenderSink.h"
#include "toolpath/StlMesh.h"
#include "toolpath/SurfaceMesh.h"

namespace {
MeshVertex Corner(const float p[3], const float n[3])
{
    return {p[0], p[1], p[2], n[0], n[1], n[2]};
}

MeshVertex Corner(const XyzVector& p, const XyzVector& n)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
            static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
}

// The view image of a work axis direction: the turn's columns are work +X, +Z and -Y.
void AxisDirection(const Mat4& turn, int axis, float out[3])
{
    // One row per work axis in view space: Y points along -z and Z along +y.
    static constexpr float Units[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    float origin[3];
    const float zero[3] = {0, 0, 0};
    turn.Transform(Units[axis], out);
    // Transform yields a point, so the image of zero is subtracted to drop any translation and
    // leave a pure direction.
    turn.Transform(zero, origin);
    for (int i = 0; i < 3; ++i)
        out[i] -= origin[i];
}
} // namespace

Scenery::~Scenery()
{
    // The slots are released through the sink, so the sink must outlive this object.
    for (Mesh* m : {&m_planes, &m_surface, &m_steep, &m_arrow})
        m->slot.Release(m_sink);
}

void Scenery::SetArrowModel(const StlMesh& arrow)
{
    ++m_version;
    const StlExtents& e = arrow.extents;
    // Centres the model in x and z and puts its lowest point at y 0. A model spanning y 1 to 11
    // moves down by 1 and has length 10.
    m_arrowPlacement = Mat4::Translation(-(e.min[0] + e.max[0]) / 2, -e.min[1], -(e.min[2] + e.max[2]) / 2);
    m_arrowModelLength = e.max[1] - e.min[1];
    m_arrow.slot.Set(arrow.AllVertices());
}

Mat4 Scenery::ArrowTransform(int axis, float scale) const
{
    // The model points up (view y, work Z); turned to work X and to work Y (view -z).
    static const Mat4 Turns[3] = {Mat4::Rotation(-90, 0, 0, 1), Mat4::Rotation(-90, 1, 0, 0), Mat4()};
    const XyzVector& o = m_frame.origin;
    // Read from right to left: base to the origin, turn onto the axis, scale, turn with the work
    // frame, move to the work origin. Placing comes first so that scaling and turning leave the
    // base where it is.
    return Mat4::Translation(o.x, o.z, -o.y) * m_frame.turn * Mat4::Scaling(scale, scale, scale) * Turns[axis] *
           m_arrowPlacement;
}

void Scenery::SetMachine(const MachineBox& box, std::vector<float> keepout)
{
    ++m_version;
    m_hasMachine = true;
    m_box = box;
    m_wire = box.WireFrame();
    m_keepout = std::move(keepout);
    m_planes.material = GcgMaterial::MachinePlanes;
    m_planes.slot.Set(TileTriangles(box.CheckerPlanes()));
}

void Scenery::SetCoordFrame(const CoordFrame& frame)
{
    ++m_version;
    m_frame = frame;
    m_hasFrame = true;
}

void Scenery::SetSurface(const SurfaceMesh& surface)
{
    ++m_version;
    // Split in two because a slot is drawn with a single material. Both slots are set even when
    // empty, so no triangles of the previous surface remain.
    std::vector<MeshVertex> flat, steep;
    if (surface.Valid())
        for (const SurfaceMesh::Triangle& t : surface.Triangles())
            for (const XyzVector& c : t.corner)
                (t.steep ? steep : flat).push_back(Corner(c, t.normal));
    m_surface.material = GcgMaterial::Surface;
    m_steep.material = GcgMaterial::SteepSurface;
    m_surface.slot.Set(std::move(flat));
    m_steep.slot.Set(std::move(steep));
}

float Scenery::MarkerScale(bool view3d) const
{
    const float f = m_hasMachine ? m_box.SizeFactor(view3d) : 0.0f;
    return f > 0 ? f : 1.0f;
}

float Scenery::ArrowLength() const
{
    const float d = m_hasMachine ? m_box.diagonal / 10 : 0.0f;
    return d > 0 ? d : 50.0f;
}

void Scenery::Draw(const Shown& shown, const Mat4& camera, float arrowLength)
{
    for (Mesh* m : {&m_planes, &m_surface, &m_steep}) {
        const int handle = m->slot.Sync(m_sink);
        // Hidden planes are still synced above; only the drawing is skipped.
        const bool hidden = m == &m_planes && (!shown.machine || shown.simpleMachine);
        if (handle != 0 && !hidden)
            m_sink.DrawMesh(handle, m->material);
    }
    static constexpr float Wire[3] = {0.5f, 0.5f, 0.5f};
    static constexpr float Keepout[3] = {0.8f, 0.0f, 0.0f};
    if (shown.machine && shown.simpleMachine && !m_wire.empty())
        m_sink.DrawLines(m_wire, Wire);
    if (shown.machine && !m_keepout.empty())
        m_sink.DrawLines(m_keepout, Keepout);
    if (!shown.coordSys || !m_hasFrame)
        return;
    // Synced before the length check, so a new model is taken over even while no arrows are drawn.
    const int arrow = m_arrow.slot.Sync(m_sink);
    if (!(arrowLength > 0))
        return;
    if (arrow != 0) {
        // An arrow of 50 with a model 10 long gives scale 5.
        const float scale = m_arrowModelLength > 0 ? arrowLength / m_arrowModelLength : 1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            m_sink.SetModelView(camera * ArrowTransform(axis, scale));
            m_sink.DrawMeshOnTop(arrow, ArrowMaterials[axis]);
        }
        // Each arrow replaced the model view, so the camera is put back for whatever is drawn
        // next.
        m_sink.SetModelView(camera);
    } else {
        static constexpr float Colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int axis = 0; axis < 3; ++axis)
            m_sink.DrawLines(ArrowLines(m_frame, axis, arrowLength), Colours[axis]);
    }
}

std::vector<MeshVertex> Scenery::TileTriangles(const std::vector<MachineBox::Tile>& tiles)
{
    std::vector<MeshVertex> out;
    out.reserve(tiles.size() * 6);
    // Each tile is cut along its diagonal from corner 0 to 2; both halves keep the same winding.
    for (const MachineBox::Tile& t : tiles)
        for (int i : {0, 1, 2, 0, 2, 3})
            out.push_back(Corner(t.corners[i], t.normal));
    return out;
}

std::vector<float> Scenery::ArrowLines(const CoordFrame& frame, int axis, float length)
{
    const float o[3] = {static_cast<float>(frame.origin.x), static_cast<float>(frame.origin.z),
                        static_cast<float>(-frame.origin.y)};
    float d[3], side[3];
    AxisDirection(frame.turn, axis, d);
    // The head opens towards Z, or towards X for the Z arrow.
    AxisDirection(frame.turn, axis == 2 ? 0 : 2, side);
    float tip[3], back[3], wing1[3], wing2[3];
    for (int i = 0; i < 3; ++i) {
        // With length 50 the wings start 10 behind the tip and end 5 to either side.
        tip[i] = o[i] + d[i] * length;
        back[i] = tip[i] - d[i] * length * 0.2f;
        wing1[i] = back[i] + side[i] * length * 0.1f;
        wing2[i] = back[i] - side[i] * length * 0.1f;
    }
    std::vector<float> lines;
    const float* points[] = {o, tip, tip, wing1, tip, wing2};
    for (const float* p : points)
        lines.insert(lines.end(), p, p + 3);
    return lines;
}
