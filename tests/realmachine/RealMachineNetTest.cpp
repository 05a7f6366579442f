// Programs run by the real-machine back-end on the module emulator (a motion
// controller and an I/O extension) across a veth pair between two network
// namespaces, with the module I/O as the machine's I/O.

#include "EmulatedModules.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"
#include "realmachine/StreamingMachine.h"

#include "app/AppContext.h"
#include "driver/CorvaneModule.h"
#include "driver/DoriVozevu.h"
#include "driver/IoExtModule.h"
#include "driver/KestInternal.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "motion/ParserProgramRunner.h"
#include "motion/SimTestSupport.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double CountsPerMm = StreamingMachine::CountsPerMm;

std::string Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return std::string();
    size_t start = at + key.size() + 3;
    if (line[start] == '"')
        return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find_first_of(",}", start) - start);
}

int Nibbles(const std::string& hex, size_t at, size_t n)
{
    return static_cast<int>(std::stoul(hex.substr(at, n), nullptr, 16));
}

struct Point {
    double x, y;
};

// Distance of p from the segment a-b.
double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class RealMachineNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ErrorTable::Register();
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "realmachine"));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start());
        ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    }

    void TearDown() override
    {
        if (m_connection)
            m_connection->Close();
        m_connection.reset();
        m_modules.Destroy(&m_map);
        std::error_code ec;
        if (!m_programFile.empty())
            fs::remove(m_programFile, ec);
    }

    // Opens the machine on the published mapping.
    void Open()
    {
        m_map.Publish();
        m_connection = std::make_unique<RealMachineConnection>(m_map, m_logic, *m_modules.driver, m_clock,
                                                               ModuleIo::Sources::FromSettingsStore());
        ASSERT_TRUE(m_connection->Open([this](MotionModule& module) {
            auto machine = std::make_unique<RealMachine>(&m_runner, module, m_clock);
            machine->SetMachineState(&m_state);
            return machine;
        }));
    }

    RealMachine& Machine() { return *m_connection->Machine(); }

    void Run(const std::string& program)
    {
        m_programFile = fs::temp_directory_path() / ("realmachine-net-" + std::to_string(getpid()) + ".nc");
        std::ofstream(m_programFile) << program;
        m_parser.LoadMainFile(m_programFile.string());
        m_parser.Bind(&Machine(), &m_state);
        m_parser.SetProgressHook(&Machine());
        Machine().RunProgram();
    }

    // The emulator works in real time: the run ends when it has executed the path.
    void WaitForEnd()
    {
        while (Machine().IsBusy())
            std::this_thread::yield();
        Machine().SyncChain();
    }

    void Emulator(const std::string& command) { ASSERT_NO_FATAL_FAILURE(m_modules.Command(command)); }

    // The data of every record of a type the emulator executed for a module.
    std::vector<std::string> Executed(const MacAddress& module, int type)
    {
        Emulator("stats"); // flushes the trace
        std::vector<std::string> data;
        std::ifstream in(m_modules.tracePath);
        std::string line;
        while (std::getline(in, line))
            if (Field(line, "module") == module.ToString() && Field(line, "type") == std::to_string(type))
                data.push_back(Field(line, "data"));
        return data;
    }

    // X and Y of every position the controller was sent, unwrapped from the
    // 16-bit words of the position records.
    std::vector<Point> ExecutedXY()
    {
        std::vector<Point> points;
        int32_t x = 0, y = 0;
        for (const std::string& d : Executed(m_modules.controllerMac, 2)) {
            if (d.size() < 12)
                continue;
            const auto word = [&](size_t i) {
                return static_cast<uint16_t>(Nibbles(d, 4 + 4 * i, 2) | (Nibbles(d, 6 + 4 * i, 2) << 8));
            };
            x += static_cast<int16_t>(static_cast<uint16_t>(word(0) - static_cast<uint16_t>(x)));
            y += static_cast<int16_t>(static_cast<uint16_t>(word(1) - static_cast<uint16_t>(y)));
            points.push_back({x / CountsPerMm, y / CountsPerMm});
        }
        return points;
    }

    std::array<int32_t, 6> ModuleCounts()
    {
        std::array<int32_t, 6> counts{};
        EXPECT_TRUE(m_modules.driver->GetPosition(m_connection->Io().PrimaryHandle(), counts.data(), 6, nullptr));
        return counts;
    }

    AppContext m_context;
    fs::path m_programFile;
    IoMapping m_map;
    EmulatedModules m_modules;
    LogicArray m_logic;
    SteppingClock m_clock;
    MachineState m_state{"Real"};
    GCodeParser m_parser;
    ParserProgramRunner m_runner{&m_parser};
    std::unique_ptr<RealMachineConnection> m_connection;
};

} // namespace

TEST_F(RealMachineNet, AProgramRunsToItsEndOnTheProgrammedPath)
{
    Open();
    Run("%\nG90 G61 G1 X20 F3000\nG1 Y20\nG1 X0\nG1 X5 Y5\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_TRUE(Machine().GetState() & BackEnd::StateEndedOk);
    const std::array<int32_t, 6> end = {5000, 5000, 0, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), end) << "the module ends on the programmed end";
    const std::vector<std::string> velocities = Executed(m_modules.controllerMac, 4);
    EXPECT_TRUE(std::any_of(velocities.begin(), velocities.end(), [](const std::string& v) { return v != "0000"; }))
        << "the module knew it was moving";
    EXPECT_EQ(m_modules.Stat("underruns"), 0) << "the queue never ran dry while moving";
    const AxisVector at = Machine().GetActualPosition();
    EXPECT_NEAR(at[0], 5.0, 1e-9);
    EXPECT_NEAR(at[1], 5.0, 1e-9);

    const std::vector<Point> path = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}};
    const std::vector<Point> sent = ExecutedXY();
    ASSERT_GT(sent.size(), 100u) << "about 0.25 mm a tick over 85 mm";
    double worst = 0.0;
    for (const Point& p : sent) {
        double d = 1e9;
        for (size_t i = 1; i < path.size(); ++i)
            d = std::min(d, SegmentDistance(p, path[i - 1], path[i]));
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1.0 / CountsPerMm) << "every target within a count of the G61 path";
    EXPECT_NEAR(sent.back().x, 5.0, 1e-9);
    EXPECT_NEAR(sent.back().y, 5.0, 1e-9);
}

TEST_F(RealMachineNet, ALimitSwitchHaltsTheRunAndItsTextNamesTheSwitch)
{
    ASSERT_TRUE(m_map.AssignInputPin(20, 22, false, "")); // limit- of X
    Open();
    auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
    ASSERT_NE(controller, nullptr);
    Run("%\nG90 G61 G1 X100 F3000\nM30\n");
    while (Machine().IsBusy() && Machine().GetActualPosition()[0] < 5.0)
        std::this_thread::yield();
    Emulator("input 0 " + std::to_string(controller->InputBitOfPin(22)) + " 1");
    WaitForEnd();

    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::EmergencyStop)) << m_runner.GetMessageText();
    const std::string text = "limit or home switch triggered: limit- axis X";
    EXPECT_EQ(m_runner.GetMessageText().substr(0, text.size()), text) << "followed by where the run was";
    const std::array<int32_t, 6> counts = ModuleCounts();
    EXPECT_GE(counts[0], 5000);
    EXPECT_LT(counts[0], 90000) << "halted mid-move";
    const int32_t halted = counts[0];
    Machine().PollIo();
    EXPECT_EQ(ModuleCounts()[0], halted) << "and it stays there";
    EXPECT_NEAR(Machine().GetActualPosition()[0], halted / CountsPerMm, 1e-9);
}

TEST_F(RealMachineNet, AnInputDrivesAnOutputThroughALogicLineWithinTwoPolls)
{
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(extension, nullptr);
    const int inPin = extension->NextFreeInputPin(0);
    const int outPin = extension->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignInputPin(150, 40 + inPin, false, "button"));
    ASSERT_TRUE(m_map.AssignOutputPin(160, 40 + outPin, "lamp"));
    m_logic.ReadFromText("AND,#O160,#I150\nAND,#N7,#I150");
    Open();
    Machine().PollIo();
    EXPECT_FALSE(m_connection->PublishedSignals().GetOutputState(160));
    const std::function<bool(int)> nets = m_connection->NetReader();
    EXPECT_FALSE(nets(7));

    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Emulator("input 1 " + std::to_string(extension->InputBitOfPin(inPin)) + (on ? " 1" : " 0"));
        ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle)); // the module has reported the input
        Machine().PollIo();
        Machine().PollIo();
        ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle));
        const std::vector<std::string> outputs = Executed(m_modules.extMac, 17);
        ASSERT_FALSE(outputs.empty());
        char expected[5];
        std::snprintf(expected, sizeof expected, "%02x%02x", extension->OutputBitOfPin(outPin), on ? 1 : 0);
        EXPECT_EQ(outputs.back(), expected);
        EXPECT_EQ(m_connection->PublishedSignals().GetOutputState(160), on);
        EXPECT_EQ(m_connection->PublishedSignals().GetInput(150), on);
        EXPECT_EQ(Machine().GetInput(150), on) << "what the machine's program conditions read";
        EXPECT_EQ(Machine().GetOutputState(160), on);
        EXPECT_EQ(nets(7), on) << "the net a program condition reads";
    }
}

TEST_F(RealMachineNet, MappingEditsWhileTheWorkerPollsTakeEffectOnTheNextPoll)
{
    auto* extension = dynamic_cast<IoExtModule*>(m_map.ModuleAt(1));
    ASSERT_NE(extension, nullptr);
    const int inPin = extension->NextFreeInputPin(0);
    const int outPin = extension->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignOutputPin(160, 40 + outPin, "lamp"));
    m_logic.ReadFromText("AND,#O160,#I150");
    Open();
    ASSERT_NO_FATAL_FAILURE(Emulator("input 1 " + std::to_string(extension->InputBitOfPin(inPin)) + " 1"));
    ASSERT_NO_FATAL_FAILURE(m_modules.Sync(extension->m_handle));

    // Idle polls on the worker while the GUI side edits and publishes; the
    // input ends unassigned, so the output stays off whatever poll saw what.
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        while (!stop.load())
            Machine().PollIo();
    });
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0)
            m_map.AssignInputPin(150, 40 + inPin, false, "button");
        else
            m_map.RemoveInput(150);
        m_map.Publish();
    }
    stop = true;
    poller.join();
    Machine().PollIo();
    Machine().PollIo();
    EXPECT_FALSE(m_connection->PublishedSignals().GetInput(150));
    EXPECT_FALSE(m_connection->PublishedSignals().GetOutputState(160)) << "the last mapping rules";

    ASSERT_TRUE(m_map.AssignInputPin(150, 40 + inPin, false, "button"));
    m_map.Publish();
    Machine().PollIo();
    Machine().PollIo();
    EXPECT_TRUE(m_connection->PublishedSignals().GetOutputState(160)) << "the new pin on the next polls";
}

TEST_F(RealMachineNet, AStopMidRunClearsTheModuleQueueAndReportsWhereItHalted)
{
    Open();
    Run("%\nG90 G61 G1 X100 F3000\nM30\n");
    while (Machine().IsBusy() && Machine().GetActualPosition()[0] < 5.0)
        std::this_thread::yield();
    Machine().Stop();
    WaitForEnd();

    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::UserBreak)) << m_runner.GetMessageText();
    const std::array<int32_t, 6> counts = ModuleCounts();
    EXPECT_GE(counts[0], 5000);
    EXPECT_LT(counts[0], 90000) << "halted mid-move";
    Machine().PollIo();
    EXPECT_EQ(Machine().GetBufferLevel(), 0) << "nothing left queued";
    EXPECT_EQ(ModuleCounts(), counts) << "and it stays there";
    EXPECT_NEAR(Machine().GetActualPosition()[0], counts[0] / CountsPerMm, 1e-9)
        << "the position shown is the module's";
}
