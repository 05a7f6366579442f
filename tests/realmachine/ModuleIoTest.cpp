/*
 * Checks how ModuleIo maps signals to pins, nets and Modbus bits without a driver, so results are
 * read from module objects, the mapping and recording fakes. Tests that switch signals assign
 * them, publish the mapping and then build a ModuleIo on it. Inputs are set by writing the
 * controller's input word directly, in place of a poll. A second fixture adds an extension and
 * Modbus registers, so that one output can span several targets and the order of queueing, waiting
 * and direct sending can be checked.
 */
#include "realmachine/ModuleIo.h"

#include "FakeModuleIoHost.h"
#include "driver/CorvaneModule.h"
#include "driver/IoExtModule.h"
#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "io/ModbusRegisters.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "realmachine/OutputQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Module I/O without a driver: a controller in the list that is not open.
class ModuleIoTest : public ::testing::Test {
protected:
    // Done in the constructor so that a derived fixture can add its module afterwards and have it
    // numbered behind the controller. The map receives the shared pointer; m_controller is a plain
    // pointer to the same object.
    ModuleIoTest()
    {
        auto controller = std::make_shared<CorvaneModule>();
        const uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
        controller->m_mac.Set(mac);
        m_controller = controller.get();
        m_map.SetModule(controller);
        m_map.NumberPins();
    }

    // The lambdas read the fixture's members through this, so a ModuleIo built with them must not
    // outlive the fixture. The tests keep theirs as locals.
    ModuleIo::Sources Sources()
    {
        return {[this] { return m_settings; }, [this] { return m_axes; }};
    }

    IoMapping m_map;
    LogicArray m_logic;
    CorvaneModule* m_controller = nullptr;
    FakeModuleIoHost m_host;
    FakeClock m_clock;
    std::shared_ptr<const GeneralSettings> m_settings = std::make_shared<GeneralSettings>();
    std::shared_ptr<const AxisMapping> m_axes = std::make_shared<AxisMapping>();
};

} // namespace

// A failed start-up is reported to the host once. Polls and shutdown afterwards must not reach the
// host, since the link did not come up.
TEST_F(ModuleIoTest, WithoutADriverStartUpFailsAndPollsDoNothing)
{
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    EXPECT_FALSE(io.InitInOut());
    EXPECT_EQ(m_host.failures, 1);
    EXPECT_FALSE(io.IsLinkUp());
    io.DoPollIo(true);
    EXPECT_EQ(m_host.readBacks, 0);
    EXPECT_EQ(m_host.safetySteps, 0);
    io.ShutdownInOut();
    EXPECT_EQ(m_host.servosOff, 0) << "the link was never up";
    EXPECT_FALSE(m_host.tracing);
}

TEST_F(ModuleIoTest, ARefusedDisplayTextStaysPending)
{
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    EXPECT_FALSE(io.IsDisplayPending());
    io.SetDisplayText("Größe");
    ASSERT_TRUE(io.IsDisplayPending());
    io.UpdateDisplay(); // no hand-set module takes it
    EXPECT_TRUE(io.IsDisplayPending());
}

// The signal passes through a net: line one copies input 4 to net 1, input 150 reads that net, and
// line two copies input 150 to output 7.
TEST_F(ModuleIoTest, LogicLinesReadNetsAndSwitchOutputBits)
{
    const int pin = m_controller->NextFreeOutputPin(0);
    ASSERT_TRUE(m_map.AssignOutputPin(7, pin, ""));
    ASSERT_TRUE(m_map.AssignInput(150, IoPin::NetPin(1), false, "from logic"));
    m_map.Publish();
    m_logic.ReadFromText("AND,#N1,#I4\nAND,#O7,#I150");
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());

    m_controller->m_inputWord = 0; // input 4 has no pin: reads off
    m_logic.Execute(io);
    EXPECT_FALSE(io.GetOutputState(7));
    ASSERT_TRUE(m_map.AssignInputPin(4, 24, false, ""));
    m_map.Publish();
    // A new ModuleIo is built after input 4 has got its pin and the mapping was published again.
    ModuleIo fresh(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    // Sets just the bit belonging to pin 24, which turns input 4 on. A single pass over the lines
    // must then carry it through to output 7.
    m_controller->m_inputWord = 1u << m_controller->InputBitOfPin(24);
    m_logic.Execute(fresh);
    EXPECT_TRUE(fresh.GetInput(150)) << "the input on net 1 reads the net";
    EXPECT_TRUE(fresh.GetOutputState(7));
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(pin)));
    EXPECT_FALSE(m_map.IsOutputForced(7));

    m_controller->m_inputWord = 0;
    // The off state is checked after two passes, while a single pass had to be enough for on.
    m_logic.Execute(fresh);
    m_logic.Execute(fresh);
    EXPECT_FALSE(fresh.GetOutputState(7));
    EXPECT_FALSE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(pin)));
    fresh.SetOutputUnbuffered(2047, true); // no such output: nothing
    EXPECT_FALSE(fresh.GetOutputState(2047));
}

namespace {

// The controller's queue as the module I/O uses it.
class RecordingQueue final : public OutputQueue {
public:
    // Logs the call as text, so a test can compare the order of queued bits and waits in one
    // vector.
    void QueueOutput(int bit, bool on) override
    {
        log.push_back("queue " + std::to_string(bit) + (on ? " on" : " off"));
    }
    void WaitForQueue() override { log.emplace_back("wait"); }
    // Swaps the log out and leaves it empty, so each comparison covers just the calls since the
    // previous one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

// Write registers of device 1 that exist; what the schedule was asked to write.
class RecordingModbus final : public ModbusRegisters {
public:
    // Just device 1 has registers. The read functions of this fake deliver no values, because the
    // tests look at writes alone.
    bool HasRegister(int device, int, int) const override { return device == 1; }
    void ClearSchedule() override {}
    void ScheduleRead(uint32_t) override {}
    bool GetBit(uint32_t, int) const override { return false; }
    bool GetValue(uint32_t, uint32_t&) const override { return false; }
    void ScheduleWrite(uint32_t, int bit, bool on) override
    {
        writes.push_back(std::to_string(bit) + (on ? " on" : " off"));
    }
    void Poll() override {}
    int GetNumDevices() const override { return 1; }
    int GetBaudrate() const override { return 9600; }
    std::vector<std::string> writes;
};

// A controller and an I/O extension behind it.
class ModuleIoOutputTest : public ModuleIoTest {
protected:
    ModuleIoOutputTest()
    {
        auto ext = std::make_shared<IoExtModule>();
        const uint8_t mac[6] = {0, 1, 2, 3, 4, 6};
        ext->m_mac.Set(mac);
        m_ext = ext.get();
        m_map.SetModule(ext);
        // Numbers the pins again, now with the extension in the list; the base constructor
        // numbered the controller by itself.
        m_map.NumberPins();
        m_map.BindModbus(&m_modbus);
    }
    // Gives the first free output pin behind the given one, so passing an earlier result yields a
    // second, different pin. No base is added, unlike in ExtPin, as the controller is first in the
    // list.
    int ControllerPin(int after = 0) { return m_controller->NextFreeOutputPin(after); }
    int ExtPin() { return m_ext->GetBasePin() + m_ext->NextFreeOutputPin(0); }
    // The module expects its own pin numbers, so the base is taken off the mapping's number before
    // the bit is looked up.
    std::string Bit(IoModuleBase* module, int pin)
    {
        return std::to_string(module->OutputBitOfPin(pin - module->GetBasePin()));
    }

    IoExtModule* m_ext = nullptr;
    RecordingModbus m_modbus;
    RecordingQueue m_queue;
};

} // namespace

// Output 3 has pins on the controller, the extension and the controller again, in this order. The
// first is queued; the extension's must wait for the queue to empty, and the third then goes out
// directly, so it leaves no queue entry.
TEST_F(ModuleIoOutputTest, SyncedPinsQueueOnTheControllerAndAnotherModuleWaitsForTheQueue)
{
    const int a = ControllerPin();
    const int b = ExtPin();
    const int c = ControllerPin(a);
    for (const int pin : {a, b, c})
        ASSERT_TRUE(m_map.AssignOutputPin(3, pin, ""));
    m_map.Publish();
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());

    io.SetOutput(3, true, false, m_queue);
    // The pins behind the other module's go out once the queue has run empty, past it.
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{"queue " + Bit(m_controller, a) + " on", "wait"}));
    EXPECT_TRUE(io.GetOutputState(3));
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(a - m_controller->GetBasePin())));
    EXPECT_TRUE(m_controller->IsOutputBitSet(m_controller->OutputBitOfPin(c - m_controller->GetBasePin())));
    EXPECT_TRUE(m_ext->IsOutputBitSet(m_ext->OutputBitOfPin(b - m_ext->GetBasePin())));

    struct Step {
        bool on;
        bool unbuffered;
        std::vector<std::string> queued;
        bool forcedAfter;
    };
    const std::string onA = "queue " + Bit(m_controller, a) + " on";
    // The steps build on each other: output 3 is already on from the set above, and the forced
    // mark left by the unbuffered step is what makes the next equal state go out again.
    const Step steps[] = {
        {true, false, {}, false},            // the same state again: nothing
        {true, true, {}, true},              // unbuffered always goes out, past the queue
        {true, false, {onA, "wait"}, false}, // after an unbuffered set the same state goes out again
        {false, false, {"queue " + Bit(m_controller, a) + " off", "wait"}, false},
        {false, false, {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.on << s.unbuffered);
        io.SetOutput(3, s.on, s.unbuffered, m_queue);
        EXPECT_EQ(m_queue.Take(), s.queued);
        EXPECT_EQ(m_map.IsOutputForced(3), s.forcedAfter);
        EXPECT_EQ(io.GetOutputState(3), s.on);
    }
    io.SetOutput(2047, true, false, m_queue); // no such output
    EXPECT_TRUE(m_queue.Take().empty());
    EXPECT_FALSE(io.GetOutputState(2047));
}

TEST_F(ModuleIoOutputTest, AModbusBitOutOfReachSendsTheRestAtOnceAndForcesTheNextSet)
{
    // Order of assignment matters here: output 40 has its pin before the register, output 41 the
    // register before its pin. So 40 still queues its pin, while 41 queues nothing.
    const int a = ControllerPin();
    ASSERT_TRUE(m_map.AssignOutputPin(40, a, ""));
    ASSERT_TRUE(m_map.AssignOutput(40, IoPin::ModbusBit(1, 7, 3), ""));
    ASSERT_TRUE(m_map.AssignOutput(41, IoPin::ModbusBit(1, 7, 4), ""));
    ASSERT_TRUE(m_map.AssignOutputPin(41, ControllerPin(a), ""));
    m_map.Publish();
    ModuleIo io(m_map, m_logic, nullptr, m_host, m_clock, Sources());
    const std::string onA = "queue " + Bit(m_controller, a) + " on";

    // The schedule is off: the register cannot be written.
    io.SetOutput(40, true, false, m_queue);
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{onA}));
    // The failed register write leaves the output forced. That is why the next set to the same
    // state is not dropped as unchanged but queues the pin again.
    EXPECT_TRUE(m_map.IsOutputForced(40));
    io.SetOutput(40, true, false, m_queue);
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{onA})) << "sent again for the register";
    io.SetOutput(41, true, false, m_queue);
    EXPECT_TRUE(m_queue.Take().empty()) << "the pin after the register goes out at once";
    EXPECT_TRUE(m_modbus.writes.empty());

    // Without a module whose firmware carries Modbus the exchange stays off
    // (the network tests switch it on against the emulator).
    io.EnableModbus(true);
    EXPECT_FALSE(io.IsModbusOn());
    io.SetOutput(40, true, false, m_queue);
    EXPECT_EQ(m_queue.Take(), (std::vector<std::string>{onA}));
    EXPECT_TRUE(m_modbus.writes.empty());
    EXPECT_TRUE(m_map.IsOutputForced(40));
}
