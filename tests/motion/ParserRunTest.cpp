// The simulated machine driven by the real interpreter through the runner.
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"
#include "motion/SignalStates.h"
#include "motion/Simulation.h"

#include "app/AppContext.h"

#include "../support/TempFolder.h"
#include "SimTestSupport.h"
#include "foundation/MacroFolders.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/BackEndAccess.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/OperatorPrompt.h"
#include "interpreter/PromptExchange.h"
#include "mainwindow/StartParameters.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

AxisVector Vec(double x, double y, double z)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

class TestSim : public Simulation {
public:
    using Simulation::Simulation;
    bool CommandWaiting() { return HasCommand(); }
};

// Three axes X, Y, Z at 100 mm/s, travel 0..200 (Z -100..0).
class ParserRunTest : public ::testing::Test {
protected:
    TempFolder m_noMacros;
    void SetUp() override
    {
        ErrorTable::Register();
        // No macro of the machine's own parameter folder runs: each case starts
        // with an empty macro folder and fills it itself.
        ASSERT_TRUE(m_noMacros.Create("parserrun_macros"));
        Utils::SetMacroFolder(m_noMacros.Path());
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        m_context.Settings().EditAxisParameters([](AxisParameters& p) {
            for (int c = 0; c < 9; ++c) {
                AxisParams& a = p.Axis[c];
                a.Resolution = 1000;
                a.MaxVelocity = c < 3 ? 100 : 0;
                a.WorkAcceler = 1e6;
                a.MinPosition = c == 2 ? -100 : 0;
                a.MaxPosition = c == 2 ? 0 : 200;
            }
            p.PosTolerance = 0.0005;
        });
        m_sim.SetMachineState(&m_state);
        m_sim.SetMessageQueue(&m_messages);
        ASSERT_TRUE(m_sim.StartThread());
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!m_programFile.empty())
            fs::remove(m_programFile, ec);
    }

    void Settle()
    {
        while (m_sim.IsBusy())
            std::this_thread::yield();
        m_sim.Resume();
    }

    void LoadProgram(const std::string& text)
    {
        m_programFile = fs::temp_directory_path() / ("parser-run-" + std::to_string(::getpid()) + ".nc");
        std::ofstream(m_programFile) << text;
        m_parser.LoadMainFile(m_programFile.string());
        m_parser.Bind(&m_sim, &m_state, &m_messages);
        m_parser.SetProgressHook(&m_sim);
    }

    // M6 runs its macro; tool 1 is in the table.
    void AutomaticChangeToTool1()
    {
        m_context.Settings().EditGeneralSettings([](GeneralSettings& s) {
            s.ToolChangeMode = 1;
            s.ToolChangeInt = false;
        });
        ToolRecord tool;
        tool.numT = tool.numP = 1;
        tool.type = 1;
        m_context.Tools().AddTool(tool);
    }

    AxisVector Position()
    {
        AxisVector p;
        m_sim.GetActualPosition(p);
        return p;
    }

    // What the GUI would show, as text, in the order drained.
    std::vector<std::string> Drained()
    {
        std::vector<std::string> seen;
        m_messages.Drain([&](UiMessage& m) {
            std::ostringstream s;
            if (const auto* line = std::get_if<LineChanged>(&m))
                s << "line " << line->line;
            else if (const auto* tool = std::get_if<ToolOffsetChanged>(&m))
                s << "tool " << tool->tool << " (" << tool->vector.x << "," << tool->vector.y << "," << tool->vector.z
                  << ")";
            else
                s << "other";
            seen.push_back(s.str());
        });
        return seen;
    }

    // Settings, tools and the queue up to the GUI of this case alone.
    AppContext m_context;
    SteppingClock m_clock;
    UiMessageQueue& m_messages = m_context.UiMessages();
    MachineState m_state{"ParserRunTest"};
    GCodeParser m_parser;
    ParserProgramRunner m_runner{&m_parser, &m_messages};
    TestSim m_sim{&m_runner, m_clock};
    fs::path m_programFile;
};

TEST_F(ParserRunTest, MdiLineMovesTheMachine)
{
    m_sim.RunMdi("G90 G1 X30 Y40 F600");
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    const AxisVector p = Position();
    EXPECT_NEAR(p[0], 30, 1e-9);
    EXPECT_NEAR(p[1], 40, 1e-9);
    // 50 mm at 10 mm/s.
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, 5.0, Simulation::TickSeconds);
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedOk);
}

TEST_F(ParserRunTest, ProgramErrorIsReportedWithItsLine)
{
    LoadProgram("%\nG90 G1 X10 F600\nG1 X500\nG1 X20\nM30\n");
    m_sim.RunProgram();
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), -1008);
    EXPECT_EQ(m_runner.GetErrorLine(), 3);
    EXPECT_NE(m_runner.GetMessageText().find("line 3"), std::string::npos) << m_runner.GetMessageText();
    EXPECT_NEAR(Position()[0], 10, 1e-9);
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedError);
}

TEST_F(ParserRunTest, StopBreaksTheProgramThroughTheInterpreter)
{
    Gate gate;
    m_clock.hook = [&](int sleep) {
        if (sleep == 20)
            gate.Hold();
    };
    LoadProgram("%\nG90 G1 X100 F600\nG1 Y100\nM30\n");
    m_sim.RunProgram();
    StopWhileHeld(m_sim, gate);
    Settle();
    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::UserBreak));
    EXPECT_EQ(m_runner.GetErrorLine(), 2);
    EXPECT_EQ(m_sim.GetTicks(), 20);
    EXPECT_LT(Position()[0], 3.0);
    EXPECT_EQ(Position()[1], 0.0);
    EXPECT_FALSE(m_sim.GetState() & BackEnd::StateEndedOk);
}

TEST_F(ParserRunTest, InterpreterReachesTheSimulationThroughItsInterfaces)
{
    // The interpreter finds these by a cross-cast of its chain head.
    FrontEnd* head = &m_sim;
    auto* access = dynamic_cast<BackEndAccess*>(head);
    const auto* actual = dynamic_cast<const ActualPositionSource*>(head);
    ASSERT_NE(access, nullptr);
    ASSERT_NE(actual, nullptr);
    m_sim.SetSpindleOverride(70);
    EXPECT_EQ(access->GetSpindleOverride(), 70.0);
    m_sim.SetPosition(Vec(12, 34, -5));
    const AxisVector p = actual->GetActualPosition();
    EXPECT_EQ(p[0], 12.0);
    EXPECT_EQ(p[1], 34.0);
    EXPECT_EQ(p[2], -5.0);
    EXPECT_EQ(access->GetState(), m_sim.GetState());
    access->SetHomedMask(5);
    EXPECT_EQ(m_sim.GetHomedMask(), 5);
}

// A homing macro references X on the simulated machine; the interpreter reports
// the homed axes of the macro's #0 and goes on from the referenced position.
TEST_F(ParserRunTest, HomingMacroSetsTheHomedMaskAndTheProgramGoesOnFromHome)
{
    const fs::path macros = fs::temp_directory_path() / ("parser-run-home-" + std::to_string(::getpid()));
    fs::create_directories(macros);
    std::ofstream(macros / "G74.txt") << "Simulation\nG74 X0\n#0=1\n";
    Utils::SetMacroFolder(macros.string());
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.HomingOrder = 6;
        p.Axis[0].HomeSwitchMode = 2; // X references at its maximum, 200
    });

    LoadProgram("%\nG90 G1 X30 Y40 F6000\nG74 X0\nG91 G1 X-10 F6000\nM30\n");
    m_sim.RunProgram();
    Settle();

    std::error_code ec;
    fs::remove_all(macros, ec);

    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(m_sim.GetHomedMask(), 1);
    const AxisVector p = Position();
    EXPECT_NEAR(p[0], 190, 1e-9);
    EXPECT_NEAR(p[1], 40, 1e-9);
}

// A stop while a macro moves the machine (the program's start macro, a tool
// change, the program's end macro) or while the program holds stops back with
// M53 P0 ends that move at once; the macro does not go on, no program line
// after it moves the machine, and the stop macro runs as after any stop.
TEST_F(ParserRunTest, StopDuringAMacroThatMovesEndsItsMoveAndTheRun)
{
    const struct {
        const char* name;
        const char* macro; // null: the program moves itself
        const char* program;
    } cases[] = {
        {"start", "PrgStart.txt", "%\nG90 G1 Y100 F600\nM30\n"},
        {"tool change", "M6.txt", "%\nT1 M6\nG90 G1 Y100 F600\nM30\n"},
        {"end", "PrgEnd.txt", "%\nM30\n"},
        {"M53 P0 in the program", nullptr, "%\nM53 P0\nG90 G1 X10 F600\nG1 Y100\nM30\n"},
    };
    AutomaticChangeToTool1();
    const fs::path macros = fs::temp_directory_path() / ("parser-run-start-" + std::to_string(::getpid()));
    Utils::SetMacroFolder(macros.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(macros, ec);
        fs::create_directories(macros);
        if (c.macro != nullptr)
            std::ofstream(macros / c.macro) << "%\nM99\nSimulation\nG90 G1 X10 F600\n";
        // The stop's own handling, which the tests tell by where it leaves Z.
        std::ofstream(macros / "PrgStop.txt") << "%\nM99\nSimulation\nG91 G0 Z-0.5\n";
        m_sim.SetPosition(Vec(0, 0, 0));
        m_state.SetCurrPos(Vec(0, 0, 0));
        const int ticksBefore = m_sim.GetTicks();

        Gate gate;
        const int sleepsBefore = m_clock.sleeps.load();
        m_clock.hook = [&](int sleep) {
            if (sleep == sleepsBefore + 20)
                gate.Hold();
        };
        m_parser.SetProgressHook(nullptr); // the last case's stop stays until the next run
        LoadProgram(c.program);
        m_sim.RunProgram();
        StopWhileHeld(m_sim, gate);
        Settle();
        m_clock.hook = nullptr;

        EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::UserBreak)) << m_runner.GetMessageText();
        // The 10 mm at 10 mm/s ended at the tick the stop came in; the
        // program line after it never started.
        EXPECT_LT(m_sim.GetTicks() - ticksBefore, 25);
        EXPECT_LT(Position()[0], 3.0);
        EXPECT_EQ(Position()[1], 0.0);
        EXPECT_NEAR(Position()[2], -0.5, 1e-9) << "the stop macro did not run";
        EXPECT_FALSE(m_sim.GetState() & (BackEnd::StateDeferredBreak | BackEnd::StateEndedOk | BackEnd::StateBusy));
    }
    std::error_code ec;
    fs::remove_all(macros, ec);
}

// An automatic tool change that a stop or an error ends midway leaves the
// changer between two states: its state is no longer known (#940 0), so the
// next automatic change asks the operator first. One that ends keeps it.
TEST_F(ParserRunTest, AToolChangeEndedMidwayLeavesTheChangerStateUnknown)
{
    const struct {
        const char* name;
        const char* macro;
        bool stop;
        int error;
        double known;
    } cases[] = {
        {"stop", "%\nM99\nSimulation\nG90 G1 X10 F600\n", true, CodeNumber(ErrorCode::UserBreak), 0.0},
        {"error", "%\nM99\nSimulation\nG90 G1 X1 F600\nM999\n", false, CodeNumber(ErrorCode::MainProgram), 0.0},
        {"ends", "%\nM99\nSimulation\nG90 G1 X1 F600\n", false, 0, 1.0},
    };
    AutomaticChangeToTool1();
    const fs::path macros = m_noMacros.Path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(macros / "M6.txt") << c.macro;
        m_sim.SetPosition(Vec(0, 0, 0));
        m_state.SetCurrPos(Vec(0, 0, 0));
        m_state.SetVar(SysVar::ToolChangerKnown, 1.0);
        Gate gate;
        const int sleepsBefore = m_clock.sleeps.load();
        if (c.stop)
            m_clock.hook = [&](int sleep) {
                if (sleep == sleepsBefore + 20)
                    gate.Hold();
            };
        m_parser.SetProgressHook(nullptr);
        LoadProgram("%\nT1 M6\nM30\n");
        m_sim.RunProgram();
        if (c.stop)
            StopWhileHeld(m_sim, gate);
        Settle();
        m_clock.hook = nullptr;

        EXPECT_EQ(m_runner.GetErrorCode(), c.error) << m_runner.GetMessageText();
        EXPECT_EQ(m_state.GetVar(SysVar::ToolChangerKnown), c.known);
    }
}

// The stop macro is the stop's own safe end: a second stop while it moves
// does not cut it short, and the run ends with the first stop.
TEST_F(ParserRunTest, AStopWhileTheStopMacroMovesLetsItEnd)
{
    const fs::path macros = m_noMacros.Path();
    std::ofstream(macros / "PrgStop.txt") << "%\nM99\nSimulation\nG91 G1 Y10 F600\n";
    m_sim.SetPosition(Vec(0, 0, 0));
    m_state.SetCurrPos(Vec(0, 0, 0));
    Gate first, second;
    const int sleepsBefore = m_clock.sleeps.load();
    // The second stop comes 40 ticks into the stop macro's 100.
    m_clock.hook = [&](int sleep) {
        if (sleep == sleepsBefore + 20)
            first.Hold();
        else if (sleep == sleepsBefore + 60)
            second.Hold();
    };
    LoadProgram("%\nG90 G1 X10 F600\nM30\n");
    m_sim.RunProgram();
    StopWhileHeld(m_sim, first);
    StopWhileHeld(m_sim, second);
    Settle();
    m_clock.hook = nullptr;

    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::UserBreak)) << m_runner.GetMessageText();
    EXPECT_LT(Position()[0], 3.0);
    EXPECT_NEAR(Position()[1], 10.0, 1e-9) << "the stop macro was cut short";
}

// The worker runs the program and posts; this thread drains while it runs.
// Tool changes and line changes arrive in the order they happened, and the
// interpreter touches nothing of the GUI on its way.
TEST_F(ParserRunTest, LineAndToolChangesReachTheGuiThroughTheQueueInOrder)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& s) { s.ToolChangeMode = 2; }); // no tool-change macro
    for (const auto& [number, orient] : {std::pair{2, 1}, std::pair{3, 3}}) {
        ToolRecord rec;
        rec.numT = rec.numP = number;
        rec.toolOrient = orient;
        m_context.Tools().AddTool(rec);
    }

    m_state.SetVar(920, 0.0); // no tool in the spindle
    m_state.SetVar(921, 0.0);
    LoadProgram("%\nG90 G1 X10 F6000\nT2 M6\nG1 X20\nG1 X30\nT3 M6\nG1 X40\nM30\n");
    m_sim.RunProgram();
    std::vector<std::string> seen;
    while (m_sim.IsBusy()) {
        const std::vector<std::string> more = Drained();
        seen.insert(seen.end(), more.begin(), more.end());
    }
    const std::vector<std::string> rest = Drained();
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    // The run re-selects the tool in the spindle as it starts, so the view
    // hears of it first; the start and end macros are not there and run nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"tool 0 (0,0,1)", "line 2", "line 3", "tool 2 (1,0,0)", "line 4",
                                              "line 5", "line 6", "tool 3 (0,1,0)", "line 7", "line 8"}));

    // An MDI line runs on a parser of its own, bound to the same queue: its
    // binding re-selects the machine's tool 3 first. A jog leaves the line.
    m_sim.RunMdi("T2 M6");
    Settle();
    m_sim.Jog({.axis = 0, .positive = true, .step = 1.0, .feed = 600.0});
    Settle();
    EXPECT_EQ(Drained(), (std::vector<std::string>{"tool 3 (0,1,0)", "line 1", "tool 2 (1,0,0)", "line 0"}));
}

// The macro file a shipped parameter set carries, as its import writes it.
std::string MacroOfSet(const std::string& set, const std::string& name)
{
    std::ifstream in(std::string(DZ_SHIPPED_SETS) + "/" + set);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line != "Filename=" + name)
            continue;
        std::getline(in, line);
        const int count = std::stoi(line.substr(line.find('=') + 1));
        for (int i = 0; i < count && std::getline(in, line); ++i)
            text += line + "\n";
        break;
    }
    return text;
}

// A touch plate whose top lies at a machine Z: probe input 4 closes once the
// tool is down on it.
class TouchPlate : public SignalStates {
public:
    TouchPlate(const Simulation& sim, double top) : m_sim(sim), m_top(top) {}
    const bool* GetInput(int signal) const override
    {
        if (signal != ProbeInput)
            return nullptr;
        AxisVector p;
        m_sim.GetActualPosition(p);
        m_closed = p[2] <= m_top;
        return &m_closed;
    }
    bool* GetOutput(int) override { return nullptr; }
    static constexpr int ProbeInput = 4;

private:
    const Simulation& m_sim;
    double m_top;
    mutable bool m_closed = false;
};

// Each shipped set's probing macro (User02), called as the Macros menu calls
// it, finds the plate on the simulated machine and sets Z0 of G54 on the work
// under it; with no touch, or the input closed before the move, G54 stays.
TEST_F(ParserRunTest, TheShippedProbingMacroSetsZZeroOfG54OnTheWork)
{
    const fs::path macros = fs::temp_directory_path() / ("parser-run-probe-" + std::to_string(::getpid()));
    fs::create_directories(macros);
    Utils::SetMacroFolder(macros.string());
    PromptExchange exchange;
    m_parser.SetPromptExchange(&exchange);
    // The inputs and position the program's conditions read, as the window binds them.
    const ActiveBackEndSignals inputs(&m_sim);
    const ActiveBackEndPosition position(&m_sim);
    m_parser.Bind(&inputs, &position);
    constexpr double G54Z = -30.0, StartZ = -10.0, Plate = 10.0, Lift = 5.0, Step = 100.0 / 60.0 * 0.01;
    const struct {
        const char* set;
        double plateTop; // machine Z
        double offsetZ;  // G54 Z afterwards
        double endZ;     // machine Z afterwards
        OperatorPrompt::Choice answer = OperatorPrompt::Choice::Ok;
        int error = 0;
    } rows[] = {
        {"Mill/Mill 3-axis.ini", -42.5, -42.5 - Plate, -42.5 + Lift},
        {"Mill/Mill 4-axis with rotary A.ini", -20.0, -20.0 - Plate, -20.0 + Lift},
        {"Plasma/Plasma cutter with torch height control.ini", -33.0, -33.0 - Plate, -33.0 + Lift},
        // Nothing under the tool within the 40 mm: the move ends at its end.
        {"Mill/Mill 3-axis.ini", -80.0, G54Z, StartZ - 40.0},
        // The input already closed: nothing moves.
        {"Mill/Mill 3-axis.ini", 0.0, G54Z, StartZ},
        // Cancel at the prompt stops before anything moves.
        {"Mill/Mill 3-axis.ini", -42.5, G54Z, StartZ, OperatorPrompt::Choice::Cancel, CodeNumber(ErrorCode::UserBreak)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.set) + " plate at " + std::to_string(r.plateTop));
        const std::string macro = MacroOfSet(r.set, "User02.txt");
        ASSERT_NE(macro.find("UNTIL #I4=1"), std::string::npos) << macro;
        std::ofstream(macros / "User02.txt") << macro;
        m_context.Settings().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = Vec(0, 0, G54Z); });
        m_sim.SetSignals(nullptr);
        m_sim.RunMdi("G90 G54 G0 X50 Y50 Z20");
        Settle();
        ASSERT_NEAR(Position()[2], StartZ, 1e-9);

        TouchPlate plate(m_sim, r.plateTop);
        m_sim.SetSignals(&plate);
        m_sim.RunMdi("CALL \"User02.txt\"");
        // The operator is asked first, the machine waiting.
        while (!exchange.Pending())
            std::this_thread::yield();
        EXPECT_NE(exchange.Pending()->GetText().find("touch plate"), std::string::npos);
        exchange.Answer(OperatorPrompt::Reply{r.answer, {}});
        m_sim.Resume();
        while (m_sim.IsBusy() || (m_sim.GetState() & (BackEnd::StateEndedOk | BackEnd::StateEndedError)) == 0)
            std::this_thread::yield();
        m_sim.SetSignals(nullptr);
        EXPECT_EQ(m_runner.GetErrorCode(), r.error) << m_runner.GetMessageText();
        // The touch is seen within one tick of the probing feed.
        EXPECT_NEAR(TheAxisParameters()->WorkOffset[0][2], r.offsetZ, Step);
        EXPECT_NEAR(Position()[2], r.endZ, Step);
        EXPECT_NEAR(Position()[0], 50.0, 1e-9);
    }
    std::error_code ec;
    fs::remove_all(macros, ec);
}

// The resume macro, as shipped and as each shipped set carries it, only ever
// lifts Z before the move across: with a safe Z level below where the tool
// stands it goes across at the tool's height, then down to where the line
// starts. Every position the machine passes through is checked.
TEST_F(ParserRunTest, TheShippedResumeMacroNeverGoesDownBeforeTheMoveAcross)
{
    const fs::path macros = fs::temp_directory_path() / ("parser-run-resume-" + std::to_string(::getpid()));
    fs::create_directories(macros);
    Utils::SetMacroFolder(macros.string());
    std::ifstream shippedFile(std::string(DZ_SHIPPED_MACROS) + "/PrgResume.txt");
    std::stringstream shipped;
    shipped << shippedFile.rdbuf();
    constexpr double ToolZ = -10.0, LineZ = -41.0, eps = 1e-6;
    const struct {
        std::string source;
        std::string macro;
    } sources[] = {{"data/macros", shipped.str()},
                   {"Mill 3-axis", MacroOfSet("Mill/Mill 3-axis.ini", "PrgResume.txt")},
                   {"Mill 4-axis", MacroOfSet("Mill/Mill 4-axis with rotary A.ini", "PrgResume.txt")},
                   {"Plasma", MacroOfSet("Plasma/Plasma cutter with torch height control.ini", "PrgResume.txt")}};
    const struct {
        double safeZ;
        double acrossZ; // where XY moves
    } rows[] = {{-30.0, ToolZ}, {ToolZ, ToolZ}, {-5.0, -5.0}};
    // Sampled at every tick of the machine's own thread; set while it is idle.
    std::mutex guard;
    std::vector<AxisVector> reached;
    m_clock.hook = [&](int) {
        const AxisVector p = Position();
        const std::lock_guard<std::mutex> lock(guard);
        reached.push_back(p);
    };
    for (const auto& source : sources)
        for (const auto& r : rows) {
            SCOPED_TRACE(source.source + " safe Z " + std::to_string(r.safeZ));
            ASSERT_NE(source.macro.find("G1 Z=#5"), std::string::npos) << source.macro;
            std::ofstream(macros / "PrgResume.txt") << source.macro;
            // The approach feed, as the start sets it.
            m_sim.RunMdi("G90 G0 X0 Y5 Z" + std::to_string(ToolZ) + " F3000");
            Settle();
            ASSERT_NEAR(Position()[2], ToolZ, eps);
            StartParameters::Input in = StartParameters::PlainStart(Vec(30, 0, LineZ), 0, r.safeZ, Position()[2]);
            StartParameters::Write(m_state, in);
            {
                const std::lock_guard<std::mutex> lock(guard);
                reached.clear();
            }
            m_sim.RunMdi("CALL \"PrgResume.txt\"");
            while (m_sim.IsBusy() || (m_sim.GetState() & (BackEnd::StateEndedOk | BackEnd::StateEndedError)) == 0)
                std::this_thread::yield();
            m_sim.Resume();
            const std::lock_guard<std::mutex> lock(guard);
            EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
            bool across = false;
            for (const AxisVector& p : reached) {
                const bool atStart = std::hypot(p[0], p[1] - 5) < eps;
                const bool atLine = std::hypot(p[0] - 30, p[1]) < eps;
                if (!atLine && p[2] < ToolZ - eps) {
                    ADD_FAILURE() << "down before the move across: X" << p[0] << " Y" << p[1] << " Z" << p[2];
                    break;
                }
                if (!atStart && !atLine) {
                    across = true;
                    if (std::abs(p[2] - r.acrossZ) > eps) {
                        ADD_FAILURE() << "across at Z" << p[2];
                        break;
                    }
                }
            }
            EXPECT_TRUE(across) << "no position seen on the way across";
            EXPECT_NEAR(Position()[0], 30, eps);
            EXPECT_NEAR(Position()[1], 0, eps);
            EXPECT_NEAR(Position()[2], LineZ, eps);
        }
    m_clock.hook = nullptr;
    std::error_code ec;
    fs::remove_all(macros, ec);
}

} // namespace
