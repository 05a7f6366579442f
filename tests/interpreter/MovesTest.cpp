#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "ExecutionFixture.h"
#include "interpreter/MotionLimits.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"

namespace {

using Kind = RecordingStage::Kind;

class MovesTest : public ExecutionFixture {};

// Every arc starts at (20, 20, -20), inside the soft limits of the fixture machine.
TEST_F(MovesTest, ArcsFindTheirCentreInEveryForm)
{
    struct Case {
        const char* setup;
        const char* line;
        int plane;
        double cx, cy, cz;
        double tx, ty, tz;
        bool clockwise;
    };
    const Case cases[] = {
        {"", "G17 G2 X30 Y20 I5 J0", 2, 25, 20, -20, 30, 20, -20, true},
        {"", "G18 G3 X30 Z-20 I5 K0", 1, 25, 20, -20, 30, 20, -20, false},
        {"", "G19 G2 Y30 Z-20 J5 K0", 0, 20, 25, -20, 20, 30, -20, true},
        // One word alone: the plane takes the other centre value from its remembered letter.
        {"J0\n", "G17 G2 X30 Y20 I5", 2, 25, 20, -20, 30, 20, -20, true},
        {"K0\n", "G18 G2 X30 Z-20 I5", 1, 25, 20, -20, 30, 20, -20, true},
        {"K0\n", "G19 G3 Y30 J5", 0, 20, 25, -20, 20, 30, -20, false},
        // Radius: positive takes the short way, negative the long one.
        {"", "G17 G2 X25 Y25 R5", 2, 25, 20, -20, 25, 25, -20, true},
        {"", "G17 G2 X25 Y25 R-5", 2, 20, 25, -20, 25, 25, -20, true},
        {"", "G17 G3 X25 Y25 R5", 2, 20, 25, -20, 25, 25, -20, false},
        {"", "G17 G2 X30 Y20 R5", 2, 25, 20, -20, 30, 20, -20, true},
        {"", "G18 G2 X30 Z-20 R5", 1, 25, 20, -20, 30, 20, -20, true},
        // A full circle and a helix.
        {"", "G17 G2 X20 Y20 I5 J0", 2, 25, 20, -20, 20, 20, -20, true},
        {"", "G17 G3 X30 Y20 Z-25 I5 J0", 2, 25, 20, -20, 30, 20, -25, false},
        // A centre a little off the bisector is moved onto it within the tolerance.
        {"", "G17 G2 X30 Y20 I5.004 J0", 2, 25, 20, -20, 30, 20, -20, true},
    };
    for (const Case& c : cases) {
        const std::string program = std::string("%\nG0 X20 Y20 Z-20\nF600\n") + c.setup + c.line + "\n";
        ASSERT_EQ(Run(program), StopEndOfRange) << c.line << ": " << m_parser->GetMessageText();
        const auto arcs = m_stage->Arcs();
        ASSERT_EQ(arcs.size(), 1u) << c.line;
        const auto& a = arcs[0];
        EXPECT_EQ(a.plane, c.plane) << c.line;
        EXPECT_EQ(a.clockwise, c.clockwise) << c.line;
        EXPECT_NEAR(a.centre.x, c.cx, 1e-3) << c.line;
        EXPECT_NEAR(a.centre.y, c.cy, 1e-3) << c.line;
        EXPECT_NEAR(a.centre.z, c.cz, 1e-3) << c.line;
        EXPECT_NEAR(a.target[0], c.tx, 1e-9) << c.line;
        EXPECT_NEAR(a.target[1], c.ty, 1e-9) << c.line;
        EXPECT_NEAR(a.target[2], c.tz, 1e-9) << c.line;
        EXPECT_NEAR(a.feed, 10.0, 1e-12) << c.line;
    }
}

TEST_F(MovesTest, AbsoluteCentresIgnoreTheStartPoint)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.CenterAbs = true; });
    ASSERT_EQ(Run("%\nG0 X20 Y20 Z-20\nF600\nG2 X30 Y20 I25 J20\n"), StopEndOfRange) << m_parser->GetMessageText();
    ASSERT_EQ(m_stage->Arcs().size(), 1u);
    EXPECT_NEAR(m_stage->Arcs()[0].centre.x, 25, 1e-9);
    EXPECT_NEAR(m_stage->Arcs()[0].centre.y, 20, 1e-9);
}

TEST_F(MovesTest, ArcsThatCannotBeMadeFailBeforeAnythingIsSent)
{
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"G19 G2 Y30 I5", -1040},
        {"G18 G2 X30 J5", -1040},
        {"G17 G2 X30 K5", -1040},
        {"G17 G2 X30 I5 J0 K0", -1040},
        {"G17 G2 X40 Y20 R5", -1063},
        {"G17 G2 X30 Y20 I4 J0", -1022},
        // Radii 10 and 9.98: beyond the centre tolerance even on a short chord.
        {"G17 G3 X19.98 Y20 I-10 J0", -1022},
        {"G17 G2 X30 Y20 A5 I5 J0", -1038},
        // The arc bulges above the Z limit of 0.
        {"G18 G2 X90 Z-20 I35 K0", -1008},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("%\nG0 X20 Y20 Z-20\nF600\n") + c.line + "\n"), StopError) << c.line;
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << c.line;
        EXPECT_TRUE(m_stage->Arcs().empty()) << c.line;
        EXPECT_EQ(m_stage->Count(Kind::CornerArc), 0) << c.line;
    }
}

// Sweep of a recorded arc from the given start, as every consumer measures it.
double RecordedSweep(const RecordingStage::Event& a, const XyzVector& start)
{
    const int u = (a.plane + 1) % 3, v = (a.plane + 2) % 3;
    const XyzVector end(a.target);
    double r, sa, ea, sw, tsx, tsy, tex, tey;
    ArcAngles(start[u], start[v], a.centre[u], a.centre[v], end[u], end[v], a.clockwise, r, sa, ea, sw, tsx, tsy, tex,
              tey);
    return sw;
}

const char* const ArcSetup = "%\nF600\n";

TEST_F(MovesTest, CirclesClosedWithinRoundingOrSlightlyOffKeepTheirProgrammedCentre)
{
    struct Case {
        const char* what;
        const char* lines; // ends on the arc
        double cx, cy, cz; // programmed centre
        double sx, sy, sz; // start
        double minSweep;
    };
    const Case cases[] = {
        // 50.1 + 0.2 is 50.300000000000004: the end is 7e-15 off the start.
        {"rounded full circle XY", "G0 X50.1 Y50 Z-25\nG91 G0 X0.2\nG90 G3 X50.3 Y50 I-10 J0\n", 40.3, 50, -25,
         50.300000000000004, 50, -25, 360 - 1e-9},
        {"rounded full circle ZX", "G0 X50.1 Y50 Z-25\nG91 G0 X0.2\nG90 G18 G2 X50.3 Z-25 I-10 K0\n", 40.3, 50, -25,
         50.300000000000004, 50, -25, 360 - 1e-9},
        {"rounded full circle YZ", "G0 X50 Y50.1 Z-25\nG91 G0 Y0.2\nG90 G19 G3 Y50.3 Z-25 J-10 K0\n", 50, 40.3, -25, 50,
         50.300000000000004, -25, 360 - 1e-9},
        {"end 50 nm off the start", "G0 X50 Y50 Z-25\nG3 X50.00005 Y50 I-10 J0\n", 40, 50, -25, 50, 50, -25,
         360 - 1e-9},
        {"near-full circle 3.6 um off", "G0 X50 Y50 Z-25\nG3 X49.996 Y49.913 I-10 J0\n", 40, 50, -25, 50, 50, -25, 359},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(std::string(ArcSetup) + c.lines), StopEndOfRange) << m_parser->GetMessageText();
        const auto arcs = m_stage->Arcs();
        ASSERT_EQ(arcs.size(), 1u);
        const auto& a = arcs[0];
        const XyzVector start(c.sx, c.sy, c.sz);
        EXPECT_LE(std::hypot(a.centre.x - c.cx, a.centre.y - c.cy, a.centre.z - c.cz), 1e-12);
        EXPECT_GE(RecordedSweep(a, start), c.minSweep);
        EXPECT_LE(RecordedSweep(a, start), 360 + 1e-6);
    }
}

// Random arcs in every plane and direction whose end is a little off the
// circle: the centre used moves by at most the centre tolerance and the arc
// ends where programmed, with the sweep that was programmed.
TEST_F(MovesTest, RandomArcsKeepTheirCentreWithinTheToleranceAndEndWhereProgrammed)
{
    const double centerTol = TheGeneralSettings()->CenterTolerance;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* const planes[3] = {"G19", "G18", "G17"}; // by normal axis
    const char letters[3] = {'X', 'Y', 'Z'};
    const char centreLetters[3] = {'I', 'J', 'K'};
    for (int round = 0; round < 300; ++round) {
        const int n = static_cast<int>(unit(rng) * 3) % 3;
        const int u = (n + 1) % 3, v = (n + 2) % 3;
        const bool clockwise = unit(rng) < 0.5;
        const bool full = round % 4 == 0;
        const double radius = 0.5 + 9.5 * unit(rng);
        const double a0 = 360 * unit(rng);
        const double sweep = full ? 360 : 5 + 350 * unit(rng);
        // Full circles are perturbed by rounding only; others by up to 0.9 of the tolerance.
        const double perturb = full ? 1e-9 : 0.9 * centerTol;
        double centre[3] = {50, 50, -25};
        for (double& x : centre)
            x += 4 * unit(rng) - 2;
        const double endAngle = (a0 + (clockwise ? -sweep : sweep)) * M_PI / 180;
        const double endRadius = radius + perturb * (2 * unit(rng) - 1);
        double start[3] = {centre[0], centre[1], centre[2]}, end[3] = {centre[0], centre[1], centre[2]};
        start[u] += radius * std::cos(a0 * M_PI / 180);
        start[v] += radius * std::sin(a0 * M_PI / 180);
        end[u] += endRadius * std::cos(endAngle);
        end[v] += endRadius * std::sin(endAngle);
        if (full) {
            end[u] += perturb * (2 * unit(rng) - 1);
            end[v] += perturb * (2 * unit(rng) - 1);
        }
        char program[512];
        std::snprintf(program, sizeof program,
                      "%sG0 X%.17f Y%.17f Z%.17f\n%s %s X%.17f Y%.17f Z%.17f %c%.17f %c%.17f\n", ArcSetup, start[0],
                      start[1], start[2], planes[n], clockwise ? "G2" : "G3", end[0], end[1], end[2], centreLetters[u],
                      centre[u] - start[u], centreLetters[v], centre[v] - start[v]);
        SCOPED_TRACE(program);
        ASSERT_EQ(Run(program), StopEndOfRange) << m_parser->GetMessageText();
        const auto arcs = m_stage->Arcs();
        ASSERT_EQ(arcs.size(), 1u);
        const auto& a = arcs[0];
        EXPECT_EQ(a.plane, n);
        EXPECT_LE(std::hypot(a.centre[u] - centre[u], a.centre[v] - centre[v]), centerTol + 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a.target[i], end[i], 1e-12) << letters[i];
        // The end angle seen from the centre used differs from the programmed
        // one by at most the angle the centre shift subtends.
        const double slack = (2 * centerTol / (radius - centerTol)) * 180 / M_PI + 1e-6;
        EXPECT_NEAR(RecordedSweep(a, XyzVector(start[0], start[1], start[2])), sweep, slack);
    }
}

TEST_F(MovesTest, ArcWordWithoutCoordinatesMakesNoArc)
{
    ASSERT_EQ(Run("%\nG0 X20 Y20 Z-20\nF600\nG2 R5\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_TRUE(m_stage->Arcs().empty());
}

// ---------------------------------------------------------------- tangential knife

class TangentialTest : public ExecutionFixture {
protected:
    void SetUp() override
    {
        ExecutionFixture::SetUp();
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.TanStopAngle = 5;
            s.TanSkipAngle = 60;
            s.TangentialMode = false;
        });
    }

    // Runs the program lines after a knife set-up: tangential mode on, pen pending at (10, 10, -20).
    // The binding re-selects the machine's tool, so the knife is that tool.
    int RunKnife(const std::string& lines)
    {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = MachineKinds::KnifeCutter; });
        AddTool(9, 13);
        m_machine.SetVar(920, 9);
        m_machine.SetVar(921, 9);
        m_machine.SetTangentialMode(true);
        return Run("%\nG0 X10 Y10 Z-20\nF600\nM14\n" + lines);
    }
};

TEST_F(TangentialTest, KnifeTurnsBeforeTheCutAndLowersThePenOnce)
{
    ASSERT_EQ(RunKnife("G1 X20 Y10\nG1 X20 Y12\n"), StopEndOfRange) << m_parser->GetMessageText();
    const auto moves = Moves();
    // rapid to start; turn to 0 degrees + cut; turn to 90 (lifts the pen) + cut.
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_TRUE(moves[1].rapid && moves[1].explicitC);
    EXPECT_NEAR(moves[1].target[5], 0.0, 1e-9);
    EXPECT_NEAR(moves[1].target[0], 10.0, 1e-9); // the turn is made on the spot
    EXPECT_FALSE(moves[2].rapid);
    EXPECT_NEAR(moves[2].target[0], 20.0, 1e-9);
    EXPECT_NEAR(moves[2].target[5], 0.0, 1e-9);
    EXPECT_NEAR(moves[3].target[5], 90.0, 1e-9);
    EXPECT_NEAR(moves[4].target[1], 12.0, 1e-9);
    // M14 of the program, then the pen goes down before the first cut, up and down again around the 90 degree turn.
    EXPECT_EQ(CountCmd('M', 14), 2);
    EXPECT_EQ(CountCmd('M', 15), 1);
    EXPECT_TRUE(m_machine.GetModeBit(MsbPenDown));
}

TEST_F(TangentialTest, SmallTurnsFollowTheCutAndLongTurnsGoTheShortWay)
{
    struct Case {
        const char* lines;
        size_t moves; // after the rapid to the start
        double lastC;
    };
    const Case cases[] = {
        // 0 degrees first; a turn below the stop angle is no turn of its own.
        {"G1 X20 Y10\nG1 X30 Y10.699268\n", 3, 4.0},
        // 190 degrees from 0 is made as -170, with the pen lifted.
        {"G1 X20 Y10\nG1 X10.15192247 Y8.26351822\n", 4, -170.0},
        // A plunge has no direction: no turn.
        {"G1 X20 Y10\nG1 Z-26\n", 3, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunKnife(c.lines), StopEndOfRange) << c.lines << m_parser->GetMessageText();
        const auto moves = Moves();
        ASSERT_EQ(moves.size(), c.moves + 1) << c.lines;
        EXPECT_NEAR(moves.back().target[5], c.lastC, 1e-3) << c.lines;
    }
}

TEST_F(TangentialTest, ZFollowsTheCutOnlyInTheTangentialSetting)
{
    for (const bool on : {false, true}) {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.TangentialMode = on; });
        ASSERT_EQ(RunKnife("G1 X20 Y10 Z-7\n"), StopEndOfRange) << m_parser->GetMessageText();
        EXPECT_NEAR(Moves().back().target[2], on ? -7.0 : -20.0, 1e-9) << on;
    }
}

TEST_F(TangentialTest, CutBeyondTheLimitsSendsNoTurnOnAMachine)
{
    ASSERT_EQ(RunKnife("G1 X20 Y10\nG1 X20 Y-5\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008);
    // The rapid to the start, the first turn and the first cut; nothing of the failing line.
    EXPECT_EQ(Moves().size(), 3u);
    EXPECT_EQ(CountCmd('M', 15), 0);
}

TEST_F(TangentialTest, KnifeArcsStartAlongTheirTangentAndEndWithTheirEndDirection)
{
    ASSERT_EQ(RunKnife("G1 X20 Y10\nG3 X30 Y20 I0 J10\nG1 X30 Y30\n"), StopEndOfRange) << m_parser->GetMessageText();
    const auto arcs = m_stage->Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    // The arc leaves along +X, which the knife already points to, and ends pointing along +Y:
    // the following cut along +Y needs no turn.
    const auto moves = Moves();
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[3].kind, Kind::Arc);
    EXPECT_FALSE(moves[4].rapid);
    EXPECT_NEAR(moves[4].target[5], 90.0, 1e-9);
    ASSERT_EQ(RunKnife("G18 G2 X20 Z-20 I5 K0\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1117);
}

// ---------------------------------------------------------------- drum engraving

TEST_F(MovesTest, DrumArcsBecomeCheckedLinesOnTheDrumAxis)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
        p.DrumEngraving = true;
        p.DrumAxis = 0;
    });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.MaxStopAngle = 10;
        s.DefaultRotDia = 0;
    });
    ASSERT_EQ(Run("%\nG0 X20 A20 Z-20\nF600\nG2 X30 A20 I5 J0\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008);
    EXPECT_TRUE(m_stage->Lines().size() == 1u);

    // One unit per degree: the drum arc is a circle of radius 5 in X and A.
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.DefaultRotDia = 360.0 / 3.141592653589793; });
    ASSERT_EQ(Run("%\nG0 X20 A20 Z-20\nF600\nG2 X30 A20 I5 J0\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_TRUE(m_stage->Arcs().empty());
    const auto lines = m_stage->Lines();
    ASSERT_GT(lines.size(), 3u);
    for (size_t i = 1; i < lines.size(); ++i) {
        const double dx = lines[i].target[0] - 25.0, da = lines[i].target[3] - 20.0;
        EXPECT_NEAR(std::hypot(dx, da), 5.0, 1e-6) << i;
        EXPECT_GE(da, -1e-9) << i; // clockwise from (20, 20) over the top
        EXPECT_NEAR(lines[i].target[1], 0.0, 1e-12) << i;
    }
    EXPECT_NEAR(lines.back().target[0], 30.0, 1e-9);
    EXPECT_NEAR(lines.back().target[3], 20.0, 1e-9);

    // The feed of the drum lines keeps to the arc limits: first X's velocity
    // (10), then, with X faster, the centripetal sqrt(100 * 5).
    struct Limit {
        double xVelocity, feed;
    } limits[] = {{10, 10}, {100, std::sqrt(500.0)}};
    for (const Limit& l : limits) {
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
            p.Axis[0].MaxVelocity = l.xVelocity;
            p.Axis[1].MaxVelocity = 200;
            p.Axis[0].WorkAcceler = 100;
            p.Axis[1].WorkAcceler = 200;
        });
        ASSERT_EQ(Run("%\nG0 X20 A20 Z-20\nF3000\nG2 X30 A20 I5 J0\n"), StopEndOfRange) << m_parser->GetMessageText();
        const auto fast = m_stage->Lines();
        ASSERT_GT(fast.size(), 3u);
        for (size_t i = 1; i < fast.size(); ++i)
            EXPECT_NEAR(fast[i].feed, l.feed, 1e-9) << l.xVelocity << " " << i;
    }
}

TEST_F(MovesTest, DrumArcIntoTheKeepOutSendsNoneOfItsLines)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
        p.DrumEngraving = true;
        p.DrumAxis = 0;
    });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.MaxStopAngle = 10;
        s.DefaultRotDia = 360.0 / 3.141592653589793;
    });
    // The keep-out box covers the middle of the arc only, at X 24..26.
    SetKeepOut(XyzVector(24, -1, -30), XyzVector(26, 1, -10));
    ASSERT_EQ(Run("%\nG0 X20 A20 Z-20\nF600\nG2 X30 A20 I5 J0\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1062);
    EXPECT_EQ(m_stage->Lines().size(), 1u);
}

// ---------------------------------------------------------------- axis words

// One run of text on a machine state, stage and parser of its own: what it
// moved, set and reported, each number to the bit.
std::string RunDigest(const std::string& path)
{
    MachineState machine("Words");
    RecordingStage stage(MachineType::Simulation);
    stage.SetMachineState(&machine);
    GCodeParser parser;
    parser.LoadMainFile(path);
    parser.Bind(static_cast<const ConditionSignals*>(nullptr), nullptr);
    parser.Bind(&stage, &machine);
    const int stop = parser.ExecuteProgram("%");
    int line = 0, column = 0, length = 0;
    parser.GetErrorPos(line, column, length);
    char buf[160];
    std::snprintf(buf, sizeof buf, "stop %d error %d at %d:%d+%d", stop, parser.GetErrorCode(), line, column, length);
    std::string out = buf + std::string(" ") + parser.GetMessageText() + "\n";
    for (const RecordingStage::Event& e : stage.events) {
        std::snprintf(buf, sizeof buf, "%d line %d cmd %c%d %a |", static_cast<int>(e.kind), e.line, e.cmd.code,
                      e.cmd.num, e.cmd.arg);
        out += buf;
        for (int i = 0; i < 4; ++i) {
            std::snprintf(buf, sizeof buf, " %a", e.target[i]);
            out += buf;
        }
        out += "\n";
    }
    for (const char letter : std::string("XYZABCUW")) {
        std::snprintf(buf, sizeof buf, "%c=%a ", letter, parser.GetState()->GetLetterVar(letter));
        out += buf;
    }
    return out;
}

// Axis words after one blank or none take a short way; after a tab they take
// the general one. Both must give the same moves, values, errors and error
// places (one column further on, for the tab that leads each line).
TEST_F(MovesTest, AxisWordsReadTheSameOnTheShortAndTheGeneralWay)
{
    const char* const cases[] = {
        "X1.5 Y2.25 Z-3.125",
        "X+1.5 Y.5 Z-.5",
        "X5. Y0 Z-0",
        "X007.250 Y0000000000000000000012.5",
        "X12.3456789012345 Y45.6789012345678",    // 15 digits: the quick conversion
        "X12.34567890123456 Y45.678901234567891", // more: the exact one
        "X0.000000000000000000000001 Y1e3",
        "X1(note) Y2 (more)Z-1",
        "X1 Y2 A90 Z-1",
        "X1 X2",
        "X150 Y20",
        "X20 Y250 Z-60",
        "X1.2.3",
        "X- Y1",
        "X. Y-. Z+.",
        "X--1",
        "X 1",
        "x1 Y2",
        "X=1+2 Y=[3*2]",
        "B5 X1",
        "C5 U1 W2",
        "X1 Y5 Z-1\nX1 G91 Y2 Z-3\nX1 Y1\nG90 X1",
        "G91 X1 Y1\nX-1.5 Y2 Z-1\nG90",
        "G20 X1 Y2 Z-0.5\nX2.5\nG21 X3",
        "X1 M3 S1000 Y2",
        "G0 X1 F100 Y2",
        "G92 X10 Y20\nX1 Y2",
        "X5 Y5\nX1 G92 Y2 Z-1\nX3",
        "X1Y2Z-3",
        "N10 X1 Y2\nN20 X3",
        "G0X1F300Y2\nG1X2F250.5",
        "G01 X1 F+300 Y2\nG1 F.5 X2\nG1 F-5 X3",
        "G-1 X1",
        "G1.5 X1",
        "G0.5 X1\nG3.9 X10 Y0 I5 J0",
        "G1 G1 X1",
        "G2 G3 X1",
        "G4.5 X1",
        "G3 X10 Y0 I5 J0\nG2 X20 Y0 J0 I5",
        "G17 G2 X10 Y0 R5",
        "G91 G1 X1 Y-1\nG90 G0 X5",
        "M3 S1000\nM5 X2\nM30",
        "G4 P0.5 X1",
        "H5 X1\nD1 K1 V1 X2",
        "G1 X1 G0 Y2",
    };
    for (const char* c : cases) {
        const std::string program = "G1 F600 X0 Y0 Z0\n" + std::string(c);
        std::string general = "\t";
        for (const char ch : program)
            general += ch == ' ' ? std::string("\t") : ch == '\n' ? std::string("\n\t") : std::string(1, ch);
        std::string shortWay = RunDigest(WriteFile(UniqueName("short") + ".nc", "%\n" + program + "\n"));
        const std::string generalWay = RunDigest(WriteFile(UniqueName("general") + ".nc", "%\n" + general + "\n"));
        // The tab before each line moves an error one column on, in its place and in its message.
        int stop = 0, code = 0, line = 0, column = 0, length = 0;
        if (std::sscanf(shortWay.c_str(), "stop %d error %d at %d:%d+%d", &stop, &code, &line, &column, &length) == 5 &&
            line > 1) {
            const size_t end = shortWay.find('\n');
            const size_t from = shortWay.find(' ', shortWay.find('+'));
            std::string message = shortWay.substr(from, end - from);
            const size_t at = message.find("column ");
            if (at != std::string::npos) {
                const size_t digits = at + 7;
                const int n = std::atoi(message.c_str() + digits);
                message.replace(digits, message.find_first_not_of("0123456789", digits) - digits,
                                std::to_string(n + 1));
            }
            char buf[96];
            std::snprintf(buf, sizeof buf, "stop %d error %d at %d:%d+%d", stop, code, line, column + 1, length);
            shortWay.replace(0, end, buf + message);
        }
        EXPECT_EQ(shortWay, generalWay) << c;
    }
}

// ---------------------------------------------------------------- park position

TEST_F(MovesTest, ParkMoveLiftsZFirstAndMovesOnlyNamedAxes)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.ParkPos = Axes(90, 150, -1); });
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-20\nG28\n"), StopEndOfRange) << m_parser->GetMessageText();
    auto lines = m_stage->Lines();
    ASSERT_GE(lines.size(), 3u);
    const auto& up = lines[lines.size() - 2];
    EXPECT_NEAR(up.target[2], -1, 1e-9);
    EXPECT_NEAR(up.target[0], 10, 1e-9);
    EXPECT_NEAR(lines.back().target[0], 90, 1e-9);
    EXPECT_NEAR(lines.back().target[1], 150, 1e-9);
    EXPECT_TRUE(lines.back().rapid && lines.back().explicitC);

    // Park below: XY first, Z last.
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.ParkPos = Axes(90, 150, -30); });
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-20\nG28\n"), StopEndOfRange) << m_parser->GetMessageText();
    lines = m_stage->Lines();
    EXPECT_NEAR(lines[lines.size() - 2].target[2], -20, 1e-9);
    EXPECT_NEAR(lines[lines.size() - 2].target[0], 90, 1e-9);
    EXPECT_NEAR(lines.back().target[2], -30, 1e-9);

    // G28 X0: the word only selects X.
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-20\nG28 X0\n"), StopEndOfRange) << m_parser->GetMessageText();
    lines = m_stage->Lines();
    EXPECT_NEAR(lines.back().target[0], 90, 1e-9);
    EXPECT_NEAR(lines.back().target[1], 10, 1e-9);
    EXPECT_NEAR(lines.back().target[2], -20, 1e-9);
}

// Axis words name axes wherever the mapping put them: on the foam cutter's
// X Y U V, U and V drive channels 3 and 4, not the channels of A and B.
TEST_F(MovesTest, AxisWordsOfParkAndOffsetCommandsReachTheMappedChannels)
{
    int names[AxisMapping::NumSlots];
    MachineKinds::GetAxisMap(names, MachineKinds::FoamCutter, 0);
    TheSettingsStore().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = MachineKinds::FoamCutter; });
    TheSettingsStore().EditAxisMapping(
        [&](AxisMapping& m) { m.Assign(names, MachineKinds::FoamCutter, *TheAxisParameters()); });
    const auto mapping = TheAxisMapping();
    const int u = mapping->GetChannelOfLetter('U');
    const int v = mapping->GetChannelOfLetter('V');
    ASSERT_GE(u, 0);
    ASSERT_GE(v, 0);
    const auto park = [&] {
        AxisVector p = Axes(90, 150, 0);
        p[u] = 70;
        p[v] = 80;
        return p;
    }();
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.ParkPos = park; });

    const struct {
        const char* line;
        int channel;   // the channel the word names
        double moved;  // where the last move takes it
        double offset; // its G54 offset afterwards
    } cases[] = {
        {"G28 U0", u, 70, 0},
        {"G28 V0", v, 80, 0},
        {"G10 L2 P1 U40", u, 10, 40},
    };
    for (const auto& c : cases) {
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) { p.WorkOffset[0] = AxisVector(); });
        const std::string program = std::string("%\nG54\nG0 X10 Y10 U10 V10\n") + c.line + "\n";
        ASSERT_EQ(Run(program), StopEndOfRange) << c.line << ": " << m_parser->GetMessageText();
        const auto lines = m_stage->Lines();
        ASSERT_FALSE(lines.empty());
        for (int ch : {0, 1, u, v})
            EXPECT_NEAR(lines.back().target[ch], ch == c.channel ? c.moved : 10, 1e-9) << c.line << " channel " << ch;
        for (int ch = 0; ch < AxisVector::Size; ++ch)
            EXPECT_NEAR(TheAxisParameters()->WorkOffset[0][ch], ch == c.channel ? c.offset : 0, 1e-9)
                << c.line << " channel " << ch;
    }
}

// ---------------------------------------------------------------- limits changed while a program runs

// A stage that acts on the interpreter's thread when a line is reached (after
// that line is read, before it runs).
class ActingStage : public RecordingStage {
public:
    void SetLine(int line) override
    {
        RecordingStage::SetLine(line);
        if (line == actAt && act)
            act();
    }
    int actAt = 0;
    std::function<void()> act;
};

// The soft limits and the tool offset that a line is checked against are the
// ones in force when it is read or moves, also where they change between two
// lines of one run: the interpreter keeps what it derives from them only
// until they change.
TEST_F(MovesTest, LimitsAndToolOffsetChangedDuringARunHoldFromTheNextLineOn)
{
    const auto lowerXMax = [] {
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 55; });
    };
    const struct {
        const char* what;
        const char* program;
        int actAt; // the action runs when this line is reached
        bool toolOffset;
        size_t movesBefore; // moves sent before the line that the change makes fail
    } cases[] = {
        // Read after the change: its X word is out of range.
        {"soft limit, axis word", "%\nG0 X10 Y10 Z-1\nG1 X50 F600\nG1 X60\nM30\n", 3, false, 2},
        // Rotated, the words are not bounded: the move's check finds it (the line was read before the change).
        {"soft limit, rotated move", "%\nG0 X10 Y10 Z-1\nG68 X0 Y0 R90\nG1 X10 Y-50 F600\nG1 X10 Y-60\nG69\nM30\n", 5,
         false, 2},
        // The tool offset moves the limits of the axis (on in G54).
        {"tool offset, axis word", "%\nG54\nG0 X10 Y10 Z-1\nG1 X50 F600\nG1 X80\nM30\n", 4, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same run without the change goes through.
        ASSERT_EQ(Run(c.program), StopM30) << m_parser->GetMessageText();
        const size_t all = Moves().size();
        ASSERT_GT(all, c.movesBefore);

        auto stage = std::make_unique<ActingStage>();
        stage->actAt = c.actAt;
        if (c.toolOffset) {
            stage->act = [this] {
                m_parser->GetState()->SetToolOffset(XyzVector(-30, 0, 0), 0);
                m_parser->GetState()->EnableToolOffset(true);
            };
        } else {
            stage->act = lowerXMax;
        }
        m_stage = std::move(stage);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        EXPECT_EQ(RunAgain(c.program), StopError);
        EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(ErrorCode::NumberOutOfRange)) << m_parser->GetMessageText();
        EXPECT_EQ(Moves().size(), c.movesBefore) << m_parser->GetMessageText() << " all " << all;
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 100; });
    }
}

} // namespace
