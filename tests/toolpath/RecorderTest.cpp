#include "RecorderFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <unistd.h>

#include "interpreter/MachineState.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "toolpath/ArcSteps.h"
#include "toolpath/DetailLevel.h"
#include "toolpath/PathVertex.h"
#include "toolpath/PreviewCutOff.h"
#include "toolpath/ProgramBox.h"
#include "toolpath/SegmentStyle.h"

namespace {
std::vector<float> Rgb(const DrawState& s)
{
    return {s.rgb[0], s.rgb[1], s.rgb[2]};
}
const std::vector<float> Red{1, 0, 0}, Grey{0.5f, 0.5f, 0.5f}, Green{0, 1, 0};
const std::vector<float> Error{0.913f, 0.305f, 0.055f};
} // namespace

using RecorderTest = RecorderFixture;

// Rapid, feed and programmed moves on every machine kind, with and without a limit violation.
TEST_F(RecorderTest, LookOfEachMoveByMachineKind)
{
    for (int kind = 0; kind <= 6; ++kind) {
        for (bool violation : {false, true}) {
            settings.machineType = kind;
            Start();
            m_rec->SetErrorMark(violation);
            Rapid(Axes(10, 0, 0));
            Feed(Axes(10, 10, 0));
            m_rec->SyncProgrammedPath();
            m_rec->AddProgrammedLine(Axes(10, 20, 0));
            const Preview& p = Finish();
            ASSERT_EQ(p.lists.size(), 1u);
            const auto& runs = p.lists[0].Runs();
            const bool foam = kind == 4;
            const bool engraver = kind == 1 || kind == 2;
            std::vector<DrawState> states;
            for (const PathRun& r : runs)
                for (uint32_t i = 0; i < r.SegmentCount(); ++i)
                    states.push_back(r.state);
            // rapid, feed (two profiles on the foam cutter), programmed
            ASSERT_EQ(states.size(), foam ? 4u : 3u) << kind;
            const DrawState& rapid = states[0];
            const DrawState& feed = states[1];
            const DrawState& programmed = states.back();
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " violation " << violation);
            EXPECT_FALSE(rapid.lit);
            EXPECT_EQ(rapid.stippleFactor, 4);
            EXPECT_EQ(rapid.stipplePattern, 0xAAAA);
            EXPECT_EQ(Rgb(rapid), violation ? Error : Red);
            EXPECT_FALSE(programmed.lit);
            EXPECT_EQ(programmed.stippleFactor, 2);
            EXPECT_EQ(Rgb(programmed), violation ? Error : Grey);
            EXPECT_EQ(feed.stippleFactor, 0);
            if (violation) {
                EXPECT_FALSE(feed.lit);
                EXPECT_EQ(Rgb(feed), Error);
            } else if (engraver) {
                EXPECT_FALSE(feed.lit);
                EXPECT_EQ(Rgb(feed), Green);
            } else {
                EXPECT_TRUE(feed.lit);
            }
        }
    }
}

TEST_F(RecorderTest, FoamCutterDrawsBothProfilesOnlyWithBothWireAxes)
{
    settings.machineType = 4;
    settings.foamWireLen = 300;
    for (int wire2 : {4, -1}) {
        settings.wireAxis2 = wire2;
        Start();
        AxisVector to = Axes(10, 5, 0, 1);
        to[4] = 2;
        Feed(to);
        const auto& v = Finish().lists[0].Vertices();
        ASSERT_EQ(v.size(), wire2 < 0 ? 2u : 4u);
        EXPECT_EQ(v[1].x, 10.0f);
        EXPECT_EQ(v[1].y, 0.0f);
        EXPECT_EQ(v[1].z, -5.0f);
        if (wire2 >= 0) {
            EXPECT_EQ(v[3].x, 1.0f);
            EXPECT_EQ(v[3].y, 300.0f);
            EXPECT_EQ(v[3].z, -2.0f);
        }
    }
}

TEST_F(RecorderTest, ChainOfShortMovesIsOneSegment)
{
    settings.optFlag = true;
    settings.optDist = 1.0;
    Start();
    for (double x : {0.3, 0.6, 0.9, 1.2, 1.5})
        Feed(Axes(x, 0, 0));
    const Preview& p = Finish();
    const auto& v = p.lists[0].Vertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].x, 1.2f);
    // Only the drawn move is timed: 1.2 at feed 10.
    EXPECT_NEAR(p.totalTime, 0.12, 1e-9);
}

// The short-move filter leaves out a move of at most its length over all
// nine axes, to the last bit, and keeps every longer one.
TEST_F(RecorderTest, ShortMoveFilterTakesTheWholeLengthOfAMove)
{
    const struct {
        const char* name;
        AxisVector to;
        bool kept;
    } cases[] = {
        {"exactly the length", Axes(1.0, 0, 0), false},
        {"just beyond it", Axes(std::nextafter(1.0, 2.0), 0, 0), true},
        {"short in X, long with A", Axes(0.5, 0, 0, 0.8), false},
        {"in three axes and A", Axes(0, 0.5, -0.5, 0.9), true},
        {"far", Axes(90, 0, 0), true},
    };
    settings.optFlag = true;
    settings.optDist = 1.0;
    for (const auto& c : cases) {
        Start();
        Feed(c.to);
        EXPECT_EQ(Finish().SegmentCount(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F(RecorderTest, ArcStepsByRadius)
{
    const struct {
        double sweep, r;
        int steps;
    } cases[] = {{4, 10, 0}, {4, 0.05, 1}, {4, 200, 4}, {360, 10, 72}, {NAN, 10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ArcSteps(c.sweep, c.r), c.steps) << c.sweep << " at " << c.r;
}

TEST_F(RecorderTest, ArcsAsDrawn)
{
    const struct {
        const char* name;
        AxisVector end;
        XyzVector centre;
        bool clockwise;
        size_t segments;
    } cases[] = {
        {"equal angles: a full circle", Axes(10, 0, 0), {0, 0, 0}, false, 72},
        {"quarter", Axes(0, 10, 0), {0, 0, 0}, false, 18},
        {"quarter clockwise the long way", Axes(0, 10, 0), {0, 0, 0}, true, 54},
        {"start on the centre: a chord", Axes(0, 5, 0), {10, 0, 0}, false, 1},
    };
    for (const auto& c : cases) {
        m_actual.pos = Axes(10, 0, 0);
        Start();
        m_rec->AddArc(c.end, c.centre, 10.0, 2, c.clockwise);
        const Preview& p = Finish();
        EXPECT_EQ(p.lists[0].SegmentCount(), c.segments) << c.name;
        for (const PathVertex& v : p.lists[0].Vertices())
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.z)) << c.name;
        EXPECT_TRUE(std::isfinite(p.totalTime)) << c.name;
        const PathVertex& last = p.lists[0].Vertices().back();
        EXPECT_NEAR(last.x, c.end[0], 1e-4) << c.name;
        EXPECT_NEAR(last.z, -c.end[1], 1e-4) << c.name;
    }
}

TEST_F(RecorderTest, CutOffModes)
{
    struct Case {
        const char* name;
        int mode, maxLines, lineCount;
        std::vector<int> drawn; // lines of the segments expected drawn, from the lines tried
        std::vector<int> tried;
    };
    const Case cases[] = {
        {"cut at end", 0, 10000, 0, {1, 10000}, {1, 10000, 10001, 50000}},
        {"cut out middle", 1, 10000, 100000, {5000, 95000}, {5000, 5001, 50000, 94999, 95000}},
        {"other mode", 7, 10000, 100000, {1, 99999}, {1, 99999}},
    };
    for (const Case& c : cases) {
        PreviewCutOff cut(c.mode, c.maxLines);
        cut.SetLineCount(c.lineCount);
        std::vector<int> drawn;
        for (int line : c.tried)
            if (!cut.IsCut(line))
                drawn.push_back(line);
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
    // Interleaved: every fourth segment from the second.
    PreviewCutOff cut(2, 10000);
    cut.SetLineCount(40000);
    std::vector<int> drawn;
    for (int i = 1; i <= 12; ++i)
        if (!cut.IsCut(1))
            drawn.push_back(i);
    EXPECT_EQ(drawn, (std::vector<int>{2, 6, 10}));
}

TEST_F(RecorderTest, CutSegmentsAreTimedButNotDrawn)
{
    settings.previewCutMode = 0;
    settings.previewMaxLines = 1;
    Start();
    m_rec->SetLine(1);
    Feed(Axes(10, 0, 0));
    m_rec->SetLine(2);
    Feed(Axes(20, 0, 0));
    const Preview& p = Finish();
    EXPECT_EQ(p.lists[0].SegmentCount(), 1u);
    EXPECT_NEAR(p.totalTime, 2.0, 1e-9);
}

TEST_F(RecorderTest, TimeEstimate)
{
    struct Case {
        const char* name;
        double defaultFeed;
        bool rapid;
        double feed;
        AxisVector to;
        double seconds;
        int untimed;
    };
    const Case cases[] = {
        // 3 x 90 (the A axis) is limited to X's 10.
        {"rapid along X", 0, true, -1, Axes(100, 0, 0), 10.0, 0},
        {"rapid along Y", 0, true, -1, Axes(0, 100, 0), 5.0, 0},
        {"feed", 0, false, 5, Axes(10, 0, 0), 2.0, 0},
        {"feed above the axis limit", 0, false, 50, Axes(0, 0, 10), 2.0, 0},
        {"zero feed", 0, false, 0, Axes(10, 0, 0), 0.0, 1},
        {"A only: not drawn, not timed", 0, false, 5, Axes(0, 0, 0, 90), 0.0, 0},
    };
    for (const Case& c : cases) {
        settings.defaultFeed = c.defaultFeed;
        Start();
        m_rec->AddLine(c.to, c.feed, c.rapid, nullptr, false);
        const Preview& p = Finish();
        EXPECT_NEAR(p.totalTime, c.seconds, 1e-9) << c.name;
        EXPECT_EQ(m_rec->UntimedMoves(), c.untimed) << c.name;
        EXPECT_TRUE(std::isfinite(p.totalTime)) << c.name;
    }
    // An axis without a speed limit times nothing rather than dividing by zero.
    m_context.Settings().EditAxisParameters([](AxisParameters& a) { a.Axis[0].MaxVelocity = 0; });
    Start();
    Feed(Axes(10, 0, 0), 5);
    EXPECT_EQ(Finish().totalTime, 0.0);
    EXPECT_EQ(m_rec->UntimedMoves(), 1);
}

TEST_F(RecorderTest, TargetsThatAreNoNumbersAreLeftOut)
{
    Start();
    Feed(Axes(10, 10, 0));
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        Feed(Axes(bad, 50, 0));
        // On any axis.
        for (int axis = 0; axis < AxisVector::Size; ++axis) {
            AxisVector to = Axes(30, 50, 0);
            to[axis] = bad;
            Feed(to);
        }
    }
    Feed(Axes(20, 10, 0));
    const Preview& p = Finish();
    EXPECT_EQ(p.lists[0].SegmentCount(), 2u);
    EXPECT_EQ(p.box.Min(0), 10.0f);
    EXPECT_EQ(p.box.Max(0), 20.0f);
    EXPECT_EQ(p.box.Max(1), 10.0f);
    EXPECT_NEAR(p.totalTime, std::hypot(10, 10) / 10 + 1.0, 1e-9);
}

// The program box holds where every move of the program goes, rapids too,
// not where the machine stood before it.
TEST_F(RecorderTest, ProgramBoxCoversEveryMoveTargetButNotTheStart)
{
    m_actual.pos = Axes(-400, -300, 0);
    Start();
    Feed(Axes(10, 20, -1));
    Feed(Axes(30, 0, -3));
    Rapid(Axes(30, 0, 10));
    const Preview& p = Finish();
    EXPECT_EQ(p.box.Min(0), 10.0f);
    EXPECT_EQ(p.box.Max(0), 30.0f);
    EXPECT_EQ(p.box.Center(1), 10.0f);
    EXPECT_EQ(p.box.Min(2), -3.0f);
    EXPECT_EQ(p.box.Max(2), 10.0f) << "the last lift";

    Start();
    Rapid(Axes(5, 5, 5));
    const Preview& one = Finish();
    EXPECT_EQ(one.box.Size(0), 0.0f);
    EXPECT_EQ(one.box.Center(0), 5.0f);
}

TEST_F(RecorderTest, LineStartsOfCyclesAndLinesWithoutMoves)
{
    m_actual.pos = Axes(1, 1, 1);
    Start();
    m_rec->SetLine(2);
    // A drilling cycle: several moves in one line.
    Rapid(Axes(10, 0, 5));
    Feed(Axes(10, 0, -5));
    Rapid(Axes(10, 0, 5));
    m_rec->SetLine(3); // no move
    m_rec->SetLine(4);
    Feed(Axes(20, 0, 5));
    const Preview& p = Finish();
    const struct {
        int line;
        bool ok;
        XyzVector start;
    } cases[] = {{0, false, {}},        {1, true, {1, 1, 1}}, {2, true, {1, 1, 1}}, {3, true, {1, 1, 1}},
                 {4, true, {10, 0, 5}}, {5, false, {}},       {-1, false, {}}};
    for (const auto& c : cases) {
        XyzVector got;
        EXPECT_EQ(p.lineStarts.Get(c.line, got), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(got, c.start) << c.line;
        }
    }
}

// The feed each line runs at: what holds on from the lines before, also
// past a line that never ran; only a line's first run counts; none before
// the program sets one.
TEST_F(RecorderTest, LineFeedsHoldOnUntilTheProgramSetsAnother)
{
    auto setFeed = [this](double f) {
        StateCmd cmd('F', -1);
        cmd.arg = f;
        m_rec->AddCmd(cmd);
    };
    Start();
    m_rec->SetLine(1);
    setFeed(300);
    m_rec->SetLine(2);
    m_rec->SetLine(3);
    setFeed(600);
    m_rec->SetLine(5); // line 4 is skipped
    m_rec->SetLine(2); // a jump back
    const Preview& p = Finish();
    const struct {
        int line;
        bool known;
        double feed;
    } cases[] = {{0, false, 0},  {1, false, 0},  {2, true, 300}, {3, true, 300},
                 {4, true, 300}, {5, true, 600}, {9, true, 600}};
    for (const auto& c : cases) {
        double feed = -1.0;
        EXPECT_EQ(p.lineFeeds.InForceAt(c.line, feed), c.known) << c.line;
        if (c.known) {
            EXPECT_EQ(feed, c.feed) << c.line;
        }
    }
}

TEST_F(RecorderTest, ToolChangesOpenListsPerDifferentTool)
{
    m_rec = nullptr;
    Start(ColouredTools({1, 2}));
    m_rec->AddCmd(StateCmd('T', -1)); // arg 0: no tool, the current entry
    Feed(Axes(1, 0, 0));
    StateCmd t1('T', -1);
    t1.arg = 1;
    m_rec->AddCmd(t1);
    Feed(Axes(2, 0, 0));
    m_rec->AddCmd(t1); // the same tool again
    Feed(Axes(3, 1, 0));
    StateCmd t9('T', -1);
    t9.arg = 9; // not in the table: entry 0
    m_rec->AddCmd(t9);
    Feed(Axes(4, 0, 0));
    const Preview& p = Finish();
    ASSERT_EQ(p.lists.size(), 3u);
    EXPECT_EQ(p.lists[0].toolNumber, 0);
    EXPECT_EQ(p.lists[1].toolNumber, 1);
    EXPECT_EQ(p.lists[1].SegmentCount(), 2u);
    EXPECT_EQ(p.lists[2].toolNumber, 0);
    EXPECT_NE(p.lists[1].material, p.lists[0].material);
    // The recording ends with the tool selected before it.
    EXPECT_EQ(m_rec->CurrentToolIndex(), 0);
}

TEST_F(RecorderTest, SpindleSpeedSetsEngravingGreen)
{
    settings.maxS = 24000;
    const struct {
        double s;
        float green;
    } cases[] = {{24000, 1.0f}, {0, 0.1f}, {12000, 0.55f}};
    for (const auto& c : cases) {
        Start();
        StateCmd cmd('S', 0);
        cmd.arg = c.s;
        m_rec->AddCmd(cmd);
        EXPECT_FLOAT_EQ(m_rec->EngraveColour()[1], c.green) << c.s;
        EXPECT_EQ(m_rec->EngraveColour()[0], 0.0f);
    }
}

TEST_F(RecorderTest, HomingMovesGoToTheirSwitches)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& a) {
        a.Axis[0].HomeSwitchMode = 1;
        a.Axis[0].MinPosition = -5;
        a.Axis[1].HomeSwitchMode = 2;
        a.Axis[1].MaxPosition = 200;
        a.Axis[2].HomeSwitchMode = 3;
        a.Axis[2].HomePosition = 7;
    });
    m_actual.pos = Axes(10, 10, 0);
    Start();
    StateCmd g74('G', 74);
    g74.arg = 0b011; // X and Y only
    m_rec->AddCmd(g74);
    const auto& v = Finish().lists[0].Vertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].x, -5.0f);
    EXPECT_EQ(v[1].z, -200.0f);
    EXPECT_EQ(v[1].y, 0.0f);
}

TEST_F(RecorderTest, PureTurnOffTheDrumIsDrawnInFiveDegreePieces)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& a) {
        a.DrumAxis = 0;
        a.DrumPos = XyzVector(0, 0, 0);
    });
    m_actual.pos = Axes(0, 0, 10);
    Start();
    Feed(Axes(0, 0, 10, 22));
    const Preview& p = Finish();
    EXPECT_TRUE(p.rotaryActive);
    // 4 pieces of 5.5 degrees, then the zero-length rest is left out.
    EXPECT_EQ(p.lists[0].SegmentCount(), 4u);
    const PathVertex& end = p.lists[0].Vertices().back();
    const double a = 22 * M_PI / 180;
    EXPECT_NEAR(end.y, 10 * std::cos(a), 1e-4);
    EXPECT_NEAR(std::hypot(end.y, end.z), 10.0, 1e-4);
    EXPECT_GT(p.totalTime, 0.0);
}

TEST_F(RecorderTest, DetailFollowsFileSize)
{
    TempFolder dir;
    const struct {
        long long bytes;
        double dist;
    } cases[] = {{0, 0.01}, {2999999, 0.01}, {3000000, 0.1}, {50000000, 0.4}, {250000000, 2.0}};
    for (const auto& c : cases) {
        const std::string path = dir.Path() + "/p.nc";
        {
            std::ofstream(path, std::ios::trunc);
        }
        ASSERT_EQ(::truncate(path.c_str(), c.bytes), 0);
        EXPECT_EQ(DetailLevel::ForFile(path), c.dist) << c.bytes;
    }
    EXPECT_EQ(DetailLevel::ForFile(dir.Path() + "/missing.nc"), 0.03);
}

// Connected segments share vertices; a gap turns the run into separate lines
// without changing what is drawn.
TEST_F(RecorderTest, RunsAreStripsUntilTheyHaveAGap)
{
    PathList l;
    const DrawState s;
    // A zigzag: straight continuations would be merged.
    auto v = [](float x) {
        PathVertex p;
        p.x = x;
        p.z = static_cast<float>(static_cast<int>(x) % 2);
        return p;
    };
    l.AddSegment(v(0), v(1), s);
    l.AddSegment(v(1), v(2), s);
    l.AddSegment(v(2), v(3), s);
    ASSERT_EQ(l.Runs().size(), 1u);
    EXPECT_TRUE(l.Runs()[0].strip);
    EXPECT_EQ(l.Vertices().size(), 4u);
    l.AddSegment(v(5), v(6), s);
    ASSERT_EQ(l.Runs().size(), 1u);
    EXPECT_FALSE(l.Runs()[0].strip);
    std::vector<float> xs;
    for (const PathVertex& p : l.Vertices())
        xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 1, 2, 2, 3, 5, 6}));
    EXPECT_EQ(l.SegmentCount(), 4u);
    DrawState red;
    red.lit = false;
    red.rgb[0] = 1;
    l.AddSegment(v(6), v(7), red);
    EXPECT_EQ(l.Runs().size(), 2u);
    EXPECT_EQ(l.SegmentCount(), 5u);
}

// A solid strip that goes on exactly straight ahead moves its end instead of
// adding a vertex; anything else that would change the drawing keeps it.
TEST_F(RecorderTest, StraightContinuationsOfASolidStripAreOneSegment)
{
    const auto at = [](float x, float y, float z) { return PathVertex{x, y, z}; };
    DrawState dashed;
    dashed.stippleFactor = 4;
    const DrawState solid;
    const struct {
        const char* name;
        PathVertex next;
        int8_t nextNormal;
        DrawState state;
        size_t vertices;
    } cases[] = {
        {"straight on", at(3, 1.5f, -4.5f), 127, solid, 2},
        {"a bend", at(3, 1.5f, -4.25f), 127, solid, 3},
        {"back along the line", at(0.5f, 0.25f, -0.75f), 127, solid, 3},
        {"a different normal", at(3, 1.5f, -4.5f), 100, solid, 3},
        {"dashed", at(3, 1.5f, -4.5f), 127, dashed, 3},
    };
    for (const auto& c : cases) {
        PathList l;
        const PathVertex a = at(0, 0, 0), b = at(2, 1, -3);
        l.AddSegment(a, b, c.state);
        PathVertex from = b;
        from.ny = c.nextNormal;
        PathVertex to = c.next;
        to.ny = c.nextNormal;
        l.AddSegment(from, to, c.state);
        ASSERT_EQ(l.Runs().size(), 1u) << c.name;
        EXPECT_TRUE(l.Runs()[0].strip) << c.name;
        ASSERT_EQ(l.Vertices().size(), c.vertices) << c.name;
        EXPECT_TRUE(l.Vertices().front().SamePosition(a)) << c.name;
        EXPECT_TRUE(l.Vertices().back().SamePosition(to)) << c.name;
        if (c.vertices == 3) {
            EXPECT_TRUE(l.Vertices()[1].SamePosition(b)) << c.name;
        }
    }
}

// A surfacing row of many short moves: drawn as one segment, while every
// line still knows where it starts (the marker goes there when the line is
// selected).
TEST_F(RecorderTest, AStraightRowOfManyLinesIsOneSegmentWithEveryLineStart)
{
    m_actual.pos = Axes(0, 0, -1);
    Start();
    for (int line = 1; line <= 400; ++line) {
        m_rec->SetLine(line);
        Feed(Axes(line * 0.625, 0, -1));
    }
    m_rec->SetLine(401);
    Feed(Axes(250, 0.25, -1)); // the step over to the next row
    m_rec->SetLine(402);
    Feed(Axes(249.375, 0.25, -1)); // back along it
    const Preview& p = Finish();
    ASSERT_EQ(p.lists.size(), 1u);
    EXPECT_EQ(p.lists[0].SegmentCount(), 3u);
    std::vector<float> xs;
    for (const PathVertex& v : p.lists[0].Vertices())
        xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 250, 250, 249.375f}));
    for (int line : {1, 2, 200, 400, 401, 402}) {
        XyzVector start;
        ASSERT_TRUE(p.lineStarts.Get(line, start)) << line;
        EXPECT_EQ(start, XyzVector(line <= 401 ? (line - 1) * 0.625 : 250, line <= 401 ? 0 : 0.25, -1)) << line;
    }
}

TEST_F(RecorderTest, ModelToolTakesItsDepthFromTheAAxis)
{
    settings.modelToolMode = true;
    settings.modelTool = 1;
    Start(ColouredTools({1, 2}));
    m_rec->ToolChange(2);
    Feed(Axes(10, 0, -1, 5));
    m_rec->ToolChange(1);
    Feed(Axes(20, 0, -1, 7));
    Feed(Axes(30, 0, -1, -3));
    m_rec->ToolChange(2);
    Feed(Axes(40, 0, -2, 9));
    const Preview& p = Finish();
    std::map<int, std::vector<float>> depths; // view y (machine Z) of the vertices by tool
    for (const PathList& l : p.lists)
        for (const PathVertex& v : l.Vertices())
            depths[l.toolNumber].push_back(v.y);
    ASSERT_TRUE(depths.contains(1));
    const std::vector<float>& t1 = depths[1];
    ASSERT_GE(t1.size(), 2u);
    EXPECT_FLOAT_EQ(t1[t1.size() - 2], 7) << "the model tool follows A";
    EXPECT_FLOAT_EQ(t1.back(), -3);
    EXPECT_FLOAT_EQ(depths[2].back(), -2) << "other tools keep their Z";
}

// The model tool's depth is the A value in work coordinates: a Z work offset
// moves it as it moves every other tool's Z.
TEST_F(RecorderTest, TheModelToolsDepthGoesThroughTheWorkOffset)
{
    settings.modelToolMode = true;
    settings.modelTool = 1;
    MachineState state("model");
    state.SetCurrOffsetFromFile(1);
    AxisVector offset;
    offset[2] = 5;
    state.SetCurrOffsetVec(offset);
    m_rec = std::make_unique<PreviewRecorder>(settings, ColouredTools({1, 2}), &m_actual);
    m_rec->SetMachineState(&state);
    m_rec->StartProgram("test");
    m_rec->ToolChange(2);
    Feed(Axes(10, 0, -1, 5));
    m_rec->ToolChange(1);
    Feed(Axes(20, 0, -1, 7));
    const Preview& p = Finish();
    std::map<int, float> depth; // view y (machine Z) of each tool's last vertex
    for (const PathList& l : p.lists)
        if (!l.Vertices().empty())
            depth[l.toolNumber] = l.Vertices().back().y;
    EXPECT_FLOAT_EQ(depth[1], 12) << "A 7 at the work offset's Z of 5";
    EXPECT_FLOAT_EQ(depth[2], 4) << "Z -1 at the work offset's Z of 5";
}

// A move of the same offset and speed as one before is timed as that one
// was, but only under the same pinned settings: a change the recording's
// thread takes during the run times the next such move by the new limits.
TEST_F(RecorderTest, RepeatedMovesAreTimedByTheSettingsPinnedAtTheirTime)
{
    SettingsPin pin(TheSettingsStore());
    Start();
    // X is limited to 10: a second each.
    Feed(Axes(10, 0, 0), 50);
    Feed(Axes(20, 0, 0), 50);
    Feed(Axes(10, 0, 0), 50);
    m_context.Settings().EditAxisParameters([](AxisParameters& a) { a.Axis[0].MaxVelocity = 5; });
    pin.Replace(TheSettingsStore().Current());
    // Two seconds each now.
    Feed(Axes(20, 0, 0), 50);
    Feed(Axes(10, 0, 0), 50);
    EXPECT_NEAR(Finish().totalTime, 7.0, 1e-9);
}

// Each axis's extents are what std::min and std::max make of the points in
// turn: a first zero of either sign stays against the other sign.
TEST(ProgramBoxTest, ExtentsAreTheSmallestAndLargestOfEachAxis)
{
    const AxisVector points[] = {Axes(0.0, -0.0, 3.0), Axes(-0.0, 0.0, -2.5), Axes(1.5, -4.0, 3.0),
                                 Axes(-1.0, 2.0, std::nan(""))};
    ProgramBox box;
    AxisVector lo = points[0], hi = points[0];
    for (const AxisVector& p : points) {
        box.Extend(p);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(box.Min(i), static_cast<float>(lo[i])) << i;
            EXPECT_EQ(box.Max(i), static_cast<float>(hi[i])) << i;
            EXPECT_EQ(std::signbit(box.Min(i)), std::signbit(lo[i])) << i;
            EXPECT_EQ(std::signbit(box.Max(i)), std::signbit(hi[i])) << i;
        }
    }
}

// A vertex normal's components round half away from zero, as std::lround does.
TEST(PathVertexTest, NormalComponentsRoundAsLround)
{
    std::vector<double> values = {0.5, -0.5, 1.5, -1.5, 126.5, -126.5, 127.0, -127.0, 0.0, -0.0, 3e9, -3e9};
    for (int k = -1100; k <= 1100; ++k)
        values.push_back(k / 8.0);
    for (const double half : {0.5, 1.5, 63.5, -0.5, -1.5, -63.5}) {
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 2.0 * half));
    }
    for (const double v : values)
        EXPECT_EQ(PathVertex::RoundHalfAway(v), std::lround(v)) << v;
}
