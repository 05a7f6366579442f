// Settings applied while a program runs on the simulated machine: the run
// goes on with the settings it started with, never with part of a change.
#include "motion/ParserProgramRunner.h"
#include "motion/Simulation.h"

#include "SimTestSupport.h"
#include "app/AppContext.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;

// Two configurations an operator might switch between. Each changes a pair
// of axis parameters (park X and park Z) and the drum diameter of the
// general settings together.
struct Config {
    double parkX, parkZ;
    double degreesPerMm; // from the drum diameter
};
constexpr Config kConfigs[2] = {{10, -10, 1}, {20, -20, 2}};

// The drum turns the Y words into A. The run reads the drum diameter at its
// first and last Y word, park X at its start and park Z near its end, with
// moves between them.
constexpr const char* kProgram = "%\n"
                                 "G90 G1 Y10 F6000\n"
                                 "G28 X0\n"
                                 "G91 G1 Z-1 F600\n"
                                 "G1 Z-1\n"
                                 "G1 Z-1\n"
                                 "G28 Z0\n"
                                 "G1 Y10 F6000\n"
                                 "M30\n";

// Machine X, Y, Z, A with Y engraved on the drum axis A.
class SettingsSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrorTable::Register();
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        m_tableFile = fs::temp_directory_path() / ("settings-snapshot-" + std::to_string(::getpid()) + ".txt");
        ASSERT_TRUE(m_table.Create(m_tableFile.string()));
        Apply(kConfigs[0]);

        m_programFile = fs::temp_directory_path() / ("settings-snapshot-" + std::to_string(::getpid()) + ".nc");
        std::ofstream(m_programFile) << kProgram;
        m_parser.LoadMainFile(m_programFile.string());
        m_parser.Bind(&m_sim, &m_state);
        m_parser.SetProgressHook(&m_sim);
        m_sim.SetMachineState(&m_state);
        ASSERT_TRUE(m_sim.StartThread());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove(m_programFile, ec);
        fs::remove(m_tableFile, ec);
    }

    // As a settings dialog does: edit copies, apply them in one step.
    void Apply(const Config& c)
    {
        GeneralSettings general = *TheGeneralSettings();
        general.DefaultRotDia = 360.0 / (Pi * c.degreesPerMm);
        AxisParameters axes;
        axes.CopyValuesFrom(*TheAxisParameters());
        for (int ch = 0; ch < 4; ++ch) {
            AxisParams& a = axes.Axis[ch];
            a.Resolution = 1000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 1e6;
            a.MinPosition = ch == 2 ? -100 : ch == 3 ? -1000 : 0;
            a.MaxPosition = ch == 2 ? 0 : ch == 3 ? 1000 : 200;
        }
        axes.PosTolerance = 0.0005;
        axes.DrumEngraving = true;
        axes.DrumAxis = 0;
        axes.ParkPos = AxisVector();
        axes.ParkPos[0] = c.parkX;
        axes.ParkPos[2] = c.parkZ;
        EXPECT_TRUE(m_context.Settings().ApplySettings(general, axes, m_table));
    }

    // Runs the program to its end; the configuration its results belong to,
    // or -1 when they mix two.
    int RunAndIdentify()
    {
        m_sim.RunProgram();
        while (m_sim.IsBusy())
            std::this_thread::yield();
        EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        AxisVector p;
        m_sim.GetActualPosition(p);
        for (int k = 0; k < 2; ++k) {
            const Config& c = kConfigs[k];
            if (std::fabs(p[0] - c.parkX) < 1e-9 && std::fabs(p[2] - c.parkZ) < 1e-9 &&
                std::fabs(p[3] - 20 * c.degreesPerMm) < 1e-9)
                return k;
        }
        ADD_FAILURE() << "mixed settings: X " << p[0] << " Z " << p[2] << " A " << p[3];
        return -1;
    }

    AppContext m_context;
    SteppingClock m_clock;
    MachineState m_state{"SettingsSnapshotTest"};
    GCodeParser m_parser;
    ParserProgramRunner m_runner{&m_parser};
    Simulation m_sim{&m_runner, m_clock};
    ParaFile m_table;
    fs::path m_tableFile;
    fs::path m_programFile;
};

TEST_F(SettingsSnapshotTest, ChangeAppliedInTheMiddleOfARunWaitsForTheNextRun)
{
    Gate gate;
    std::atomic<bool> held{false};
    m_clock.hook = [&](int) {
        // Once, while Z goes down: after the first reads, before the last.
        AxisVector p;
        m_sim.GetActualPosition(p);
        if (p[2] < -0.5 && !held.exchange(true))
            gate.Hold();
    };
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        held = false;
        const int started = run % 2;
        Apply(kConfigs[started]);
        std::thread applier([&] {
            gate.AwaitHeld();
            Apply(kConfigs[1 - started]);
            gate.Release();
        });
        EXPECT_EQ(RunAndIdentify(), started);
        applier.join();
        EXPECT_TRUE(held.load());
    }
}

TEST_F(SettingsSnapshotTest, RunsSeeOneWholeConfigurationWhileAnotherThreadKeepsApplying)
{
    std::atomic<bool> done{false};
    std::atomic<int> applied{0};
    std::thread applier([&] {
        for (int k = 1; !done.load(); k = 1 - k) {
            Apply(kConfigs[k]);
            ++applied;
        }
    });
    // Runs go on until the other thread has applied a good number of times.
    int runs = 0, whole = 0;
    for (; runs < 20 || applied.load() < 20; ++runs) {
        SCOPED_TRACE(runs);
        whole += RunAndIdentify() >= 0;
    }
    done = true;
    applier.join();
    EXPECT_EQ(whole, runs);
}

} // namespace
