#include "ToolPathViewFixture.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

TEST_F(ToolPathViewTest, RectangleFillsItsProjectedExtentsInTheTopView)
{
    Show(
        {{P(0, 0, 0), true}, {P(100, 0, 0), false}, {P(100, 50, 0), false}, {P(0, 50, 0), false}, {P(0, 0, 0), false}});
    const wxImage img = Frame();
    int minX = img.GetWidth(), minY = img.GetHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (!Near(img, x, y, 0, 0, 0, 8)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    const wxPoint a = Project(P(0, 0, 0)), b = Project(P(100, 50, 0));
    EXPECT_NEAR(minX, std::min(a.x, b.x), 2);
    EXPECT_NEAR(maxX, std::max(a.x, b.x), 2);
    EXPECT_NEAR(minY, std::min(a.y, b.y), 2);
    EXPECT_NEAR(maxY, std::max(a.y, b.y), 2);
    // Framed: the 100 mm take the width but for the margins, the 50 mm half that.
    EXPECT_NEAR(maxX - minX, 400 * 0.9, 2);
    EXPECT_NEAR(maxY - minY, 400 * 0.9 / 2, 2);
}

TEST_F(ToolPathViewTest, RapidMoveIsRedAndDashed)
{
    // From the start at (50, 25) to the left, then the rapid across, clear of the tool.
    Show({{P(0, 40, 0), false}, {P(100, 40, 0), true}});
    const wxImage img = Frame();
    // Walk along the rapid line, away from both ends and the tool in the middle.
    int red = 0, dark = 0;
    for (int i = 10; i <= 40; ++i) {
        const wxPoint p = Project(P(i, 40, 0));
        bool hit = false;
        for (int dy = -1; dy <= 1 && !hit; ++dy)
            hit = Near(img, p.x, p.y + dy, 255, 0, 0);
        red += hit;
        dark += !hit;
    }
    EXPECT_GT(red, 5);
    EXPECT_GT(dark, 3) << "a solid line would leave no gaps";
}

TEST_F(ToolPathViewTest, TrailIsYellowAfterPositionUpdates)
{
    // A program that spreads is framed about itself (one at a single point
    // would be shown with the whole machine).
    Show({{P(0, 0, 0), false}, {P(40, 0, 0), false}});
    for (int x = 0; x <= 40; x += 2)
        m_view->UpdateActualPosition(P(x, 10, 0), true);
    const wxImage img = Frame();
    int yellow = 0;
    for (int x = 5; x <= 35; ++x) {
        const wxPoint p = Project(P(x, 10, 0));
        yellow += Near(img, p.x, p.y, 255, 255, 0);
    }
    EXPECT_GT(yellow, 25);
}

TEST_F(ToolPathViewTest, ToolMarkerGoesToTheStartOfASelectedLine)
{
    auto rec = m_view->NewRecorder(ToolEntries());
    rec->StartProgram("lines");
    rec->SetLine(1);
    rec->AddLine(P(-60, -40, 0), -1.0, true, nullptr, false);
    rec->SetLine(2);
    rec->AddLine(P(60, -40, 0), 10.0, false, nullptr, false);
    rec->EndProgram();
    m_view->ShowPreview(rec->TakePreview());
    m_view->SetToolOnCursor(2); // starts at (-60, -40)
    m_view->SetToolOnCursor(7); // no such line: stays
    const wxImage img = Frame();
    EXPECT_GE(MarkerPixelsAround(img, Project(P(-60, -40, 0))), 3);
    EXPECT_EQ(MarkerPixelsAround(img, Project(P(50, 25, 0))), 0);
}

// A row of many short moves along X is drawn as one segment; a line inside
// it still sends the marker to its own start, and the whole row is drawn.
TEST_F(ToolPathViewTest, ALineInsideAStraightRowSendsTheMarkerToItsStart)
{
    auto rec = m_view->NewRecorder(ToolEntries());
    rec->StartProgram("row");
    rec->SetLine(1);
    rec->AddLine(P(-60, -40, 0), -1.0, true, nullptr, false);
    for (int line = 2; line <= 101; ++line) {
        rec->SetLine(line);
        rec->AddLine(P(-60 + (line - 1) * 1.25, -40, 0), 10.0, false, nullptr, false);
    }
    rec->EndProgram();
    std::unique_ptr<Preview> preview = rec->TakePreview();
    ASSERT_EQ(preview->SegmentCount(), 2u) << "the rapid and the row";
    m_view->ShowPreview(std::move(preview));
    const struct {
        int line;
        double x; // where the line starts
    } cases[] = {{2, -60}, {49, -1.25}, {51, 1.25}, {101, 63.75}};
    for (const auto& c : cases) {
        m_view->SetToolOnCursor(c.line);
        const wxImage img = Frame();
        EXPECT_GE(MarkerPixelsAround(img, Project(P(c.x, -40, 0))), 3) << c.line;
        for (const auto& other : cases)
            if (std::fabs(other.x - c.x) > 5) {
                EXPECT_EQ(MarkerPixelsAround(img, Project(P(other.x, -40, 0))), 0) << c.line << " " << other.line;
            }
        // The row is lit from end to end, away from the marker.
        int lit = 0, samples = 0;
        for (double x = -55; x <= 60; x += 5) {
            if (std::fabs(x - c.x) < 5)
                continue;
            const wxPoint p = Project(P(x, -40, 0));
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy)
                hit = !Near(img, p.x, p.y + dy, 0, 0, 0, 8);
            lit += hit;
            ++samples;
        }
        EXPECT_EQ(lit, samples) << c.line;
    }
}

TEST_F(ToolPathViewTest, MachineBoxAndCoordinateArrowsAppear)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        const double low[3] = {-50, -50, -100}, high[3] = {150, 100, 10};
        for (int i = 0; i < 3; ++i) {
            p.Axis[i].MinPosition = low[i];
            p.Axis[i].MaxPosition = high[i];
        }
    });
    GuiParameters& gui = Context().Gui();
    gui.showMachine = true;
    gui.simpleMachine = true;
    gui.showCoordSys = true;
    m_view->UpdateMachineModel();
    CoordFrame frame; // work origin on the machine origin, axes unturned
    m_view->Frames().Scene().SetCoordFrame(frame);
    Show({{P(40, 60, 0), true}, {P(60, 60, 0), false}});
    ZoomOneToOne();
    const wxImage img = Frame();

    // Counts pixels of a colour on (or one pixel beside) a machine-space line.
    auto along = [&](const AxisVector& from, const AxisVector& to, int r, int g, int b) {
        int hits = 0;
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            const wxPoint p = Project(
                P(from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t));
            bool hit = false;
            for (int d = -1; d <= 1 && !hit; ++d)
                hit = Near(img, p.x + d, p.y, r, g, b, 10) || Near(img, p.x, p.y + d, r, g, b, 10);
            hits += hit;
        }
        return hits;
    };
    // The arrows are about a tenth of the box diagonal (27 mm) long.
    EXPECT_GE(along(P(3, 0, 0), P(18, 0, 0), 255, 0, 0), 18) << "X arrow";
    EXPECT_GE(along(P(0, 3, 0), P(0, 18, 0), 0, 255, 0), 18) << "Y arrow";
    EXPECT_EQ(along(P(3, 40, 0), P(18, 40, 0), 255, 0, 0), 0) << "no red away from the arrow";
    // The box's right and far edges, as seen from above.
    EXPECT_GE(along(P(150, -40, 10), P(150, 90, 10), 128, 128, 128), 18) << "right edge";
    EXPECT_GE(along(P(-40, 100, 10), P(140, 100, 10), 128, 128, 128), 18) << "far edge";
}

TEST_F(ToolPathViewTest, WheelZoomsAndRightDragRotates)
{
    Show({{P(0, 0, 0), false}, {P(100, 50, 0), false}});
    Frame();
    ViewState& v = m_view->Frames().View();
    auto send = [&](wxEventType type, int x, int y, int wheel = 0) {
        wxMouseEvent e(type);
        e.SetEventObject(m_view);
        e.m_x = x;
        e.m_y = y;
        e.m_rightDown = type == wxEVT_RIGHT_DOWN || type == wxEVT_MOTION;
        e.m_wheelRotation = wheel;
        e.m_wheelDelta = 120;
        m_view->GetEventHandler()->ProcessEvent(e);
    };
    // The top view zooms by the wheel from the scale of the last frame.
    const float fitted = v.scale;
    send(wxEVT_MOUSEWHEEL, 200, 150, 120);
    EXPECT_FLOAT_EQ(v.targetScale, v.scale * 1.05f);
    Frame();
    EXPECT_FLOAT_EQ(v.scale, fitted * 1.05f) << "the next frame takes the zoom over";

    Context().Gui().viewMode = ViewState::View3d;
    const wxImage before = Frame();
    const float rotY = v.rotY, rotX = v.rotX;
    send(wxEVT_RIGHT_DOWN, 200, 150);
    send(wxEVT_MOTION, 220, 150);
    send(wxEVT_MOTION, 240, 160);
    send(wxEVT_RIGHT_UP, 240, 160);
    EXPECT_FLOAT_EQ(v.rotY + v.rotStepY, rotY + 40);
    EXPECT_FLOAT_EQ(v.rotX + v.rotStepX, rotX + 10);
    const wxImage after = Frame();
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_NE(0, std::memcmp(after.GetData(), before.GetData(), size_t(after.GetWidth()) * after.GetHeight() * 3))
        << "the turned view shows the program differently";
}

namespace {
// The drawn (not background) pixel nearest a point, within radius.
std::optional<wxPoint> DrawnNear(const wxImage& img, const wxPoint& at, int radius)
{
    for (int d = 0; d <= radius; ++d)
        for (int dy = -d; dy <= d; ++dy)
            for (int dx = -d; dx <= d; ++dx)
                if (!Near(img, at.x + dx, at.y + dy, 0, 0, 0, 8))
                    return at + wxPoint(dx, dy);
    return std::nullopt;
}
} // namespace

// The wheel zooms about the pointer: the rectangle's corner the pointer
// rests on stays under it, zooming in and out, in the top and 3-D views.
TEST_F(ToolPathViewTest, TheCornerUnderThePointerStaysThereWhileTheWheelZooms)
{
    const AxisVector corner = P(100, 50, 0);
    const struct {
        int mode, rotation;
    } cases[] = {
        {ViewState::ViewTop, 120}, {ViewState::ViewTop, -120}, {ViewState::View3d, 120}, {ViewState::View3d, -120}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.mode) + (c.rotation > 0 ? " in" : " out");
        Context().Gui().viewMode = c.mode;
        Show({{P(0, 0, 0), true},
              {P(100, 0, 0), false},
              {P(100, 50, 0), false},
              {P(0, 50, 0), false},
              {P(0, 0, 0), false}});
        m_view->FitView();
        wxImage img = Frame();
        // The pointer rests on the drawn pixel nearest the corner.
        const std::optional<wxPoint> drawn = DrawnNear(img, Project(corner), 2);
        ASSERT_TRUE(drawn) << name << ": the corner is drawn";
        const wxPoint pointer = *drawn;
        const int width = Project(P(100, 25, 0)).x - Project(P(0, 25, 0)).x;

        for (int i = 0; i < 3; ++i) {
            wxMouseEvent e(wxEVT_MOUSEWHEEL);
            e.SetEventObject(m_view);
            e.m_x = pointer.x;
            e.m_y = pointer.y;
            e.m_wheelRotation = c.rotation;
            e.m_wheelDelta = 120;
            m_view->ProcessWindowEvent(e);
            img = Frame();
        }
        const int zoomed = Project(P(100, 25, 0)).x - Project(P(0, 25, 0)).x;
        if (c.rotation > 0)
            EXPECT_GT(zoomed, width * 1.1) << name;
        else
            EXPECT_LT(zoomed, width / 1.1) << name;
        const wxPoint now = Project(corner);
        EXPECT_LE(std::hypot(now.x - pointer.x, now.y - pointer.y), 2) << name;
        EXPECT_TRUE(DrawnNear(img, pointer, 1)) << name << ": the rectangle is drawn under the pointer";
    }
}

TEST_F(ToolPathViewTest, PathsHandedOverInPartsShowTheSamePixels)
{
    // A lit spiral with dashed rapids between its turns and a trail over it.
    std::vector<std::pair<AxisVector, bool>> moves;
    for (int turn = 0; turn < 4; ++turn) {
        moves.push_back({P(50 + 10 * turn, 25, turn), true});
        for (int i = 1; i <= 500; ++i) {
            const double a = i * 0.0125663706, r = 10 + 10 * turn - i * 0.01;
            moves.push_back({P(50 + r * std::cos(a), 25 + r * std::sin(a), turn - i * 0.002), false});
        }
    }
    Show(moves);
    for (int x = 0; x <= 80; ++x)
        m_view->UpdateActualPosition(P(10 + x, 5 + (x % 7), 0), true);
    Context().Gui().viewMode = ViewState::View3d;
    m_view->Frames().RequestFit();
    Frame();
    m_view->Frames().View().scale = m_view->Frames().View().targetScale = 3;
    const wxImage whole = m_view->RenderToImage();
    SaveImage(whole);
    int lit = 0;
    for (int y = 0; y < whole.GetHeight(); ++y)
        for (int x = 0; x < whole.GetWidth(); ++x)
            lit += !Near(whole, x, y, 0, 0, 0, 8);
    EXPECT_GT(lit, 1000) << "the frame shows the program";

    m_view->SetDrawBatch(5);
    const wxImage parts = m_view->RenderToImage();
    SaveImage(parts, "parts");
    ASSERT_EQ(parts.GetSize(), whole.GetSize());
    EXPECT_EQ(0, std::memcmp(parts.GetData(), whole.GetData(), size_t(whole.GetWidth()) * whole.GetHeight() * 3));
}

TEST_F(ToolPathViewTest, KeptProgramImageShowsTheSamePixelsAsDrawingItAgain)
{
    // A lit square and a trail that runs exactly over two of its sides, then off it.
    Show({{P(20, 20, 0), true},
          {P(80, 20, 0), false},
          {P(80, 50, 0), false},
          {P(20, 50, 0), false},
          {P(20, 20, 0), false}});
    Context().Gui().viewMode = ViewState::View3d;
    m_view->Frames().RequestFit();
    auto trail = [&](int from, int to) {
        for (int x = from; x <= to; ++x)
            m_view->UpdateActualPosition(x <= 60 ? P(20 + x, 20, 0) : P(80, 20 + (x - 60) / 2.0, 0), true);
    };
    trail(0, 30);
    Frame(); // makes the kept image
    trail(31, 90);
    const wxImage kept = m_view->RenderToImage();
    SaveImage(kept, "kept");
    int yellow = 0;
    for (int x = 25; x <= 75; x += 5) {
        const wxPoint p = Project(P(x, 20, 0));
        yellow += Near(kept, p.x, p.y, 255, 255, 0);
    }
    EXPECT_GE(yellow, 9) << "the trail shows over the program it runs on";

    m_view->SetKeepStaticLayer(false);
    const wxImage drawn = m_view->RenderToImage();
    SaveImage(drawn, "drawn");
    ASSERT_EQ(drawn.GetSize(), kept.GetSize());
    EXPECT_EQ(0, std::memcmp(drawn.GetData(), kept.GetData(), size_t(kept.GetWidth()) * kept.GetHeight() * 3));
}

// A preview cut at its line limit says so on the view itself, in a box at the
// top left corner; a whole one shows no box.
TEST_F(ToolPathViewTest, PreviewCutAtItsLineLimitSaysSoOnTheView)
{
    const struct {
        int limit, mode;
        const char* says;
    } cases[] = {{4, 0, "first 4 lines"}, {4, 1, "middle is left out"}, {100, 0, ""}};
    for (const auto& c : cases) {
        Context().Gui().previewMaxLines = c.limit;
        Context().Gui().previewCutMode = c.mode;
        auto rec = m_view->NewRecorder(ToolEntries());
        rec->StartProgram("long");
        rec->SetLineCount(12);
        for (int i = 1; i <= 12; ++i) {
            rec->SetLine(i);
            rec->AddLine(P(8 * i, 20 + (i % 2) * 10, 0), 10.0, false, nullptr, false);
        }
        rec->EndProgram();
        m_view->ShowPreview(rec->TakePreview());
        const wxImage img = Frame();
        const std::string notice = m_view->Frames().Notice();
        const double box = ShareNear(img, wxRect(10, 10, 40, 6), wxColour(240, 160, 0), 30);
        if (*c.says) {
            EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
            EXPECT_GT(box, 0.5) << c.says << ": the notice's box on the view";
        } else {
            EXPECT_EQ(notice, "");
            EXPECT_EQ(box, 0) << "no box over a whole preview";
        }
    }
}

TEST_F(ToolPathViewTest, SegmentsAcrossTheBuffersOfALongListAreDrawn)
{
    // Lists are kept in buffers of 2^17 vertices; one segment ends past that
    // boundary: from the origin to X 100, all else lies at the origin.
    const uint32_t boundary = 1u << 17;
    auto at = [](float x, float y) {
        PathVertex v;
        v.x = x;
        v.y = y;
        return v;
    };
    struct Case {
        const char* kind;
        bool pairs; // separate lines, the long one's first vertex just before the boundary
    };
    for (const Case& c : {Case{"strip", false}, Case{"separate lines", true}}) {
        auto preview = std::make_unique<Preview>();
        PathList list;
        DrawState lines;
        lines.rgb[1] = 1;
        if (!c.pairs) {
            for (uint32_t i = 0; i + 1 < boundary; ++i)
                list.AddSegment(at(0, 0), at(0, 0), DrawState());
            list.AddSegment(at(0, 0), at(100, 0), DrawState());
        } else {
            // A strip of three vertices puts the pairs on odd indices.
            list.AddSegment(at(0, 0), at(0, 0), DrawState());
            list.AddSegment(at(0, 0), at(0, 0), DrawState());
            for (uint32_t first = 3; first < boundary - 1; first += 2) // each starts off the last end
                list.AddSegment(at(0, 0.001f), at(0, 0), lines);
            list.AddSegment(at(0, 0.5f), at(100, 0.5f), lines);
        }
        ASSERT_GT(list.Vertices().size(), boundary) << c.kind;
        preview->lists.push_back(std::move(list));
        preview->box.Extend(P(0, 0, 0));
        preview->box.Extend(P(100, 0, 0));
        m_view->ShowPreview(std::move(preview));
        Context().Gui().viewMode = ViewState::ViewTop;
        m_view->Frames().RequestFit();
        const wxImage img = Frame();
        const wxPoint a = Project(P(0, 0, 0)), b = Project(P(100, 0, 0));
        int lit = 0, columns = 0;
        for (int x = a.x + (b.x - a.x) / 5; x <= b.x - (b.x - a.x) / 5; ++x, ++columns)
            for (int y = std::max(0, a.y - 2); y <= std::min(img.GetHeight() - 1, a.y + 2); ++y)
                if (!Near(img, x, y, 0, 0, 0, 8)) {
                    ++lit;
                    break;
                }
        EXPECT_GT(columns, 100) << c.kind;
        EXPECT_EQ(lit, columns) << c.kind << ": the segment across the boundary is drawn whole";
    }
}
