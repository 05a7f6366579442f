// The Modbus exchange end to end: the module I/O polls the Modbus model, the
// batches travel as module commands across a veth pair to the module
// emulator, which is the RTU master on a pseudo-terminal; a libmodbus server
// on its far end answers for slaves 1 and 7.

#include "EmulatedModules.h"
#include "FakeModuleIoHost.h"
#include "realmachine/ModuleIo.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"
#include "realmachine/StreamingMachine.h"

#include "app/AppContext.h"

#include "driver/ModuleKind.h"
#include "foundation/Clock.h"
#include "foundation/FakeClock.h"
#include "foundation/LogFilter.h"
#include "interpreter/MachineState.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "io/LogicArray.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusDriverLink.h"
#include "modbus/ModbusRegister.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Slave 1: holding registers 0..31; slave 7: 100..103.
constexpr int kDrive = 1;
constexpr int kPump = 7;
// Inputs and outputs on register bits.
constexpr int kReadyInput = 40;    // slave 1, register 5, bit 3
constexpr int kPositionInput = 41; // slave 1, registers 8 and 9 (32 bits), bit 20
constexpr int kMissingInput = 42;  // slave 7, register 300: not in the slave's table
constexpr int kLampOutput = 30;    // slave 1, register 6, bit 2
constexpr int kTargetOutput = 31;  // slave 1, registers 10 and 11 (32 bits), bit 17
// Bound for a change to cross link, emulator and line; it only ends a
// broken run, the polls stop once the change is seen.
constexpr int64_t kLineAllowanceMicros = 60'000'000;

// Server, emulator, the model with its registers and the mapping with
// signals on them; the exchange runs once something opens the module I/O.
class ModbusPeers : public ::testing::Test {
protected:
    void StartPeers()
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        LogFilter::SetMask(m_mask | 0x2000);
        LogFilter::SetLevel(7);
        m_previousSink = LogSink::Install(&m_log);
        m_sinkInstalled = true;

        ASSERT_TRUE(m_server.Start({DZ_MODBUS_SERVER, "--slave", "1:0:32", "--slave", "7:100:4"}));
        std::string line;
        ASSERT_TRUE(m_server.ReadLine(line, 60000)) << "the Modbus server did not start";
        ASSERT_EQ(line.rfind("tty ", 0), 0u) << line;
        const std::string tty = line.substr(4);

        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&m_map, "modbus"));
        // A breakout with the firmware that carries Modbus, its line on the
        // server's terminal. The server is a process in real time: the
        // module waits 300 ms for each answer, which a loaded but working
        // machine does not miss, and the controller waits for the module's
        // batch longer than a batch of silent answers takes.
        ASSERT_NO_FATAL_FAILURE(m_modules.Start(
            {"--name", "Lumark2 Acme", "--sw", "Sw V1.42", "--modbus-tty", tty, "--modbus-timeout-ms", "300"}));
        ASSERT_EQ(m_map.CheckModulesOpen(), MODULE_BREAKOUT_2);

        m_modbus.SetBaudrate(115200);
        m_modbus.SetTimeout(5000);
        ASSERT_TRUE(m_modbus.AddRegister(kDrive, "Drive", 5, "status", 200, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(kDrive, "Drive", 6, "control", 0, true, false));
        ASSERT_TRUE(m_modbus.AddRegister(kDrive, "Drive", 8, "position", 200, false, true));
        ASSERT_TRUE(m_modbus.AddRegister(kDrive, "Drive", 10, "target", 0, true, true));
        ASSERT_TRUE(m_modbus.AddRegister(kPump, "Pump", 300, "missing", 200, false, false));
        m_modbus.AttachTo(m_map);
        ASSERT_TRUE(m_map.AssignInput(kReadyInput, IoPin::ModbusBit(kDrive, 5, 3), false, "ready"));
        ASSERT_TRUE(m_map.AssignInput(kPositionInput, IoPin::ModbusBit(kDrive, 8, 20), false, "position"));
        ASSERT_TRUE(m_map.AssignInput(kMissingInput, IoPin::ModbusBit(kPump, 300, 0), false, "missing"));
        ASSERT_TRUE(m_map.AssignOutput(kLampOutput, IoPin::ModbusBit(kDrive, 6, 2), "lamp"));
        ASSERT_TRUE(m_map.AssignOutput(kTargetOutput, IoPin::ModbusBit(kDrive, 10, 17), "target"));
        m_map.Publish();
    }

    void StopPeers()
    {
        m_modules.Destroy(&m_map);
        m_server.Stop();
        if (m_sinkInstalled) {
            LogSink::Install(m_previousSink);
            LogFilter::SetMask(m_mask);
            LogFilter::SetLevel(m_level);
        }
    }

    // A command to the server, answered with "ok ...".
    std::string Server(const std::string& command)
    {
        std::string line;
        EXPECT_TRUE(m_server.WriteLine(command));
        EXPECT_TRUE(m_server.ReadLine(line, 30000)) << command;
        EXPECT_EQ(line.rfind("ok ", 0), 0u) << command << ": " << line;
        return line;
    }
    int ServerRegister(int slave, int reg)
    {
        const std::string line = Server("get " + std::to_string(slave) + " " + std::to_string(reg));
        return line.size() > 7 ? std::stoi(line.substr(7)) : -1;
    }

    // Runs poll() as the worker's poll, each paced by a round trip to the
    // module, until done() or the allowance has passed; the time it took.
    int64_t PollUntil(const std::function<void()>& poll, const std::function<bool()>& done)
    {
        Clock& wall = Clock::System();
        const int64_t start = wall.NowMicros();
        while (!done() && wall.NowMicros() - start < kLineAllowanceMicros) {
            poll();
            int32_t level[1];
            if (!m_modules.driver->GetParameter(m_map.FirstModule()->m_handle, 1, level, 1))
                break;
        }
        return done() ? wall.NowMicros() - start : -1;
    }

    ChildProcess m_server;
    EmulatedModules m_modules;
    IoMapping m_map;
    LogicArray m_logic;
    // Real time: a reply the module never sends times out as on a machine.
    Modbus m_modbus{Clock::System()};
    MemorySink m_log;
    LogSink* m_previousSink = nullptr;
    bool m_sinkInstalled = false;
    int m_mask = 0;
    int m_level = 0;
};

// The module I/O alone, polled from the test.
class ModbusNet : public ModbusPeers {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartPeers());
        if (IsSkipped())
            return;
        m_modbus.BindLink(&m_link);
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        auto axes = std::make_shared<AxisMapping>();
        axes->Assign(names);
        m_io = std::make_unique<ModuleIo>(m_map, m_logic, m_modules.driver.get(), m_host, m_clock,
                                          ModuleIo::Sources{[this] { return m_settings; }, [axes] { return axes; }});
        ASSERT_TRUE(m_io->InitInOut());
        ASSERT_TRUE(m_io->IsModbusOn()) << "devices and the firmware that carries them";
    }

    void TearDown() override
    {
        if (m_io) {
            std::atomic<bool> done{false};
            std::thread shutdown([&] {
                m_io->ShutdownInOut();
                done = true;
            });
            m_clock.RunUntil([&] { return done.load(); });
            shutdown.join();
            EXPECT_FALSE(m_io->IsModbusOn());
        }
        m_modbus.BindLink(nullptr);
        m_io.reset();
        StopPeers();
    }

    int64_t PollUntil(const std::function<bool()>& done)
    {
        return ModbusPeers::PollUntil([this] { m_io->DoPollIo(true); }, done);
    }
    bool Input(int signal) const { return m_io->GetInput(signal); }

    FakeModuleIoHost m_host;
    FakeClock m_clock;
    ModbusDriverLink m_link{m_map};
    std::shared_ptr<const GeneralSettings> m_settings = std::make_shared<GeneralSettings>();
    std::unique_ptr<ModuleIo> m_io;
};

} // namespace

TEST_F(ModbusNet, StartingTheExchangeTellsTheModuleTheDataRate)
{
    std::ifstream in(m_modules.tracePath);
    bool told = false;
    for (std::string line; std::getline(in, line);)
        told = told || (line.find("\"type\":22") != std::string::npos &&
                        line.find("\"data\":\"060000c20100\"") != std::string::npos);
    EXPECT_TRUE(told) << "parameter 6 = 115200";
}

TEST_F(ModbusNet, InputsFollowTheServerInBothWordSizes)
{
    ASSERT_FALSE(Input(kReadyInput));
    ASSERT_FALSE(Input(kPositionInput));
    Server("set 1 5 8");   // bit 3
    Server("set 1 8 16");  // high word bit 4: bit 20 of the pair
    Server("set 1 9 255"); // low word bits stay apart
    EXPECT_GE(PollUntil([&] { return Input(kReadyInput) && Input(kPositionInput); }), 0);
    const ModbusRegister* position = m_modbus.FindRegister(ModbusRegister::MakeKey(kDrive, 8, false));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetValue(), 0x1000FFu);

    Server("set 1 5 0");
    Server("set 1 8 0");
    EXPECT_GE(PollUntil([&] { return !Input(kReadyInput) && !Input(kPositionInput); }), 0);
    EXPECT_EQ(position->GetValue(), 255u);
}

TEST_F(ModbusNet, RangedInputsReadTheirRegisterScaledInBothWordSizes)
{
    constexpr int kLoad = 120;
    constexpr int kLevel = 121;
    ASSERT_TRUE(m_map.AssignInputRange(kLoad, IoPin::ModbusBit(kDrive, 5, 0), 0.0, 10.0, 0, 4000, "load"));
    ASSERT_TRUE(m_map.AssignInputRange(kLevel, IoPin::ModbusBit(kDrive, 8, 0), -10.0, 10.0, -4000, 4000, "level"));
    m_map.Publish();
    Server("set 1 5 2000");
    Server("set 1 8 65535"); // the pair holds -1000
    Server("set 1 9 64536");
    EXPECT_GE(PollUntil([&] { return m_io->GetAnalogInput(kLoad) == 5.0 && m_io->GetAnalogInput(kLevel) == -2.5; }), 0)
        << m_io->GetAnalogInput(kLoad) << " " << m_io->GetAnalogInput(kLevel);
    EXPECT_EQ(m_io->GetAnalogInput(kReadyInput), 0.0) << "a bit input has no value";
}

TEST_F(ModbusNet, WithoutDevicesTheExchangeStaysOff)
{
    m_io->EnableModbus(false);
    EXPECT_FALSE(m_io->IsModbusOn());
    m_modbus.Clear();
    m_io->EnableModbus(true);
    EXPECT_FALSE(m_io->IsModbusOn());
    std::ifstream in(m_modules.tracePath);
    int told = 0;
    for (std::string line; std::getline(in, line);)
        told += line.find("\"type\":22") != std::string::npos && line.find("\"data\":\"0600") != std::string::npos;
    EXPECT_EQ(told, 1) << "the data rate only at the start";
}

TEST_F(ModbusNet, OutputsAppearInTheServerInBothWordSizes)
{
    m_io->SetOutputUnbuffered(kLampOutput, true);
    m_io->SetOutputUnbuffered(kTargetOutput, true);
    EXPECT_GE(PollUntil([&] { return ServerRegister(kDrive, 6) == 4 && ServerRegister(kDrive, 10) == 2; }), 0);
    EXPECT_EQ(ServerRegister(kDrive, 11), 0) << "the high word goes to the lower register";

    m_io->SetOutputUnbuffered(kLampOutput, false);
    EXPECT_GE(PollUntil([&] { return ServerRegister(kDrive, 6) == 0; }), 0);
    EXPECT_EQ(ServerRegister(kDrive, 10), 2);
    EXPECT_FALSE(m_log.Contains("WriteFault"));
}

TEST_F(ModbusNet, AnUnmappedRegistersExceptionIsLoggedAndTheOthersGoOn)
{
    Server("set 1 5 8");
    EXPECT_GE(PollUntil([&] { return m_log.Contains("Handle Results ReadFault reg=300") && Input(kReadyInput); }), 0);
    EXPECT_FALSE(Input(kMissingInput));
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(kPump, 300, false))->GetValue(), 0u);
    EXPECT_FALSE(m_modbus.IsFaulted()) << "the line answers";
    EXPECT_FALSE(m_modbus.IsDeviceFaulted(kDrive));
}

TEST_F(ModbusNet, ASilentServerFaultsTheExchangeUntilItAnswersAgain)
{
    Server("set 1 5 8");
    ASSERT_GE(PollUntil([&] { return Input(kReadyInput); }), 0);
    Server("silent 1");
    Server("set 1 5 0");
    EXPECT_GE(PollUntil([&] { return m_modbus.IsFaulted(); }), 0);
    EXPECT_TRUE(m_log.Contains("MODBUS no device answered"));
    // The operator is told, and the last value read no longer passes for current.
    EXPECT_GE(PollUntil([&] { return m_log.Contains("Modbus device 1 (Drive) stopped answering"); }), 0);
    EXPECT_FALSE(Input(kReadyInput)) << "a silent device's input reads as off";

    Server("silent 0");
    EXPECT_GE(
        PollUntil([&] { return !m_modbus.IsFaulted() && m_log.Contains("Modbus device 1 (Drive) answers again"); }), 0);
    EXPECT_GE(PollUntil([&] { return !Input(kReadyInput); }), 0) << "the value changed while silent is read";
    Server("set 1 5 8");
    EXPECT_GE(PollUntil([&] { return Input(kReadyInput); }), 0);
}

namespace {

// The real machine's connection as the program opens it: the model is
// handed over, the machine's worker runs the exchange in its I/O poll.
class ModbusConnectionNet : public ModbusPeers {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartPeers());
        if (IsSkipped())
            return;
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        m_connection = std::make_unique<RealMachineConnection>(m_map, m_logic, *m_modules.driver, Clock::System(),
                                                               ModuleIo::Sources::FromSettingsStore(), &m_modbus);
        ASSERT_TRUE(m_connection->Open([this](MotionModule& module) {
            auto machine = std::make_unique<RealMachine>(nullptr, module, Clock::System());
            machine->SetMachineState(&m_state);
            return machine;
        }));
    }

    void TearDown() override
    {
        if (m_connection)
            m_connection->Close();
        m_connection.reset();
        StopPeers();
    }

    // The main window's timer asks the idle worker for its poll.
    int64_t PollUntil(const std::function<bool()>& done)
    {
        return ModbusPeers::PollUntil([this] { m_connection->Machine()->PollIo(); }, done);
    }
    bool Input(int signal) const { return m_connection->PublishedSignals().GetInput(signal); }

    AppContext m_context;
    MachineState m_state{"Real"};
    std::unique_ptr<RealMachineConnection> m_connection;
};

} // namespace

TEST_F(ModbusConnectionNet, TheWorkerExchangesOnceConnectedAndTheMenuSwitchStopsIt)
{
    ASSERT_TRUE(m_connection->Io().IsModbusOn());
    Server("set 1 5 8");
    EXPECT_GE(PollUntil([&] { return Input(kReadyInput); }), 0);

    // The switch the main window turns around the dialog, on the back-end.
    m_connection->Machine()->EnableModbus(false);
    EXPECT_FALSE(m_connection->Io().IsModbusOn());
    EXPECT_EQ(m_modbus.GetQueueSize(), 0) << "switching off empties the schedule";
    Server("set 1 5 0");
    // A batch already on the line may still finish; after that nothing goes out.
    auto polls = [this](int n) {
        int done = 0;
        PollUntil([&] { return ++done > n; });
    };
    auto requests = [this] { return std::stoll(Server("stats").substr(std::string("ok stats requests=").size())); };
    Clock& wall = Clock::System();
    long long before = requests();
    int64_t quietSince = wall.NowMicros();
    EXPECT_GE(PollUntil([&] {
                  const long long now = requests();
                  if (now != before)
                      quietSince = wall.NowMicros();
                  before = now;
                  return wall.NowMicros() - quietSince > 100'000;
              }),
              0);
    // An output set meanwhile waits to be set again.
    m_connection->Io().SetOutputUnbuffered(kLampOutput, true);
    polls(50);
    EXPECT_EQ(requests(), before) << "no traffic while off";
    EXPECT_TRUE(Input(kReadyInput));

    m_connection->Machine()->EnableModbus(true);
    EXPECT_TRUE(m_connection->Io().IsModbusOn());
    EXPECT_GE(PollUntil([&] { return !Input(kReadyInput); }), 0) << "the schedule is rebuilt";
    EXPECT_EQ(ServerRegister(kDrive, 6), 0);
    m_connection->Io().SetOutputUnbuffered(kLampOutput, true);
    EXPECT_GE(PollUntil([&] { return ServerRegister(kDrive, 6) == 4; }), 0) << "the same state goes out again";

    // Closing takes the module's link away from the model.
    m_connection->Close();
    m_connection.reset();
    for (int i = 0; i < 5; ++i)
        m_modbus.Poll();
    EXPECT_FALSE(m_modbus.IsAwaitingReply());
}
