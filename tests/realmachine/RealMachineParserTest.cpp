// The real-machine back-end driven by the interpreter through the runner.
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "foundation/Error_t.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "motion/ParserProgramRunner.h"
#include "motion/SimTestSupport.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/FakeMotionModule.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr double CountsPerMm = StreamingMachine::CountsPerMm;

// Makes CommandWaiting callable from outside the class and takes over the constructors. Nothing is
// overridden, so the tests run the behaviour of RealMachine itself.
class TestMachine : public RealMachine {
public:
    using RealMachine::CommandWaiting;
    using RealMachine::RealMachine;
};

// X, Y, Z at 100 mm/s and 1000 counts/mm, travel 0..200 (Z −100..0).
class RealMachineParserTest : public ::testing::Test {
protected:
    // The axes are configured, and state and message queue attached, before Connect; the worker
    // thread starts last, when all it uses is in place. A failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        ErrorTable::Register();
        StreamingMachine::Configure(m_context, 0, 200, true, false);
        m_machine.SetMachineState(&m_state);
        m_machine.SetMessageQueue(&m_messages);
        ASSERT_TRUE(m_machine.Connect(4, 512));
        ASSERT_TRUE(m_machine.StartThread());
    }
    void TearDown() override
    {
        // With an error code, remove reports failure without throwing out of the teardown. The
        // path is empty in a test that loaded no program.
        std::error_code ec;
        if (!m_programFile.empty())
            fs::remove(m_programFile, ec);
    }

    // Puts the text into a file and attaches the parser to machine, state and messages. The
    // process id keeps test processes running side by side apart; a second load in one test
    // overwrites the first file.
    void LoadProgram(const std::string& text)
    {
        m_programFile = fs::temp_directory_path() / ("realmachine-run-" + std::to_string(::getpid()) + ".nc");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the parser opens the file.
        std::ofstream(m_programFile) << text;
        m_parser.LoadMainFile(m_programFile.string());
        m_parser.Bind(&m_machine, &m_state, &m_messages);
        m_parser.SetProgressHook(&m_machine);
    }
    // Waits until the run has ended; SyncChain is answered after it.
    void Settle()
    {
        while (m_machine.IsBusy())
            std::this_thread::yield();
        m_machine.SyncChain();
    }
    // Rounds to the nearest count, where a plain cast would cut a product just below a whole
    // number. The other three axes are 0, so comparing the whole array also checks that they have
    // not moved.
    std::array<int32_t, FakeMotionModule::MaxAxes> Counts(double x, double y, double z) const
    {
        return {static_cast<int32_t>(std::lround(x * CountsPerMm)),
                static_cast<int32_t>(std::lround(y * CountsPerMm)),
                static_cast<int32_t>(std::lround(z * CountsPerMm)),
                0,
                0,
                0};
    }

    AppContext m_context;
    SteppingClock m_clock;
    UiMessageQueue& m_messages = m_context.UiMessages();
    FakeMotionModule m_module{m_clock, 512};
    MachineState m_state{"Real"};
    GCodeParser m_parser;
    ParserProgramRunner m_runner{&m_parser, &m_messages};
    // Declared after the runner, module and clock it is given, so it is constructed after them and
    // destroyed before them.
    TestMachine m_machine{&m_runner, m_module, m_clock};
    fs::path m_programFile;
};

TEST_F(RealMachineParserTest, ProgramOfLinesArcsAndStatesRunsToItsEnd)
{
    // The full turn starts at X90 Y50 with its centre 10 mm to the left, at X80 Y50, and ends on
    // the same X and Y, 5 mm deeper. G61 and G64 both occur, so stops at the corners and blended
    // corners are covered.
    LoadProgram("%\n"
                "G90 G61 G0 X10 Y10 Z-20\n"
                "M3 S1000\n"
                "M8\n"
                "G1 X50 F1200\n"
                "G2 X70 Y30 I0 J20\n"           // XY
                "G18 G3 X90 I10 K0\n"           // ZX
                "G19 G2 Y50 J10 K0\n"           // YZ
                "G17 G3 X90 Y50 Z-25 I-10 J0\n" // a full helix turn
                "G4 P0.5\n"
                "G64 G1 X100 Y60\n"
                "G1 X120 Y60\n"
                "G1 X120 Y80\n"
                "M5\n"
                "M9\n"
                "G61 G1 X20 Y20 Z0\n"
                "M30\n");
    m_machine.RunProgram();
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedOk);
    EXPECT_EQ(m_module.GetCounts(), Counts(20, 20, 0));
    EXPECT_EQ(m_module.GetLevel(), 0);
    EXPECT_EQ(m_module.GetUnderruns(), 0);
    EXPECT_EQ(m_module.GetOverflows(), 0);
    // The spindle and coolant went on and off with the module.
    EXPECT_FALSE(m_state.GetModeBit(MsbSpindleCw));
    EXPECT_FALSE(m_state.GetModeBit(MsbFloodCoolant));
    const AxisVector p = m_machine.GetActualPosition();
    EXPECT_NEAR(p[0], 20, 1e-9);
    EXPECT_NEAR(p[1], 20, 1e-9);
    // The helix passes the far side of its circle on the way down.
    bool farSide = false;
    // The end point cannot show whether the turn was made, so a position near X70 Y50 is looked
    // for. The last line, from X120 Y80 Z-25 to X20 Y20 Z0, crosses the same spot halfway, but at
    // Z-12.5; the Z window from -20 to -25 keeps it out.
    for (const auto& s : m_module.GetSent())
        farSide = farSide || (s.counts[0] < 70000 + 10 && std::abs(s.counts[1] - 50000) < 500 && s.counts[2] < -20000 &&
                              s.counts[2] > -25000);
    EXPECT_TRUE(farSide);
}

TEST_F(RealMachineParserTest, StopBreaksTheProgramOffAtItsLine)
{
    Gate gate;
    // The thread has been running since SetUp and may have slept already, so the hook counts from
    // here.
    const int first = m_clock.sleeps.load();
    // Holds the machine at the eighth sleep, when X has left 0 but is still short of 100. The stop
    // then falls inside the first move however fast the test thread is.
    m_clock.hook = [&](int sleep) {
        if (sleep == first + 8)
            gate.Hold();
    };
    LoadProgram("%\nG90 G1 X100 F1200\nG1 Y100\nM30\n");
    m_machine.RunProgram();
    StopWhileHeld(m_machine, gate);
    Settle();
    // The hook refers to gate and first, which end with this test body, while the clock belongs to
    // the fixture and lives on.
    m_clock.hook = nullptr;
    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::UserBreak));
    EXPECT_EQ(m_runner.GetErrorLine(), 3) << "the first line runs while the interpreter reads the second";
    EXPECT_FALSE(m_machine.GetState() & BackEnd::StateEndedOk);
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedError);
    EXPECT_EQ(m_module.GetLevel(), 0);
    const auto counts = m_module.GetCounts();
    EXPECT_GT(counts[0], 0);
    EXPECT_LT(counts[0], 100000);
    EXPECT_EQ(counts[1], 0);
    // After the break the reported position must be where the module really stands, not the target
    // of the line broken off.
    EXPECT_NEAR(m_machine.GetActualPosition()[0] * CountsPerMm, counts[0], 1e-6);
}

TEST_F(RealMachineParserTest, MainProgramRunsAfterAnMdiError)
{
    // X500 lies beyond the travel of 0 to 200, so the line is refused. The next two runs must
    // start without that error and end with code 0.
    m_machine.RunMdi("G90 G1 X500 F600");
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::NumberOutOfRange));
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedError);
    m_machine.RunMdi("G90 G1 X30 Y40 F600");
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(m_module.GetCounts(), Counts(30, 40, 0));
    LoadProgram("%\nG90 G1 X10 Y5 F600\nM30\n");
    m_machine.RunProgram();
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(m_module.GetCounts(), Counts(10, 5, 0));
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedOk);
}

// G68/G51 change the transformation of the reporting state while the machine
// stands; the look-ahead must take it over for the moves that follow. At every
// M0 the module stands where the frame in force puts the programmed point, and
// the reported work position is read through that same frame.
TEST_F(RealMachineParserTest, RotationAndScalingReachTheMovesAndTheReportedPosition)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        // Row 0 is the offset G54 selects, although the state calls that transformation number 1.
        p.WorkOffset[0][0] = 50;
        p.WorkOffset[0][1] = 40;
    });
    struct Stop {
        const char* what;
        double machineX, machineY; // where the module stands
        double workX, workY;       // the reported work position
    };
    // Third row traced: (10, 5) doubled is (20, 10), turned by 90 degrees (-10, 20), and with the
    // offset (50, 40) the machine stands at (40, 60). G69 then moves nothing, but the same point
    // read without the rotation is (-10, 20) / 2 = (-5, 10). In the last row, 20 + (10 - 20) × 0.5
    // = 15 puts X at 65.
    const Stop stops[] = {
        {"plain work offset", 60, 40, 10, 0},
        {"rotated by 90 degrees", 50, 60, 20, 0},
        {"rotated and scaled by 2", 40, 60, 10, 5},
        {"rotation cancelled, the machine stays", 40, 60, -5, 10},
        {"scaled only", 70, 50, 10, 5},
        {"scaled by 0.5 about (20, 0)", 65, 40, 10, 0},
    };
    // G54 chosen in the program, or before it at the global level (the run
    // then switches into its own copy of it).
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "G54 selected before the run" : "G54 selected by the program");
        if (before) {
            m_machine.RunMdi("G54");
            Settle();
            ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
            ASSERT_EQ(m_state.GetCurrTransNum(), 1);
        }
        LoadProgram(std::string("%\n") + (before ? "" : "G54\n") +
                    "G90 G61 G1 X10 Y0 F1200\n"
                    "M0\n"
                    "G68 X0 Y0 R90\n"
                    "G1 X20 Y0\n"
                    "M0\n"
                    "G51 X0 Y0 Z0 P2\n"
                    "G1 X10 Y5\n"
                    "M0\n"
                    "G69\n"
                    "M0\n"
                    "G1 X10 Y5\n"
                    "M0\n"
                    "G50\n"
                    "G51 X20 Y0 Z0 P0.5\n"
                    "G1 X10 Y0\n"
                    "M0\n"
                    "G50\n"
                    "G1 X0 Y0\n"
                    "M30\n");
        m_machine.RunProgram();
        // Each M0 has a line of its own: the next pause may begin before Resume returns.
        int pausedAt = -1;
        for (const Stop& stop : stops) {
            SCOPED_TRACE(stop.what);
            while (!(m_machine.GetState() & BackEnd::StatePaused) || m_machine.GetLine() == pausedAt) {
                // Ends the test when the program finishes or fails before this pause; the loop
                // would otherwise spin forever.
                ASSERT_FALSE(m_machine.GetState() & (BackEnd::StateEndedOk | BackEnd::StateEndedError))
                    << m_runner.GetMessageText();
                std::this_thread::yield();
            }
            // Taken before Resume, so the next pass can tell a pause not yet left from a new one.
            pausedAt = m_machine.GetLine();
            EXPECT_EQ(m_module.GetCounts(), Counts(stop.machineX, stop.machineY, 0));
            const AxisVector work = m_state.GetCurrPos();
            EXPECT_NEAR(work[0], stop.workX, 1e-6);
            EXPECT_NEAR(work[1], stop.workY, 1e-6);
            m_machine.Resume();
        }
        Settle();
        EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        EXPECT_EQ(m_module.GetCounts(), Counts(50, 40, 0));
        EXPECT_EQ(m_module.GetUnderruns(), 0);
    }
}

} // namespace
