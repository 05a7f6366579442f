#pragma once
// The real-machine back-end on the module emulator (a motion controller and
// an I/O extension) across a veth pair between two network namespaces, with
// the module I/O as the machine's I/O: the fixture of the machine's network
// tests, and readers of the emulator's trace.

#include "EmulatedModules.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"
#include "realmachine/StreamingMachine.h"

#include "app/AppContext.h"
#include "driver/CorvaneModule.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"
#include "motion/SimTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace emulated {

// A field of one JSON line of the emulator's trace ("" when missing).
inline std::string Field(const std::string& line, const std::string& key)
{
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return std::string();
    size_t start = at + key.size() + 3;
    if (line[start] == '"')
        return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    if (line[start] == '[')
        return line.substr(start + 1, line.find(']', start) - start - 1);
    return line.substr(start, line.find_first_of(",}", start) - start);
}

inline int Nibbles(const std::string& hex, size_t at, size_t n)
{
    return static_cast<int>(std::stoul(hex.substr(at, n), nullptr, 16));
}

struct Point {
    double x, y;
};

// Distance of p from the segment a-b.
inline double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A position the controller reached, from the emulator's trace.
struct Target {
    long long tick = 0;
    long long timeUs = 0;
    int ref = 0;
    std::array<int32_t, 6> counts{};
    int queue = 0;
    int feedOverride = 0;
};

// The six axis counts of a trace line.
inline std::array<int32_t, 6> Counts(const std::string& line)
{
    std::array<int32_t, 6> counts{};
    std::istringstream in(Field(line, "counts"));
    char comma = 0;
    for (int32_t& c : counts)
        in >> c >> comma;
    return counts;
}

// An output, outputs or PWM record the controller took from its queue, and
// the counts the axes stood at then.
struct QueuedRecord {
    long long tick = 0;
    int ref = 0;
    int type = 0;
    std::string data;
    std::array<int32_t, 6> counts{};
};

// A record the emulator executed: its tick and data bytes in hexadecimal.
struct Executed {
    long long tick = 0;
    std::string data;
};

} // namespace emulated

class EmulatedMachine : public ::testing::Test {
protected:
    static constexpr double CountsPerMm = StreamingMachine::CountsPerMm;

    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ErrorTable::Register();
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "realmachine", WithRelay()));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start(EmulatorOptions()));
        ASSERT_EQ(m_map.CheckModulesOpen(), 2);
    }

    // Options the emulator starts with besides the defaults.
    virtual std::vector<std::string> EmulatorOptions() const { return {}; }
    // With the relay, the frames pass the fault relay (m_modules.relay).
    virtual bool WithRelay() const { return false; }
    // The machine's clock: by default one whose waits do not sleep.
    virtual Clock& MachineClock() { return m_clock; }

    void TearDown() override
    {
        m_parser.Bind(static_cast<const ConditionSignals*>(nullptr), nullptr);
        m_state.BindActualPosition(nullptr);
        m_conditionSignals.reset();
        m_positionSource.reset();
        if (m_connection)
            m_connection->Close();
        m_connection.reset();
        m_modules.Destroy(&m_map);
        std::error_code ec;
        if (!m_programFile.empty())
            std::filesystem::remove(m_programFile, ec);
    }

    // Opens the machine on the published mapping.
    void Open()
    {
        m_map.Publish();
        m_connection = std::make_unique<RealMachineConnection>(m_map, m_logic, *m_modules.driver, MachineClock(),
                                                               ModuleIo::Sources::FromSettingsStore());
        ASSERT_TRUE(m_connection->Open([this](MotionModule& module) {
            auto machine = std::make_unique<RealMachine>(&m_runner, module, MachineClock());
            machine->SetMachineState(&m_state);
            return machine;
        }));
        // Program conditions and position reads go to the machine, as in the application.
        m_conditionSignals = std::make_unique<ActiveBackEndSignals>(&Machine(), m_connection->NetReader());
        m_positionSource = std::make_unique<ActiveBackEndPosition>(&Machine());
        m_parser.Bind(m_conditionSignals.get(), m_positionSource.get());
        m_state.BindActualPosition(m_positionSource.get());
    }

    RealMachine& Machine() { return *m_connection->Machine(); }

    CorvaneModule& Controller()
    {
        auto* controller = dynamic_cast<CorvaneModule*>(m_map.ModuleAt(0));
        EXPECT_NE(controller, nullptr);
        return *controller;
    }

    // A signal on a pin of the motion controller; returns the pin's bit in
    // the controller's input or output word.
    int WireInput(int signal, int pin)
    {
        EXPECT_TRUE(m_map.AssignInputPin(signal, pin, false, "")) << "input " << signal;
        return Controller().InputBitOfPin(pin);
    }
    int WireOutput(int signal, int pin)
    {
        EXPECT_TRUE(m_map.AssignOutputPin(signal, pin, "")) << "output " << signal;
        return Controller().OutputBitOfPin(pin);
    }

    void Run(const std::string& program)
    {
        m_programFile =
            std::filesystem::temp_directory_path() / ("realmachine-net-" + std::to_string(getpid()) + ".nc");
        std::ofstream(m_programFile) << program;
        m_parser.LoadMainFile(m_programFile.string());
        m_parser.Bind(&Machine(), &m_state);
        m_parser.SetProgressHook(&Machine());
        Machine().RunProgram();
    }

    // The emulator works in real time: a run or move ends when it has
    // executed the path. Bounded, as the peer is a real process.
    void WaitForEnd(int timeoutSeconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        while (Machine().IsBusy() && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_FALSE(Machine().IsBusy()) << "still busy after " << timeoutSeconds << " s";
        Machine().SyncChain();
    }

    // Starts a 100 mm G61 move along X at 50 mm/s and returns once the
    // module has passed x (or the run ended). The module's time then stands
    // still until Release(), so what the test does next happens there
    // however late the test thread runs.
    void RunAlongXPast(double x)
    {
        Emulator("hold-at 0 " + std::to_string(std::lround(x * CountsPerMm)));
        Run("%\nG90 G61 G1 X100 F3000\nM30\n");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Machine().IsBusy() && m_modules.Stat("held") != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        EXPECT_EQ(m_modules.Stat("held"), 1) << "the module reached X " << x;
    }

    // The module's time goes on from now.
    void Release() { Emulator("release"); }

    // The end of a RunAlongXPast run that something stopped: its code, and
    // the counts where it halted between 5 and 90 mm.
    std::array<int32_t, 6> ExpectHaltedMidMove(ErrorCode code)
    {
        Release();
        WaitForEnd();
        EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(code)) << m_runner.GetMessageText();
        const std::array<int32_t, 6> counts = ModuleCounts();
        EXPECT_GE(counts[0], 5000);
        EXPECT_LT(counts[0], 90000) << "halted mid-move";
        return counts;
    }

    // Polls until pred holds, each poll after a round trip to the controller
    // (the inputs it reports are fresh); false after `polls` polls.
    bool PollUntil(const std::function<bool()>& pred, int polls)
    {
        for (int i = 0; i < polls; ++i) {
            if (pred())
                return true;
            Machine().PollIo();
            m_modules.Sync(m_connection->Io().PrimaryHandle());
        }
        return pred();
    }

    void Emulator(const std::string& command) { ASSERT_NO_FATAL_FAILURE(m_modules.Command(command)); }

    // Every line of the emulator's trace.
    std::vector<std::string> TraceLines()
    {
        Emulator("stats"); // flushes the trace
        std::vector<std::string> lines;
        std::ifstream in(m_modules.tracePath);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    // Every record of a type the emulator executed for a module.
    std::vector<emulated::Executed> Records(const MacAddress& module, int type)
    {
        std::vector<emulated::Executed> records;
        for (const std::string& line : TraceLines())
            if (emulated::Field(line, "module") == module.ToString() &&
                emulated::Field(line, "type") == std::to_string(type))
                records.push_back({std::stoll(emulated::Field(line, "tick")), emulated::Field(line, "data")});
        return records;
    }

    std::vector<std::string> Executed(const MacAddress& module, int type)
    {
        std::vector<std::string> data;
        for (const emulated::Executed& r : Records(module, type))
            data.push_back(r.data);
        return data;
    }

    // Every position the controller reached, in order.
    std::vector<emulated::Target> Targets()
    {
        std::vector<emulated::Target> targets;
        for (const std::string& line : TraceLines()) {
            if (emulated::Field(line, "event") != "target")
                continue;
            emulated::Target t;
            t.tick = std::stoll(emulated::Field(line, "tick"));
            t.timeUs = std::stoll(emulated::Field(line, "t_us"));
            t.ref = std::stoi(emulated::Field(line, "ref"));
            t.counts = emulated::Counts(line);
            t.queue = std::stoi(emulated::Field(line, "queue"));
            t.feedOverride = std::stoi(emulated::Field(line, "override"));
            targets.push_back(t);
        }
        return targets;
    }

    // Every record the controller took from its queue, in order.
    std::vector<emulated::QueuedRecord> QueuedRecords()
    {
        std::vector<emulated::QueuedRecord> records;
        for (const std::string& line : TraceLines()) {
            if (emulated::Field(line, "event") != "record" ||
                emulated::Field(line, "module") != m_modules.controllerMac.ToString())
                continue;
            emulated::QueuedRecord r;
            r.tick = std::stoll(emulated::Field(line, "tick"));
            r.ref = std::stoi(emulated::Field(line, "ref"));
            r.type = std::stoi(emulated::Field(line, "record"));
            r.data = emulated::Field(line, "data");
            r.counts = emulated::Counts(line);
            records.push_back(r);
        }
        return records;
    }

    // X and Y of every position the controller was sent, unwrapped from the
    // 16-bit words of the position records.
    std::vector<emulated::Point> ExecutedXY()
    {
        std::vector<emulated::Point> points;
        int32_t x = 0, y = 0;
        for (const std::string& d : Executed(m_modules.controllerMac, 2)) {
            if (d.size() < 12)
                continue;
            const auto word = [&](size_t i) {
                return static_cast<uint16_t>(emulated::Nibbles(d, 4 + 4 * i, 2) |
                                             (emulated::Nibbles(d, 6 + 4 * i, 2) << 8));
            };
            x += static_cast<int16_t>(static_cast<uint16_t>(word(0) - static_cast<uint16_t>(x)));
            y += static_cast<int16_t>(static_cast<uint16_t>(word(1) - static_cast<uint16_t>(y)));
            points.push_back({x / CountsPerMm, y / CountsPerMm});
        }
        return points;
    }

    // The controller's output word as the records it executed left it: all
    // 16 bits from an outputs record, one bit from an unbuffered or synced one.
    uint32_t ControllerOutputs()
    {
        uint32_t word = 0;
        for (const std::string& line : TraceLines()) {
            if (emulated::Field(line, "module") != m_modules.controllerMac.ToString())
                continue;
            const std::string type = emulated::Field(line, "type");
            const std::string d = emulated::Field(line, "data");
            if (type == "9" && d.size() >= 8)
                word = (word & ~0xFFFFu) |
                       static_cast<uint32_t>(emulated::Nibbles(d, 4, 2) | emulated::Nibbles(d, 6, 2) << 8);
            const size_t at = type == "24" ? 4 : 0;
            if ((type == "17" || type == "24") && d.size() >= at + 4) {
                const int bit = emulated::Nibbles(d, at, 2);
                word = emulated::Nibbles(d, at + 2, 2) != 0 ? word | 1u << bit : word & ~(1u << bit);
            }
        }
        return word;
    }

    std::array<int32_t, 6> ModuleCounts()
    {
        std::array<int32_t, 6> counts{};
        EXPECT_TRUE(m_modules.driver->GetPosition(m_connection->Io().PrimaryHandle(), counts.data(), 6, nullptr));
        return counts;
    }

    AppContext m_context;
    std::filesystem::path m_programFile;
    IoMapping m_map;
    EmulatedModules m_modules;
    LogicArray m_logic;
    SteppingClock m_clock;
    MachineState m_state{"Real"};
    GCodeParser m_parser;
    ParserProgramRunner m_runner{&m_parser};
    std::unique_ptr<RealMachineConnection> m_connection;
    std::unique_ptr<ActiveBackEndSignals> m_conditionSignals;
    std::unique_ptr<ActiveBackEndPosition> m_positionSource;
};
