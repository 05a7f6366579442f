#include "toolpath/ShapeMarker.h"

#include "toolpath/GcgMaterial.h"
#include "toolpath/RenderSink.h"

ShapeMarker::~ShapeMarker()
{
    for (Part& p : m_parts) {
        p.main.Release(m_sink);
        p.second.Release(m_sink);
    }
}

void ShapeMarker::SetShapes(std::vector<ToolShapes::Shape> shapes)
{
    ++m_version;
    for (Part& p : m_parts) {
        p.main.Release(m_sink);
        p.second.Release(m_sink);
    }
    m_parts = std::vector<Part>(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ToolShapes::Shape& s = shapes[i];
        if (s.empty)
            continue;
        m_parts[i].placement = s.placement;
        m_parts[i].main.Set(s.mesh.SolidVertices(0));
        if (s.hasSecond)
            m_parts[i].second.Set(s.mesh.SolidVertices(1));
    }
}

void ShapeMarker::SetTools(ToolEntries tools)
{
    ++m_version;
    const int number = m_tools.At(m_current).toolNumber;
    m_tools = std::move(tools);
    m_current = m_tools.IndexOf(number);
}

void ShapeMarker::SetCurrentTool(int toolNumber)
{
    const int index = m_tools.IndexOf(toolNumber);
    if (index != m_current)
        ++m_version;
    m_current = index;
}

int ShapeMarker::ShapeIndex() const
{
    if (m_parts.empty())
        return -1;
    // An unknown tool type draws the default shape, the last one.
    const int type = m_tools.At(m_current).type;
    return type >= 0 && type < static_cast<int>(m_parts.size()) ? type : static_cast<int>(m_parts.size()) - 1;
}

Mat4 ShapeMarker::PartTransform(const float viewPos[3], float spinDegrees, bool mainPart) const
{
    const XyzVector& s = m_tools.At(m_current).scale;
    // Across the tool: machine X and Y; along it: Z, which is view y.
    Mat4 m = Mat4::Translation(viewPos[0], viewPos[1], viewPos[2]) * Mat4::Rotation(spinDegrees, 0, 1, 0) *
             Mat4::Scaling(s.x, s.z, s.y);
    const int shape = ShapeIndex();
    if (mainPart && shape >= 0)
        m = m * m_parts[static_cast<size_t>(shape)].placement;
    return m;
}

bool ShapeMarker::Draw(const Mat4& camera, const float viewPos[3], float spinDegrees)
{
    const int shape = ShapeIndex();
    if (shape < 0 || !Shown())
        return false;
    Part* part = &m_parts[static_cast<size_t>(shape)];
    const int main = part->main.Sync(m_sink);
    const int second = part->second.Sync(m_sink);
    if (main == 0)
        return false;
    m_sink.SetModelView(camera * PartTransform(viewPos, spinDegrees, true));
    m_sink.DrawMesh(main, GcgMaterial::ShapeMain);
    if (second != 0) {
        // The second part is modelled upright already.
        m_sink.SetModelView(camera * PartTransform(viewPos, spinDegrees, false));
        m_sink.DrawMesh(second, GcgMaterial::ShapeSecond);
    }
    m_sink.SetModelView(camera);
    return true;
}
