// The run-from position recorder, alone and as the chain of a run-from scan.
#include "interpreter/FastForward.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "../interpreter/GeometryFixture.h"
#include "../support/RecordingStage.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"

namespace {

double Mod360(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

class FastForwardTest : public GeometryFixture {
protected:
    void SetUp() override
    {
        GeometryFixture::SetUp();
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.CenterTolerance = 0.01;
            s.StopOnError = false;
            s.ModalG53 = 0;
            s.MinS = 0;
            s.MaxS = 24000;
        });
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
            for (AxisVector& w : p.WorkOffset)
                w = AxisVector();
        });
    }
};

TEST_F(FastForwardTest, RecordsTheEndOfTheLastMoveInMachineCoordinates)
{
    FastForward ff(false);
    ff.SetMachineState(&m_state);
    AxisVector end;
    ff.GetEndPosition(end);
    EXPECT_DOUBLE_EQ(end[0], 0.0);

    const AxisVector seed = Axes(12, 34, -5);
    ff.AddLine(seed, -1.0, true, nullptr, false);
    ff.WaitForMachine();
    ff.GetEndPosition(end);
    EXPECT_DOUBLE_EQ(end[1], 34.0); // no moves after the seed: the seed stays

    m_state.SetCurrTransNum(1);
    m_state.SetCurrOffsetGlobal(Axes(5, 6, -1));
    ff.AddLine(Axes(10, 20, -2, 45), 3.0, false, nullptr, true);
    ff.GetEndPosition(end);
    const AxisVector machine = m_state.GetActiveTrans()->WorkToMachine(Axes(10, 20, -2, 45));
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(end[i], machine[i]) << i;
    EXPECT_NE(end[0], 10.0); // the offset applies
    AxisVector read;
    ff.GetPosition(read); // a synchronisation during the scan reads the same point
    EXPECT_DOUBLE_EQ(read[0], end[0]);
    EXPECT_EQ(ff.GetMachineType(), MachineType::Simulation);
}

TEST_F(FastForwardTest, KnifeAngleFollowsTheArcTangentAtItsEnd)
{
    struct Case {
        bool knife;
        bool clockwise;
        double expectedC; // modulo 360
    };
    // The arc ends at angle 0 around its centre; the target's programmed C is 33.
    for (const Case& c :
         {Case{true, false, 90}, Case{true, true, 270}, Case{false, false, 33}, Case{false, true, 33}}) {
        SCOPED_TRACE(std::to_string(c.knife) + " " + std::to_string(c.clockwise));
        FastForward ff(c.knife);
        ff.SetMachineState(&m_state);
        AxisVector target = Axes(20, 10, 0);
        target[5] = 33;
        ff.AddArc(target, XyzVector(10, 10, 0), 5.0, 2, c.clockwise);
        AxisVector end;
        ff.GetEndPosition(end);
        EXPECT_NEAR(Mod360(end[5]), c.expectedC, 1e-9);
        EXPECT_DOUBLE_EQ(end[0], 20.0);
    }
}

TEST_F(FastForwardTest, KnifeSettingComesFromTheMachineKind)
{
    for (const int kind : {0, 1, 3, 5}) {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = kind; });
        EXPECT_EQ(FastForward().IsTangential(), kind == 3) << kind;
    }
}

TEST_F(FastForwardTest, StateCommandsAndResumePointTakeEffectAtOnce)
{
    FastForward ff(false);
    ff.SetMachineState(&m_state);
    m_state.SetStartPoint(XyzVector(), 5);
    StateCmd s('S', -1);
    s.arg = 1200;
    ff.AddCmd(s);
    EXPECT_DOUBLE_EQ(m_state.GetLetterVar('S'), 1200);
    ff.SetCornerArc(XyzVector(1, 2, 3), 2, 3);
    EXPECT_DOUBLE_EQ(m_state.GetStartPoint().y, 2);
    EXPECT_EQ(m_state.GetStartKind(), 5); // only the point is stored
}

// A scan to line n must leave the modal state and the position that a full run has at line n.
class RunFromScanTest : public FastForwardTest {
protected:
    void TearDown() override
    {
        std::remove(m_path.c_str());
        FastForwardTest::TearDown();
    }

    struct Result {
        int stop;
        AxisVector position; // machine coordinates
        double g, f, s;
        XyzVector startPoint;
    };

    // Runs lines 2..last into a stage that has finished every move.
    Result Full(int last)
    {
        MachineState machine("Full");
        machine.SetCurrOffsetFromFile(1); // G54, as the machine stands
        RecordingStage stage(MachineType::Simulation);
        stage.SetMachineState(&machine);
        stage.position = Standing; // where the machine stands
        GCodeParser parser;
        parser.LoadMainFile(m_path);
        parser.Bind(&stage, &machine);
        parser.SetLineRange(0, last);
        const int stop = parser.ExecuteProgram("%");
        AxisVector pos;
        stage.GetPosition(pos);
        return {stop,
                pos,
                machine.GetLetterVar('G'),
                machine.GetLetterVar('F'),
                machine.GetLetterVar('S'),
                machine.GetStartPoint()};
    }

    // The run-from preparation: seed, scan the lines before n, read the recorder.
    Result Scan(int n)
    {
        MachineState machine("Scan");
        machine.SetCurrOffsetFromFile(1);
        FastForward ff(false);
        ff.SetMachineState(&machine);
        GCodeParser parser;
        parser.LoadMainFile(m_path);
        parser.Bind(&ff, &machine);
        ff.StartAt(Standing);
        parser.SetLineRange(0, n - 1);
        const int stop = parser.ExecuteProgram("%");
        AxisVector pos;
        ff.GetEndPosition(pos);
        return {stop,
                pos,
                machine.GetLetterVar('G'),
                machine.GetLetterVar('F'),
                machine.GetLetterVar('S'),
                machine.GetStartPoint()};
    }

    // Machine coordinates, with Z above the program's Z so no soft limit holds.
    const AxisVector Standing = Axes(50, 60, -1);
    std::string m_path = ::testing::TempDir() + "run_from_scan_test_" + std::to_string(::getpid()) + ".nc";
};

TEST_F(RunFromScanTest, ScanMatchesAFullRunAtEveryLine)
{
    const char* program = "%\n"                 // 1
                          "G90 G1 F600 S1000\n" // 2
                          "G1 X5\n"             // 3  Y from where the machine stands
                          "X10 Y10\n"           // 4
                          "G2 X20 Y20 I10\n"    // 5  arc
                          "X30 Y30 I0 J10\n"    // 6  modal G2: a resume inside arcs
                          "G0 Z-1\n"            // 7
                          "G3 X20 Y40 I0 J10\n" // 8
                          "F300 G1 X30\n"       // 9
                          "M30\n";              // 10
    std::ofstream(m_path, std::ios::binary) << program;
    // A work offset other than zero tells machine from work coordinates.
    for (const AxisVector& g54 : {Axes(0, 0, 0), Axes(10, 20, -6)})
        for (int n = 2; n <= 10; ++n) {
            SCOPED_TRACE("G54 X" + std::to_string(g54[0]) + ", line " + std::to_string(n));
            TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = g54; });
            const Result full = Full(n - 1);
            const Result scan = Scan(n);
            EXPECT_EQ(full.stop, 0);
            EXPECT_EQ(scan.stop, full.stop);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(scan.position[i], full.position[i], 1e-9) << i;
            EXPECT_EQ(scan.g, full.g);
            EXPECT_EQ(scan.f, full.f);
            EXPECT_EQ(scan.s, full.s);
            EXPECT_NEAR(scan.startPoint.x, full.startPoint.x, 1e-9);
            EXPECT_NEAR(scan.startPoint.y, full.startPoint.y, 1e-9);
        }
}

} // namespace
