// The segment editor without its dialog: the list rows, the edits on the
// segment records, and the preview's scale, pan, zoom and drawing.
#include "import/SegmentEditor.h"
#include "import/PreviewSink.h"
#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PP = PostProcessor;

// Records the drawing calls as text.
struct RecordingSink : PreviewSink {
    void Clear() override { calls.push_back("clear"); }
    void SetUserScale(double s) override { calls.push_back("scale " + std::to_string(s)); }
    void SetPen(uint8_t r, uint8_t g, uint8_t b) override
    {
        calls.push_back("pen " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    }
    void Line(int x1, int y1, int x2, int y2) override { calls.push_back("line " + Join({x1, y1, x2, y2})); }
    void Arc(int x1, int y1, int x2, int y2, int cx, int cy) override
    {
        calls.push_back("arc " + Join({x1, y1, x2, y2, cx, cy}));
    }
    void Circle(int cx, int cy, int r) override { calls.push_back("circle " + Join({cx, cy, r})); }
    static std::string Join(std::initializer_list<int> v)
    {
        std::string s;
        for (int i : v)
            s += (s.empty() ? "" : " ") + std::to_string(i);
        return s;
    }
    std::vector<std::string> calls;
};

void Line(PP& pp, double x1, double y1, double x2, double y2, const std::string& layer)
{
    pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), layer);
}

// Layer "cut": two separate open lines and a line that ends where the
// first begins; "off": switched off; "empty": no segments; "holes": a circle.
class SegmentEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Line(m_pp, 0, 0, 100, 0, "cut");
        Line(m_pp, 0, 50, 50, 100, "cut");
        Line(m_pp, 200, 100, 150, 100, "cut");
        Line(m_pp, 0, 0, 10, 10, "off");
        m_pp.GetLayerIndex("empty");
        m_pp.GCaddCircle(DL_CircleData(100, 50, 0, 10), "holes");
        auto& off = m_pp.m_layers[static_cast<std::size_t>(m_pp.GetLayerIndex("off"))].m_params;
        off.m_enabled = false;
        auto& cut = m_pp.m_layers[static_cast<std::size_t>(m_pp.GetLayerIndex("cut"))].m_params;
        cut.m_zDepth = -1.5;
        cut.m_xyFeed = 1000;
        m_pp.CalcExtents();
    }

    PP m_pp;
};

TEST_F(SegmentEditorTest, ListsTheSegmentsOfEnabledLayers)
{
    SegmentEditor editor(m_pp);
    const auto& rows = editor.List().Rows();
    ASSERT_EQ(m_pp.m_layers[0].m_segments.size(), 3u);
    ASSERT_EQ(rows.size(), 4u);
    const SegmentListModel::Texts first{"1", "cut", "0", "0", "-1.5", "1000.0"};
    EXPECT_EQ(rows[0].texts, first);
    // "off" and "empty" give no rows: the circle's row follows directly.
    EXPECT_EQ(rows[3].texts[1], "holes");
    EXPECT_EQ(rows[3].texts[2], "3");
    EXPECT_EQ(rows[3].texts[3], "0");
    EXPECT_EQ(editor.List().HeaderTexts()[4], "Z-depth");

    m_pp.m_settings.m_laserMode = true;
    m_pp.m_settings.m_laserPower = 80;
    m_pp.m_layers[0].m_segments[1].m_enabled = false;
    editor.List().Fill(m_pp);
    EXPECT_EQ(editor.List().HeaderTexts()[4], "Power %");
    for (const auto& row : editor.List().Rows())
        EXPECT_EQ(row.texts[4], "80.0");
    EXPECT_EQ(editor.List().Rows()[1].texts[0], "0"); // switched-off segments are listed

    int layer = 7, segment = 7;
    EXPECT_FALSE(editor.List().GetSegment(-1, layer, segment));
    EXPECT_FALSE(editor.List().GetSegment(4, layer, segment));
    EXPECT_EQ(layer, 7);
    ASSERT_TRUE(editor.List().GetSegment(3, layer, segment));
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(segment, 0);

    PP none;
    SegmentEditor empty(none);
    EXPECT_TRUE(empty.List().Rows().empty());
    EXPECT_EQ(empty.List().HeaderTexts().size(), 6u);
}

TEST_F(SegmentEditorTest, EnableAndOwnValuesGoIntoTheSelectedSegment)
{
    SegmentEditor editor(m_pp);
    editor.SetEnabled(false); // nothing selected: nothing happens
    EXPECT_TRUE(m_pp.m_layers[0].m_segments[1].m_enabled);
    ASSERT_TRUE(editor.Select(1));
    editor.SetEnabled(false);
    EXPECT_FALSE(m_pp.m_layers[0].m_segments[1].m_enabled);
    EXPECT_FALSE(editor.SelectedEnabled());

    auto& seg = m_pp.m_layers[0].m_segments[1];
    seg.EditOwn().m_zDepth = -2.25;
    seg.EditOwn().m_power = 40;
    seg.EditOwn().m_feed = 800;
    seg.EditOwn().m_tool = 3;
    EXPECT_EQ(editor.SetOwnValues(true), (std::array<std::string, 3>{"-2.25", "800.0", "3"}));
    EXPECT_TRUE(seg.m_ownValues);
    editor.SetPower(-3.5);
    editor.SetFeed(650);
    editor.SetTool(4);
    EXPECT_DOUBLE_EQ(seg.Own().m_zDepth, -3.5);
    EXPECT_DOUBLE_EQ(seg.Own().m_power, 40);
    EXPECT_DOUBLE_EQ(seg.Own().m_feed, 650);
    EXPECT_EQ(seg.Own().m_tool, 4);
    m_pp.m_settings.m_laserMode = true;
    editor.SetPower(55);
    EXPECT_DOUBLE_EQ(seg.Own().m_power, 55);
    EXPECT_EQ(editor.SetOwnValues(false), (std::array<std::string, 3>{}));
    EXPECT_FALSE(seg.m_ownValues);
}

TEST_F(SegmentEditorTest, MoveToEndAndOptimizeKeepRowsAndSegmentsTogether)
{
    SegmentEditor editor(m_pp);
    EXPECT_FALSE(editor.MoveToEnd());
    ASSERT_TRUE(editor.Select(0));
    ASSERT_TRUE(editor.MoveToEnd());
    auto& segs = m_pp.m_layers[0].m_segments;
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_FALSE(segs[0].m_enabled);
    EXPECT_TRUE(segs[3].m_enabled);
    EXPECT_EQ(segs[3].m_elements.front().m_start, segs[0].m_elements.front().m_start);
    EXPECT_EQ(editor.List().Rows().size(), 4u); // the copy's row comes with the next fill

    // A segment that goes on where the moved one ends.
    PP::tSegment next = segs[1];
    PP::tElement piece = next.m_elements.front();
    piece.m_start = PP::tPoint(100, 0, 0);
    piece.m_end = PP::tPoint(120, 30, 0);
    next.m_elements.SetFront(piece);
    segs.push_back(next);
    editor.Optimize();
    // The two are joined into one; every row still names its own segment.
    const auto& rows = editor.List().Rows();
    int enabledRows = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int layer = -1, segment = -1;
        ASSERT_TRUE(editor.List().GetSegment(static_cast<int>(r), layer, segment));
        const auto& seg = m_pp.m_layers[static_cast<std::size_t>(layer)].m_segments[static_cast<std::size_t>(segment)];
        EXPECT_EQ(rows[r].texts[0], seg.m_enabled ? "1" : "0");
        EXPECT_EQ(rows[r].texts[1], m_pp.m_layers[static_cast<std::size_t>(layer)].m_params.m_name);
        enabledRows += seg.m_enabled ? 1 : 0;
    }
    EXPECT_EQ(rows.size(), m_pp.m_layers[0].m_segments.size() + 1);
    EXPECT_EQ(enabledRows, 4); // of six rows: the moved-away original and the merged piece are off
}

TEST(SegmentPreviewScale, FitsTheExtents)
{
    struct Case {
        int w, h;
        double width, height, scale;
    };
    const Case cases[] = {
        {401, 301, 200, 100, 2.0}, {401, 301, 0, 100, 3.0}, {401, 301, 200, 0, 2.0},
        {401, 301, 0, 0, 1.0},     {1, 1, 10, 10, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SegmentPreview::Scale(c.w, c.h, c.width, c.height), c.scale)
            << c.w << "x" << c.h << " " << c.width << "x" << c.height;
}

TEST(SegmentPreviewMouse, ZoomStepsAndTheirBounds)
{
    SegmentPreview p;
    p.MouseDown(false, 5, 100);
    EXPECT_TRUE(p.MouseMoved(50, 110));
    EXPECT_DOUBLE_EQ(p.Zoom(), 1.1);
    EXPECT_FALSE(p.MouseMoved(80, 110)); // no vertical motion
    EXPECT_TRUE(p.MouseMoved(80, 100));
    EXPECT_DOUBLE_EQ(p.Zoom(), 1.1 * 0.9);
    // A long drag upwards in one step must not flip or vanish the picture.
    EXPECT_TRUE(p.MouseMoved(80, -150));
    EXPECT_GE(p.Zoom(), SegmentPreview::MinZoom);
    EXPECT_FALSE(p.MouseReleased());
    EXPECT_FALSE(p.MouseMoved(0, 0)); // released: plain motion does nothing

    p.ResetPanZoom();
    p.m_noLiveRefresh = true;
    p.MouseDown(true, 10, 10);
    EXPECT_FALSE(p.MouseMoved(15, 7));
    EXPECT_FALSE(p.MouseMoved(25, 17));
    EXPECT_DOUBLE_EQ(p.PanX(), 15);
    EXPECT_DOUBLE_EQ(p.PanY(), 7);
    EXPECT_DOUBLE_EQ(p.Zoom(), 1.0);
    EXPECT_TRUE(p.MouseReleased()); // the picture catches up at the end
}

TEST_F(SegmentEditorTest, PreviewDrawsSwitchedOnSegmentsWithTheSelectionHighlighted)
{
    SegmentEditor editor(m_pp);
    RecordingSink sink;
    // Extents 200 x 100 from (0, 0): scale 2 in a 401 x 301 pane.
    editor.Render(401, 301, sink);
    const std::vector<std::string> expected{"clear",       "scale 1.000000",     "pen 0,128,0", "line 0 0 200 0",
                                            "pen 0,128,0", "line 0 100 100 200", "pen 0,128,0", "line 400 200 300 200",
                                            "pen 0,128,0", "circle 200 100 20"};
    EXPECT_EQ(sink.calls, expected);
    EXPECT_TRUE(editor.Preview().Rendered());

    ASSERT_TRUE(editor.Select(1));
    editor.SetEnabled(false);
    ASSERT_TRUE(editor.Select(2));
    sink.calls.clear();
    editor.Preview().MouseDown(true, 0, 0);
    editor.Preview().MouseMoved(10, 20);
    editor.Render(401, 301, sink);
    const std::vector<std::string> panned{"clear",       "scale 1.000000",       "pen 0,128,0", "line 10 20 210 20",
                                          "pen 0,255,0", "line 410 220 310 220", "pen 0,128,0", "circle 210 120 20"};
    EXPECT_EQ(sink.calls, panned);

    // Only the switched-off segment in "view deleted".
    editor.Preview().m_viewDeleted = true;
    editor.Preview().ResetPanZoom();
    sink.calls.clear();
    editor.Render(401, 301, sink);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"clear", "scale 1.000000", "pen 128,0,0", "line 0 100 100 200"}));
}

TEST(SegmentPreviewDrawing, ArcsAndEmptyDrawings)
{
    PP none;
    SegmentPreview p;
    RecordingSink sink;
    p.Render(none, -1, -1, 100, 100, sink);
    EXPECT_TRUE(sink.calls.empty()); // not even cleared
    EXPECT_TRUE(p.Rendered());

    // A quarter arc counter-clockwise from (10, 0) to (0, 10) around the origin:
    // the picture is mirrored, so it is drawn from its end to its start.
    PP pp;
    pp.GCaddArc(DL_ArcData(0, 0, 0, 10, 0, 90), "a", false);
    pp.CalcExtents();
    ASSERT_EQ(pp.m_layers[0].m_segments[0].m_elements.front().m_kind, PP::ELEM_ARC);
    p.Render(pp, -1, -1, 11, 11, sink);
    ASSERT_EQ(sink.calls.size(), 4u);
    EXPECT_EQ(sink.calls[3], "arc 0 10 10 0 0 0");
}

} // namespace
