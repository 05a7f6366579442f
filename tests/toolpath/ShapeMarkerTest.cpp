/*
 * Checks the tool marker: which shape is picked for the tool in use, its place, size and spin, and
 * the life of its buffers. The shapes are written as STL files and loaded back, then handed to the
 * marker together with a small tool table. The recording sink keeps each uploaded mesh and, for
 * each draw, the matrix in force, from which the fixture works out the bounds of what is on
 * screen. Shapes and tools have to be set before a tool is chosen and drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RecordingSink.h"
#include "ShapeModels.h"
#include "parameters/ToolRecord.h"
#include "support/TempFolder.h"
#include "toolpath/GcgMaterial.h"
#include "toolpath/ShapeMarker.h"
#include "toolpath/StlWriter.h"

namespace {
// Bounds that start inside out, so the first point added sets both ends. A box without points
// keeps lo above hi and gives a negative size.
struct Box {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    void Add(const float q[3])
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
};

// The project's own shapes, written and read back as the view does.
std::vector<ToolShapes::Shape> OwnShapes()
{
    // A folder of this process's own: test cases run as parallel processes.
    TempFolder folder;
    if (!folder.Create("shapemarker-"))
        return {};
    const std::filesystem::path dir = folder.Path();
    for (const ShapeModels::Model& m : ShapeModels::All()) {
        // The stream closes at the end of each pass, so the files are complete before they are
        // loaded below.
        std::ofstream out(dir / m.file);
        StlWriter::WriteAscii(out, m.mesh, "shape");
    }
    std::vector<ToolShapes::Shape> shapes;
    for (int i = 0; i < ToolShapes::Count; ++i)
        shapes.push_back(ToolShapes::Load(dir.string(), i));
    return shapes;
}

ToolRecord MarkerTool(int number, int type, double dia, double len)
{
    ToolRecord r;
    r.numT = number;
    r.type = type;
    r.dia1 = dia;
    r.len1 = len;
    return r;
}

class ShapeMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_marker.SetShapes(OwnShapes());
        // T1 a 12 mm end mill without a length, T3 a 6 x 65 ball nose.
        m_marker.SetTools(ToolEntries(std::vector<ToolRecord>{MarkerTool(1, 1, 12, 0), MarkerTool(3, 3, 6, 65)}));
    }

    // Everything the last draw put on screen, in view space (camera is identity).
    Box Drawn() const
    {
        // Each vertex goes through the matrix recorded with its own draw, so the parts of a
        // two-material tool join into one box.
        Box b;
        for (const auto& d : m_sink.meshDraws)
            for (const MeshVertex& v : m_sink.meshes.at(d.handle)) {
                const float p[3] = {v.x, v.y, v.z};
                float q[3];
                d.modelView.Transform(p, q);
                b.Add(q);
            }
        return b;
    }

    // Declared before the marker and so destroyed after it: the marker still needs the sink to
    // release its meshes.
    RecordingSink m_sink;
    ShapeMarker m_marker{m_sink};
    const float m_pos[3] = {100, 20, -50};
};
} // namespace

TEST_F(ShapeMarkerTest, ToolStandsOnItsTipScaledToItsSize)
{
    // A size limit shrinks a larger tool about its tip, keeping its shape.
    const struct {
        // The shapes are 6 x 65, so the 12 mm tool is scaled by 2 to 12 x 130. A limit of 26 then
        // shrinks it by 26 / 130 = 0.2, which gives 2.4 x 26. For the 6 x 65 tool a limit of 13
        // gives 1.2 x 13, while 100 changes nothing as the tool is smaller. A limit of 0 means no
        // limit.
        int tool;
        std::vector<int> materials;
        float width, height;
        float maxSize;
    } cases[] = {
        {1, {GcgMaterial::ShapeMain}, 12, 130, 0}, // length 0 takes the across scale: 65 x 2
        {3, {GcgMaterial::ShapeMain, GcgMaterial::ShapeSecond}, 6, 65, 0},
        {3, {GcgMaterial::ShapeMain, GcgMaterial::ShapeSecond}, 6, 65, 100},
        {1, {GcgMaterial::ShapeMain}, 2.4f, 26, 26},
        {3, {GcgMaterial::ShapeMain, GcgMaterial::ShapeSecond}, 1.2f, 13, 13},
    };
    for (const auto& c : cases) {
        // The sink collects draws, so the last tool's have to go or the bounds would cover both.
        m_sink.meshDraws.clear();
        m_marker.SetCurrentTool(c.tool);
        ASSERT_TRUE(m_marker.Draw(Mat4(), m_pos, 0, c.maxSize)) << c.tool;
        std::vector<int> materials;
        for (const auto& d : m_sink.meshDraws)
            materials.push_back(d.material);
        EXPECT_EQ(materials, c.materials) << c.tool;
        const Box b = Drawn();
        EXPECT_NEAR(b.lo[1], m_pos[1], 1e-3) << c.tool << ": the tip is on the tool position";
        EXPECT_NEAR(b.hi[1] - b.lo[1], c.height, 1e-2) << c.tool;
        EXPECT_NEAR(b.hi[0] - b.lo[0], c.width, 0.05) << c.tool;
        EXPECT_NEAR((b.hi[0] + b.lo[0]) / 2, m_pos[0], 0.05) << c.tool << ": centred across";
        EXPECT_NEAR((b.hi[2] + b.lo[2]) / 2, m_pos[2], 0.05) << c.tool;
        // The marker loads matrices of its own into the sink. Whatever is drawn next relies on
        // finding the camera matrix there again.
        EXPECT_TRUE(std::equal(m_sink.modelView.m, m_sink.modelView.m + 16, Mat4().m))
            << "the camera is back for what follows";
    }
}

TEST_F(ShapeMarkerTest, NoShapeWithoutAToolInTheSpindle)
{
    for (int tool : {0, 4}) { // no tool, and a tool that is not in the table
        m_marker.SetCurrentTool(tool);
        EXPECT_EQ(m_marker.CurrentIndex(), 0) << tool;
        EXPECT_FALSE(m_marker.Shown()) << tool;
        EXPECT_FALSE(m_marker.Draw(Mat4(), m_pos, 0)) << tool;
    }
    EXPECT_TRUE(m_sink.meshDraws.empty());
    // Without a tool table the marker is entry 0's shape.
    m_marker.SetTools(ToolEntries());
    EXPECT_TRUE(m_marker.Draw(Mat4(), m_pos, 0));
}

TEST_F(ShapeMarkerTest, SpinTurnsAboutTheToolAxis)
{
    m_marker.SetCurrentTool(1); // scale 2
    // The point is scaled to (6, 20, 0) and moved by the tool position to (106, 40, -50). A spin
    // of 90 about the upright view axis takes +X to -Z, hence (100, 40, -56); the height never
    // changes.
    const float p[3] = {3, 10, 0};
    const struct {
        float spin;
        float want[3];
    } cases[] = {{0, {106, 40, -50}}, {90, {100, 40, -56}}, {-90, {100, 40, -44}}, {180, {94, 40, -50}}};
    for (const auto& c : cases) {
        float q[3];
        m_marker.PartTransform(m_pos, c.spin, false).Transform(p, q);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(q[k], c.want[k], 1e-4) << c.spin << " axis " << k;
    }
}

TEST_F(ShapeMarkerTest, ToolTableChangeKeepsTheToolInUse)
{
    // The marker has to remember the tool number and look it up again in each new table. T3 is the
    // second entry, which makes index 2; index 0 stands for not found.
    m_marker.SetCurrentTool(3);
    m_marker.SetTools(ToolEntries(std::vector<ToolRecord>{MarkerTool(2, 1, 6, 65), MarkerTool(3, 4, 6, 65)}));
    EXPECT_EQ(m_marker.CurrentIndex(), 2);
    m_marker.SetTools(ToolEntries(std::vector<ToolRecord>{MarkerTool(2, 1, 6, 65)}));
    EXPECT_EQ(m_marker.CurrentIndex(), 0) << "the tool left the table";
}

TEST(ShapeMarkerReleaseTest, UploadedOnceAndReleasedWithTheMarker)
{
    RecordingSink sink;
    {
        ShapeMarker marker(sink);
        marker.SetShapes(OwnShapes());
        const float pos[3] = {0, 0, 0};
        ASSERT_TRUE(marker.Draw(Mat4(), pos, 0));
        // A size limit changes only the matrix, so this draw has to reuse the mesh of the first.
        ASSERT_TRUE(marker.Draw(Mat4(), pos, 10));
        EXPECT_EQ(sink.meshes.size(), 1u) << "entry 0 draws the custom shape, uploaded once";
        marker.SetShapes(OwnShapes());
        EXPECT_TRUE(sink.meshes.empty()) << "new shapes release the old buffers";
        // Uploads once more, so that the marker holds a buffer when it is destroyed.
        ASSERT_TRUE(marker.Draw(Mat4(), pos, 0));
    }
    EXPECT_TRUE(sink.meshes.empty());
}
