/*
 * Keeps one uploaded shape per tool type and draws the one belonging to the current tool. The tool
 * table supplies the type, which picks the part, and the scale, which sizes it. Draw syncs the
 * part's slots and places both halves with PartTransform. Shapes and tools may be set in either
 * order, since the index into the parts is worked out anew at each use.
 */
#include "toolpath/ShapeMarker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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
    // Parts are found by tool type, so an empty shape still takes up its place; otherwise the
    // later types would draw the wrong shape.
    m_parts = std::vector<Part>(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ToolShapes::Shape& s = shapes[i];
        if (s.empty)
            continue;
        Part& part = m_parts[i];
        part.placement = s.placement;
        std::vector<MeshVertex> main = s.mesh.SolidVertices(0);
        std::vector<MeshVertex> second = s.hasSecond ? s.mesh.SolidVertices(1) : std::vector<MeshVertex>();
        // The bounds start inverted so that the first vertex sets both. Without vertices high
        // stays below low and the size becomes 0.
        float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        const auto extend = [&](const std::vector<MeshVertex>& vertices, const Mat4& placement) {
            for (const MeshVertex& v : vertices) {
                const float p[3] = {v.x, v.y, v.z};
                float q[3];
                placement.Transform(p, q);
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], q[k]);
                    high[k] = std::max(high[k], q[k]);
                }
            }
        };
        // Measured the way PartTransform places them: the main part through its placement, the
        // second as modelled.
        extend(main, part.placement);
        extend(second, Mat4());
        for (int k = 0; k < 3; ++k)
            part.size[k] = high[k] >= low[k] ? high[k] - low[k] : 0;
        part.main.Set(std::move(main));
        if (s.hasSecond)
            part.second.Set(std::move(second));
    }
}

void ShapeMarker::SetTools(ToolEntries tools)
{
    ++m_version;
    // The selection is an index, which may mean another tool in the new table. The number is
    // therefore read from the old table before it is replaced and looked up again afterwards.
    const int number = m_tools.At(m_current).toolNumber;
    m_tools = std::move(tools);
    m_current = m_tools.IndexOf(number);
}

void ShapeMarker::SetCurrentTool(int toolNumber)
{
    const int index = m_tools.IndexOf(toolNumber);
    // Selecting the same entry again leaves the version alone, so a kept image stays usable.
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

float ShapeMarker::Extent(int shape) const
{
    if (shape < 0)
        return 0;
    const float* size = m_parts[static_cast<size_t>(shape)].size;
    const XyzVector& s = m_tools.At(m_current).scale;
    // Sizes are along view axes but the scale is along machine axes, so view y pairs with s.z and
    // view z with s.y. The absolute values keep a mirrored scale from giving a negative extent.
    return static_cast<float>(std::max({size[0] * std::abs(s.x), size[1] * std::abs(s.z), size[2] * std::abs(s.y)}));
}

Mat4 ShapeMarker::PartTransform(const float viewPos[3], float spinDegrees, bool mainPart, float maxSize) const
{
    const XyzVector& s = m_tools.At(m_current).scale;
    const int shape = ShapeIndex();
    const float extent = Extent(shape);
    // An extent of 200 with maxSize 50 gives 0.25; a smaller tool is never enlarged.
    const float shrink = maxSize > 0 && extent > maxSize ? maxSize / extent : 1.0f;
    // Across the tool: machine X and Y; along it: Z, which is view y.
    Mat4 m = Mat4::Translation(viewPos[0], viewPos[1], viewPos[2]) * Mat4::Scaling(shrink, shrink, shrink) *
             Mat4::Rotation(spinDegrees, 0, 1, 0) * Mat4::Scaling(s.x, s.z, s.y);
    // Multiplied on the right, so it acts on the vertices first and the tool's scale applies to
    // the part as already placed.
    if (mainPart && shape >= 0)
        m = m * m_parts[static_cast<size_t>(shape)].placement;
    return m;
}

bool ShapeMarker::Draw(const Mat4& camera, const float viewPos[3], float spinDegrees, float maxSize)
{
    const int shape = ShapeIndex();
    if (shape < 0 || !Shown())
        return false;
    Part* part = &m_parts[static_cast<size_t>(shape)];
    const int main = part->main.Sync(m_sink);
    const int second = part->second.Sync(m_sink);
    if (main == 0)
        return false;
    m_sink.SetModelView(camera * PartTransform(viewPos, spinDegrees, true, maxSize));
    m_sink.DrawMesh(main, GcgMaterial::ShapeMain);
    if (second != 0) {
        // The second part is modelled upright already.
        m_sink.SetModelView(camera * PartTransform(viewPos, spinDegrees, false, maxSize));
        m_sink.DrawMesh(second, GcgMaterial::ShapeSecond);
    }
    m_sink.SetModelView(camera);
    return true;
}
