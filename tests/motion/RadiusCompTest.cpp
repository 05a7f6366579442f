// Cutter radius compensation as a chain stage, fed the way the interpreter feeds its chain head.
#include "interpreter/RadiusComp.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../interpreter/GeometryFixture.h"
#include "../support/RecordingStage.h"
#include "../support/TempFolder.h"
#include "foundation/MacroFolders.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"

namespace {

using Kind = RecordingStage::Kind;

// The stage behind the compensation: records what it emits, plus the programmed echo.
class NextStage : public RecordingStage {
public:
    void AddProgrammedLine(const AxisVector& target) override { programmed.push_back(target); }
    void AddProgrammedArc(const AxisVector& target, const XyzVector&, int, bool) override
    {
        programmed.push_back(target);
    }
    void EndCompensation() override { ++endCompensation; }
    void SyncProgrammedPath() override { ++syncs; }

    // Emitted moves in order (lines and arcs).
    std::vector<Event> Moves() const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == Kind::Line || e.kind == Kind::Arc)
                out.push_back(e);
        return out;
    }

    std::vector<AxisVector> programmed;
    int endCompensation = 0;
    int syncs = 0;
};

double Dist(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by);
}

class RadiusCompTest : public GeometryFixture {
public:
    void SetUp() override
    {
        GeometryFixture::SetUp();
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.CenterTolerance = 0.001; });
        parser.Bind(&next, &m_state);
        next.events.clear(); // what binding sends is not the compensation's
    }

    void On(int side, double radius, double x, double y)
    {
        parser.GetState()->SetCurrPos(Axes(x, y, -1));
        comp.Start(parser, side, &head, radius, false);
    }
    void Off() { comp.Start(parser, 0, &head, 0.0, false); }
    void Line(double x, double y, double feed = 5.0) { head->AddLine(Axes(x, y, -1), feed, false, nullptr, false); }
    void Arc(double x, double y, double cx, double cy, bool clockwise, double feed = 5.0)
    {
        head->AddArc(Axes(x, y, -1), XyzVector(cx, cy, -1), feed, 2, clockwise);
    }
    int32_t CodeOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Error_t& e) {
            return e.GetCode();
        }
        return 0;
    }

    GCodeParser parser;
    NextStage next;
    FrontEnd* head = &next;
    RadiusComp comp;
};

TEST_F(RadiusCompTest, ApproachAndDepartureAreEmittedInOrderAndTheChainIsRestored)
{
    On(1, 2.0, 10, 10);
    EXPECT_EQ(head, &comp);
    EXPECT_EQ(next.syncs, 1);
    EXPECT_TRUE(parser.GetState()->GetModeBit(MsbRadiusCompLeft));

    Line(20, 10); // approach: held until the next move shows its corner
    EXPECT_TRUE(next.Moves().empty());
    ASSERT_EQ(next.programmed.size(), 1u); // but echoed at once

    Line(40, 10);
    ASSERT_EQ(next.events.size(), 3u);
    EXPECT_EQ(next.events[0].kind, Kind::SetLine);
    EXPECT_EQ(next.events[1].kind, Kind::CornerArc);
    EXPECT_DOUBLE_EQ(next.events[1].centre.x, 10); // programmed start of the approach
    EXPECT_EQ(next.events[1].value, 1);
    EXPECT_EQ(next.events[1].plane, 2); // resume kind: approach
    ASSERT_EQ(next.events[2].kind, Kind::Line);
    EXPECT_NEAR(next.events[2].target[0], 20, 1e-9);
    EXPECT_NEAR(next.events[2].target[1], 12, 1e-9); // tool on the left of +X
    EXPECT_DOUBLE_EQ(next.events[2].target[2], -1);  // Z passes through

    Off();
    EXPECT_EQ(comp.GetState(), 4);
    EXPECT_EQ(next.Moves().size(), 1u); // G40 itself emits nothing

    next.events.clear();
    Line(50, 20); // departure
    const auto moves = next.Moves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[0].target[0], 40, 1e-9);
    EXPECT_NEAR(moves[0].target[1], 12, 1e-9);
    EXPECT_NEAR(moves[1].target[0], 50, 1e-9); // ends at its programmed point
    EXPECT_NEAR(moves[1].target[1], 20, 1e-9);
    const auto records = next.Of(Kind::CornerArc);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].plane, 3); // the last compensated move
    EXPECT_EQ(records[1].plane, 4); // the departure
    EXPECT_EQ(records[2].value, 0); // end record at the departure's end
    EXPECT_DOUBLE_EQ(records[2].centre.x, 50);
    EXPECT_EQ(next.events.back().kind, Kind::Wait);
    EXPECT_EQ(next.endCompensation, 1);
    EXPECT_EQ(head, &next);
    EXPECT_FALSE(comp.IsActive());
    EXPECT_FALSE(parser.GetState()->GetModeBit(MsbRadiusCompLeft));
}

TEST_F(RadiusCompTest, SwitchingInTheWrongStateRaisesItsCode)
{
    struct Case {
        const char* name;
        std::function<void(RadiusCompTest&)> steps;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"G40 right after G41", [](RadiusCompTest& t) { t.On(1, 2, 10, 10), t.Off(); }, -1101},
        {"G40 after one move", [](RadiusCompTest& t) { t.On(1, 2, 10, 10), t.Line(20, 10), t.Off(); }, -1101},
        {"G41 while G41", [](RadiusCompTest& t) { t.On(1, 2, 10, 10), t.On(1, 2, 10, 10); }, -1100},
        {"G42 while G41", [](RadiusCompTest& t) { t.On(1, 2, 10, 10), t.Line(20, 10), t.On(2, 2, 20, 10); }, -1100},
        {"arc in ZX",
         [](RadiusCompTest& t) {
             t.On(1, 2, 10, 10);
             t.head->AddArc(Axes(20, 10, -1), XyzVector(15, 10, -1), 5, 1, false);
         },
         -1104},
        {"UNTIL",
         [](RadiusCompTest& t) {
             Condition until;
             t.On(1, 2, 10, 10);
             t.head->AddLine(Axes(20, 10, -1), 5, false, &until, false);
         },
         -1042},
        {"compensated end outside the soft limits",
         [](RadiusCompTest& t) {
             t.On(2, 2, 10, 1), t.Line(20, 1), t.Line(30, 1); // right of +X at y = 1 - 2
         },
         -1106},
        {"work offset change under compensation",
         [](RadiusCompTest& t) { t.On(1, 2, 10, 10), t.Line(20, 10), t.head->AddCmd(StateCmd('G', 54)); }, -1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadiusCompTest& self = *this;
        EXPECT_EQ(CodeOf([&] { c.steps(self); }), c.code);
        comp.Start(parser, 0, nullptr, 0, true); // what the run's catch does
        EXPECT_EQ(head, &next);
    }
}

TEST_F(RadiusCompTest, OutsideCornerGetsAnArcAtTheSlowerFeed)
{
    On(1, 2.0, 10, 50);
    Line(20, 50, 8);
    Line(50, 50, 5);
    next.events.clear();
    Line(50, 20, 3); // right turn: outside for a tool on the left
    const auto moves = next.Moves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].kind, Kind::Line);
    EXPECT_NEAR(moves[0].target[0], 50, 1e-9);
    EXPECT_NEAR(moves[0].target[1], 52, 1e-9);
    ASSERT_EQ(moves[1].kind, Kind::Arc);
    EXPECT_TRUE(moves[1].clockwise);
    EXPECT_NEAR(moves[1].target[0], 52, 1e-9);
    EXPECT_NEAR(moves[1].target[1], 50, 1e-9);
    EXPECT_NEAR(moves[1].centre.x, 50, 1e-9);
    EXPECT_NEAR(moves[1].centre.y, 50, 1e-9);
    EXPECT_DOUBLE_EQ(moves[1].feed, 3);
    const auto records = next.Of(Kind::CornerArc);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].value, 2);
    EXPECT_EQ(records[1].plane, 5);          // resumable: inside a clockwise corner arc
    EXPECT_EQ(next.Count(Kind::SetLine), 1); // the corner arc carries the line before it

    // The next move starts where the corner arc ended.
    next.events.clear();
    Line(50, 10, 3);
    ASSERT_EQ(next.Lines().size(), 1u);
    EXPECT_NEAR(next.Lines()[0].target[0], 52, 1e-9);
    EXPECT_NEAR(next.Lines()[0].target[1], 20, 1e-9);
}

TEST_F(RadiusCompTest, ReversalIsAUTurnOneWayAndAHalfCircleTheOther)
{
    EXPECT_EQ(CodeOf([&] { On(1, 2, 10, 10), Line(20, 10), Line(40, 10), Line(30, 10); }), -1105);
    comp.Start(parser, 0, nullptr, 0, true);

    next.events.clear();
    On(1, 2, 60, 10);
    Line(50, 10), Line(30, 10), Line(40, 10); // from -X to +X: a right turn, outside
    const auto arcs = next.Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].clockwise);
    EXPECT_NEAR(arcs[0].centre.x, 30, 1e-9);
    EXPECT_NEAR(arcs[0].target[1], 12, 1e-9); // from y 8 round to y 12
}

// Each case: a pending move and an incoming move forming an inside corner for a tool on the
// left (radius 2). The emitted end of the pending move must lie at the radius from both
// programmed elements.
struct Element {
    bool arc;
    double ex, ey; // end
    double cx, cy; // arc centre
    bool clockwise;
};

double DistanceTo(const Element& e, double sx, double sy, double px, double py)
{
    if (e.arc)
        return std::fabs(Dist(px, py, e.cx, e.cy) - Dist(e.ex, e.ey, e.cx, e.cy));
    const double dx = e.ex - sx, dy = e.ey - sy, len = std::hypot(dx, dy);
    return std::fabs((px - sx) * dy - (py - sy) * dx) / len;
}

TEST_F(RadiusCompTest, InsideCornersAreCutAtTheIntersection)
{
    struct Case {
        const char* name;
        Element pending, incoming;
    };
    // Pending moves start at (50,10) after a straight lead from (20,10).
    const std::vector<Case> cases = {
        {"line/line", {false, 80, 10, 0, 0, false}, {false, 80, 40, 0, 0, false}},
        {"line/arc", {false, 80, 10, 0, 0, false}, {true, 60, 30, 60, 10, false}},
        {"arc/line", {true, 30, 30, 30, 10, false}, {false, 30, 0, 0, 0, false}},
        {"arc/arc", {true, 30, 30, 30, 10, false}, {true, 20, 20, 20, 30, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next.events.clear();
        On(1, 2, 20, 10);
        Line(50, 10);
        auto feed = [&](const Element& e) {
            if (e.arc)
                Arc(e.ex, e.ey, e.cx, e.cy, e.clockwise);
            else
                Line(e.ex, e.ey);
        };
        feed(c.pending);
        feed(c.incoming);
        const auto moves = next.Moves();
        ASSERT_EQ(moves.size(), 2u);
        const auto& end = moves[1];
        EXPECT_EQ(end.kind == Kind::Arc, c.pending.arc);
        EXPECT_NEAR(DistanceTo(c.pending, 50, 10, end.target[0], end.target[1]), 2.0, 1e-6);
        EXPECT_NEAR(DistanceTo(c.incoming, c.pending.ex, c.pending.ey, end.target[0], end.target[1]), 2.0, 1e-6);
        // Near the programmed corner, on the inside.
        EXPECT_LT(Dist(end.target[0], end.target[1], c.pending.ex, c.pending.ey), 4.0);

        // Ending at once drops the pending move and puts the chain back.
        comp.Start(parser, 0, nullptr, 0, true);
        EXPECT_EQ(next.Moves().size(), 2u);
        EXPECT_EQ(head, &next);
    }
}

TEST_F(RadiusCompTest, InsideCornerArcContinuesOnItsOffsetCircle)
{
    // Line, then a counter-clockwise arc turning left: the arc's offset radius is 18.
    On(1, 2, 20, 10);
    Line(40, 10);
    Line(50, 10);
    Arc(30, 30, 30, 10, false);
    Line(10, 30);
    const auto moves = next.Moves();
    ASSERT_EQ(moves.size(), 3u);
    const auto& arc = moves[2];
    ASSERT_EQ(arc.kind, Kind::Arc);
    EXPECT_FALSE(arc.clockwise);
    EXPECT_NEAR(Dist(moves[1].target[0], moves[1].target[1], 30, 10), 18, 1e-9); // arc start
    EXPECT_NEAR(arc.target[0], 30, 1e-9);                                        // arc end, left of -X
    EXPECT_NEAR(arc.target[1], 28, 1e-9);
    EXPECT_NEAR(arc.centre.x, 30, 1e-6);
    EXPECT_NEAR(arc.centre.y, 10, 1e-6);
}

TEST_F(RadiusCompTest, TurnsUpToTheCornerThresholdCountAsStraight)
{
    On(1, 1.0, 10, 50);
    const double threshold = comp.GetCornerThreshold();
    EXPECT_NEAR(threshold, std::acos(1.0 - Tol / 1.0) * 180.0 / M_PI, 1e-12);
    comp.Start(parser, 0, nullptr, 0, true);

    struct Case {
        double turn; // degrees, to the right (outside for a tool on the left)
        bool cornerArc;
    };
    for (const Case& c : {Case{threshold * 0.99, false}, Case{threshold * 1.5, true}}) {
        SCOPED_TRACE(c.turn);
        next.events.clear();
        On(1, 1.0, 10, 50);
        Line(20, 50);
        Line(40, 50);
        const double a = -c.turn * M_PI / 180.0;
        Line(40 + 20 * std::cos(a), 50 + 20 * std::sin(a));
        EXPECT_EQ(next.Count(Kind::Arc), c.cornerArc ? 1 : 0);
        if (!c.cornerArc) {
            // Straight: the end is offset along the pending move's own direction.
            EXPECT_NEAR(next.Lines().back().target[0], 40, 1e-9);
            EXPECT_NEAR(next.Lines().back().target[1], 51, 1e-9);
        }
        comp.Start(parser, 0, nullptr, 0, true);
    }

    RadiusComp tiny;
    tiny.Start(parser, 1, &head, Tol * 0.8, false);
    EXPECT_DOUBLE_EQ(tiny.GetCornerThreshold(), 90.0);
    tiny.Start(parser, 0, nullptr, 0, true);
}

TEST_F(RadiusCompTest, StateCommandsWaitBehindThePendingMove)
{
    On(1, 2, 10, 10);
    head->AddCmd(StateCmd('M', 3)); // nothing pending yet: passes at once
    ASSERT_EQ(next.Cmds().size(), 1u);
    Line(20, 10);
    Line(40, 10);
    head->AddCmd(StateCmd('M', 5)); // programmed after the cut to (40,10)
    head->AddCmd(StateCmd('M', 9));
    EXPECT_EQ(next.Cmds().size(), 1u);
    Line(40, 30);
    // Order behind the stage: the cut to (40,10)'s corner, then M5, M9.
    int cut = -1, m5 = -1, m9 = -1;
    for (size_t i = 0; i < next.events.size(); ++i) {
        const auto& e = next.events[i];
        if (e.kind == Kind::Line && std::fabs(e.target[0] - 38) < 1e-9)
            cut = static_cast<int>(i);
        if (e.kind == Kind::Cmd && e.cmd.num == 5)
            m5 = static_cast<int>(i);
        if (e.kind == Kind::Cmd && e.cmd.num == 9)
            m9 = static_cast<int>(i);
    }
    ASSERT_GE(cut, 0);
    EXPECT_GT(m5, cut);
    EXPECT_GT(m9, m5);

    // A run that stops drops the pending move, but not the commands behind it.
    head->AddCmd(StateCmd('M', 5));
    comp.Start(parser, 0, nullptr, 0, true);
    EXPECT_EQ(next.Cmds().size(), 4u);
}

TEST_F(RadiusCompTest, SynchronisationWaitsBehindAndReadsTheProgrammedPosition)
{
    On(1, 2, 10, 10);
    Line(20, 10);
    Line(40, 10);
    head->AddCmd(StateCmd('M', 5));
    head->WaitForMachine();
    EXPECT_EQ(next.Count(Kind::Wait), 1);
    EXPECT_TRUE(next.Of(Kind::Cmd).empty()); // the wait does not let M5 overtake the pending cut
    AxisVector p;
    head->GetPosition(p);
    EXPECT_NEAR(p[0], 40, 1e-9); // programmed, not compensated and not machine zero
    EXPECT_NEAR(p[1], 10, 1e-9);
    EXPECT_NEAR(p[2], -1, 1e-9);
    comp.Start(parser, 0, nullptr, 0, true);
}

TEST_F(RadiusCompTest, OtherOperationsReachTheChainBehindWhereTheyMatter)
{
    NextStage machine;
    machine.type = MachineType::RealMachine;
    FrontEnd* h = &machine;
    parser.GetState()->SetCurrPos(Axes(10, 10, -1));
    comp.Start(parser, 1, &h, 2.0, false);
    EXPECT_EQ(h->GetMachineType(), MachineType::RealMachine); // a machine run stays a machine run under G41
    h->SetErrorMark(true);
    EXPECT_EQ(machine.Values(Kind::ErrorMark), std::vector<int>{1});
    comp.Start(parser, 0, nullptr, 0, true);
}

// Resume: a previous compensation left its side; the machine state holds the resume record.
class RadiusCompResumeTest : public RadiusCompTest {
public:
    void Resume(int kind, double x, double y)
    {
        On(1, 2, 0, 0);
        comp.Start(parser, 0, nullptr, 0, true);
        next.events.clear();
        parser.GetState()->SetStartPoint(XyzVector(x, y, -1), kind);
        comp.Start(parser, 3, &head, 0.0, false);
    }
};

TEST_F(RadiusCompResumeTest, ResumeInTheRecordedStates)
{
    // Inside an approach (kind 2 reads back as 1): the first move becomes the approach.
    Resume(2, 10, 10);
    EXPECT_EQ(comp.GetSide(), 1);
    EXPECT_EQ(head, &comp);
    Line(20, 10);
    Line(40, 10);
    EXPECT_EQ(next.Moves().size(), 1u);
    EXPECT_NEAR(next.Moves()[0].target[1], 12, 1e-9);
    comp.Start(parser, 0, nullptr, 0, true);

    // Running: the restored point is offset, the first move is emitted with the second.
    Resume(3, 20, 10);
    Line(40, 10);
    EXPECT_TRUE(next.Moves().empty());
    Line(40, 30);
    ASSERT_EQ(next.Moves().size(), 1u);
    EXPECT_NEAR(next.Moves()[0].target[0], 38, 1e-9);
    EXPECT_NEAR(next.Moves()[0].target[1], 12, 1e-9);
    comp.Start(parser, 0, nullptr, 0, true);

    // Switching off: the first move is the departure and the compensation ends.
    Resume(4, 20, 12);
    Line(30, 30);
    ASSERT_EQ(next.Moves().size(), 1u);
    EXPECT_NEAR(next.Moves()[0].target[0], 30, 1e-9);
    EXPECT_FALSE(comp.IsActive());
    EXPECT_EQ(head, &next);
}

TEST_F(RadiusCompResumeTest, ResumeInsideACornerArcCutsTheRestOfIt)
{
    // Interrupted in the clockwise corner arc round (50,50); the tool stands on it.
    m_state.SetCurrPos(Axes(50 + std::sqrt(2.0), 50 + std::sqrt(2.0), -1));
    Resume(5, 50, 50);
    Line(50, 20);
    const auto arcs = next.Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].clockwise);
    EXPECT_NEAR(arcs[0].centre.x, 50, 1e-9);
    EXPECT_NEAR(arcs[0].target[0], 52, 1e-9); // left of -Y
    EXPECT_NEAR(arcs[0].target[1], 50, 1e-9);
    Line(50, 10);
    ASSERT_EQ(next.Lines().size(), 1u);
    EXPECT_NEAR(next.Lines()[0].target[0], 52, 1e-9);
    EXPECT_NEAR(next.Lines()[0].target[1], 20, 1e-9);
    comp.Start(parser, 0, nullptr, 0, true);
}

} // namespace

namespace {

// Programs run by the interpreter into a stage that has finished every move.
class RadiusCompRunTest : public GeometryFixture {
protected:
    TempFolder m_noMacros;
    void SetUp() override
    {
        GeometryFixture::SetUp();
        // No macro of the machine's own parameter folder runs with the cases.
        ASSERT_TRUE(m_noMacros.Create("radiuscomp_macros"));
        Utils::SetMacroFolder(m_noMacros.Path());
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.CenterTolerance = 0.01;
            s.StopOnError = false;
            s.ModalG53 = 0;
        });
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
            for (AxisVector& w : p.WorkOffset)
                w = AxisVector();
        });
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        GeometryFixture::TearDown();
    }

    int Run(const std::string& body, int endLine = 0)
    {
        std::ofstream(m_path, std::ios::binary) << "%\nG90 G0 X10 Y10\n" << body;
        m_stage = std::make_unique<NextStage>();
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->LoadMainFile(m_path);
        m_parser->Bind(m_stage.get(), &m_machine);
        m_parser->SetLineRange(0, endLine);
        return m_parser->ExecuteProgram("%");
    }

    // One file per test process: ctest runs the cases in parallel.
    std::string m_path = ::testing::TempDir() + "radius_comp_run_test_" + std::to_string(::getpid()) + ".nc";
    MachineState m_machine{"Machine"};
    std::unique_ptr<NextStage> m_stage;
    std::unique_ptr<GCodeParser> m_parser;
};

TEST_F(RadiusCompRunTest, ProgramsSwitchCompensationOnAndOff)
{
    const std::string section = "D4 G41\nG1 X20 Y10 F600\nG1 X30\nG1 Y30\n";
    struct Case {
        const char* name;
        std::string body;
        int endLine;
        int stop;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"G40 without compensation", "G40\nG1 X20 F600\n", 0, 0, 0},
        {"complete section", section + "G40\nG1 X40 Y40\n", 0, 0, 0},
        {"ends while on", section, 0, 3, -1100},
        {"scan stops inside the section", section + "G40\nG1 X40 Y40\n", 5, 3, -1107},
        {"G42 while G41", section + "G42\n", 0, 3, -1100},
        {"offset change under compensation", section + "G54\n", 0, 3, -1100},
        {"tool length change under compensation", section + "G43\n", 0, 3, -1100},
        {"condition inside the section", section + "IF #100=0 THEN\nENDIF\nG1 X40\nG40\nG1 X50 Y50\n", 0, 0, 0},
        {"section inside a subprogram", "CALL \"rc_whole.txt\"\nG1 X50 Y50\n", 0, 0, 0},
        // The subprogram's -1100 reaches the caller wrapped as an error of the called file.
        {"subprogram returns with compensation on", "CALL \"rc_open.txt\"\nG1 X50 Y50\n", 0, 3, -110},
        {"subprogram inside the section", section + "CALL \"rc_moves.txt\"\nG40\nG1 X50 Y50\n", 0, 0, 0},
        {"subprogram switches the caller's compensation off", section + "CALL \"rc_off.txt\"\n", 0, 3, -110},
    };
    const std::string folder = ::testing::TempDir();
    std::ofstream(folder + "rc_whole.txt") << "Simulation\nD4 G41\nG1 X20 Y10 F600\nG1 X30\nG40\nG1 X40 Y40\n";
    std::ofstream(folder + "rc_open.txt") << "Simulation\nD4 G41\nG1 X20 Y10 F600\nG1 X30\n";
    std::ofstream(folder + "rc_moves.txt") << "Simulation\nG1 X40\nG1 Y40\n";
    std::ofstream(folder + "rc_off.txt") << "Simulation\nG40\nG1 X50 Y50\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.body, c.endLine), c.stop) << m_parser->GetMessageText();
        EXPECT_EQ(c.code == 0 ? 0 : m_parser->GetErrorCode(), c.code);
        // Whatever happened, the chain is the machine's again and G41/G42 are off.
        EXPECT_EQ(m_parser->GetChainHead(), m_stage.get());
        EXPECT_FALSE(m_parser->GetState()->GetModeBit(MsbRadiusCompLeft));
        EXPECT_FALSE(m_parser->GetState()->GetModeBit(MsbRadiusCompRight));
    }
    for (const char* name : {"rc_whole.txt", "rc_open.txt", "rc_moves.txt", "rc_off.txt"})
        std::remove((folder + name).c_str());
}

TEST_F(RadiusCompRunTest, CompensationLeftOnIsReportedWhereItWasSwitchedOn)
{
    // The program text begins "%" and the rapid: the G41 word stands on line 3 from column 3.
    const char* at = "line 3 column 3";
    for (const char* end : {"", "M30\n", "G1 X40\nG1 Y40\n"}) {
        SCOPED_TRACE(end);
        ASSERT_EQ(Run(std::string("D4 G41\nG1 X20 Y10 F600\nG1 X30\n") + end), StopError);
        EXPECT_EQ(m_parser->GetErrorCode(), -1100);
        EXPECT_NE(m_parser->GetMessageText().find(at), std::string::npos) << m_parser->GetMessageText();
    }
    // A subprogram that returns with compensation on names its own G41 line.
    const std::string sub = ::testing::TempDir() + "rc_left_open.txt";
    std::ofstream(sub) << "Simulation\nD4 G41\nG1 X20 Y10 F600\n";
    ASSERT_EQ(Run("CALL \"rc_left_open.txt\"\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -110);
    bool named = false;
    for (const std::string& line : m_messages.Lines())
        named = named || line.find(Error_t(-1100).GetText() + " line 2 column 3") != std::string::npos;
    EXPECT_TRUE(named);
    std::remove(sub.c_str());
}

TEST_F(RadiusCompRunTest, CompensatedSectionReachesTheMachineOffset)
{
    // The condition makes the interpreter wait for the machine and read its position back.
    ASSERT_EQ(Run("D4 G41\nG1 X20 Y10 F600\nG1 X30\nIF #100=0 THEN\nENDIF\nG1 Y30\nM5\nG40\nG1 X40 Y40\n"), 0)
        << m_parser->GetMessageText();
    std::vector<std::pair<double, double>> ends;
    for (const auto& e : m_stage->Moves())
        ends.emplace_back(e.target[0], e.target[1]);
    // Rapid, approach to the left of +X, the inside corner, the last cut, the departure.
    const std::vector<std::pair<double, double>> expected = {{10, 10}, {20, 12}, {28, 12}, {28, 30}, {40, 40}};
    ASSERT_EQ(ends.size(), expected.size());
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_NEAR(ends[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(ends[i].second, expected[i].second, 1e-9) << i;
    }
    // M5 after the cut up to Y30 reaches the machine after that cut.
    size_t cut = 0, m5 = 0;
    for (size_t i = 0; i < m_stage->events.size(); ++i) {
        const auto& e = m_stage->events[i];
        if (e.kind == Kind::Line && std::fabs(e.target[1] - 30) < 1e-9)
            cut = i;
        if (e.kind == Kind::Cmd && e.cmd.code == 'M' && e.cmd.num == 5 && m5 == 0)
            m5 = i;
    }
    EXPECT_GT(cut, 0u);
    EXPECT_GT(m5, cut);
}

} // namespace

namespace {

// A stage that keeps the resume record in its machine state, as the simulated machine does.
class ResumeRecordingStage : public NextStage {
public:
    void SetCornerArc(const XyzVector& point, int motion, int kind) override
    {
        NextStage::SetCornerArc(point, motion, kind);
        if (m_machineState != nullptr)
            m_machineState->SetStartPoint(point, kind);
    }
};

TEST_F(RadiusCompRunTest, RunStoppedInsideTheSectionResumesCompensated)
{
    std::ofstream(m_path, std::ios::binary)
        << "%\nG90 G0 X10 Y10\nD4 G41\nG1 X20 Y10 F600\nG1 X30\nG1 Y30\nG1 X10\nG40\nG1 X5 Y40\n";
    ResumeRecordingStage machineStage;
    machineStage.SetMachineState(&m_machine);
    machineStage.failAtMove = 4; // the operator stops during the cut of line 6
    GCodeParser run;
    run.LoadMainFile(m_path);
    run.Bind(&machineStage, &m_machine);
    ASSERT_EQ(run.ExecuteProgram("%"), 3);
    EXPECT_EQ(run.GetErrorCode(), -100);
    EXPECT_EQ(run.GetChainHead(), &machineStage);
    ASSERT_NE(run.GetRadiusComp(), nullptr); // kept for the resume

    machineStage.failAtMove = 0;
    machineStage.events.clear();
    run.SetLineRange(6, 0);
    ASSERT_EQ(run.ExecuteProgram("%"), 0) << run.GetMessageText();
    std::vector<std::pair<double, double>> ends;
    for (const auto& e : machineStage.Moves())
        ends.emplace_back(e.target[0], e.target[1]);
    // Line 6 again from its compensated start, the inside corner, the last cut and the departure.
    const std::vector<std::pair<double, double>> expected = {{28, 28}, {10, 28}, {5, 40}};
    ASSERT_EQ(ends.size(), expected.size());
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_NEAR(ends[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(ends[i].second, expected[i].second, 1e-9) << i;
    }
    EXPECT_EQ(run.GetChainHead(), &machineStage);
}

} // namespace
