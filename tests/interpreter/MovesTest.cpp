#include <cmath>
#include <string>

#include "ExecutionFixture.h"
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
        MachineState::SetTangentialMode(true);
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

} // namespace
