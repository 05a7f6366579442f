/*
 * Drives the cyclic Modbus exchange against a scripted module and checks what is sent, stored and
 * logged. Two kinds of time are involved: each Poll advances the tick that decides when registers
 * are due, while the reply time-out follows the fake clock, which moves only when a test advances
 * it. A batch sent by one Poll is answered in a later one, and the Poll that takes a reply can
 * already send the next batch. Many expected counts in the tests follow from this overlap.
 */
#include "ScriptedSlave.h"
#include "support/MemorySink.h"
#include "tools/TestCatalog.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"
#include "foundation/LogFilter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

class ModbusExchangeTest : public ::testing::Test {
protected:
    // Mask, level and sink are global to the process, so the old values are kept for TearDown. The
    // filter is opened because many tests look for log lines that would otherwise not arrive.
    void SetUp() override
    {
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        LogFilter::SetMask(m_mask | 0x2000);
        LogFilter::SetLevel(7);
        m_previous = LogSink::Install(&m_log);
    }
    void TearDown() override
    {
        // Must happen while m_log still exists. The fixture's members are destroyed after
        // TearDown, and a sink left installed would then point at a dead object.
        LogSink::Install(m_previous);
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
    }

    // With the default interval of 0 the register is due one tick after it is scheduled, and again
    // at every tick after that. The returned pointer belongs to the model.
    ModbusRegister* Add(int address, int number, bool write, int interval = 0, bool is32 = false)
    {
        m_modbus.AddRegister(address, "dev", number, "reg", interval, write, is32);
        return m_modbus.FindRegister(ModbusRegister::MakeKey(address, number, write));
    }
    void Poll(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_modbus.Poll();
    }
    // Polls until the waiting reply has been handled.
    void Exchange()
    {
        Poll();
        Poll();
    }
    size_t Sent() const { return m_slave.sent.size(); }

    MemorySink m_log;
    LogSink* m_previous = nullptr;
    int m_mask = 0;
    int m_level = 0;
    FakeClock m_clock;
    ScriptedSlave m_slave;
    // Has to stay below the clock and the slave, since it is built from both and must be destroyed
    // before them.
    Modbus m_modbus{m_clock, &m_slave};
};

// A tick is 40 ms and the result is rounded to the nearest: 59 ms is 1.475 ticks and gives 1, 60
// ms is 1.5 and gives 2. The lowest result is 1, even for 0 or negative input. The highest is one
// day, 86'400'000 / 40 = 2'160'000, which INT_MAX is cut down to.
TEST_F(ModbusExchangeTest, IntervalToTicks)
{
    const std::pair<int32_t, int> cases[] = {{0, 1},
                                             {59, 1},
                                             {60, 2},
                                             {100, 3},
                                             {200, 5},
                                             {1000, 25},
                                             {-40, 1},
                                             {86'400'000, 2'160'000},
                                             {INT_MAX, 2'160'000}};
    for (const auto& [ms, ticks] : cases)
        EXPECT_EQ(Modbus::IntervalToTicks(ms), ticks) << ms;
}

TEST_F(ModbusExchangeTest, ReadIsRescheduledWhenSentNotWhenAnswered)
{
    m_slave.registers[{1, 100}] = 7;
    m_slave.silent = true;
    ModbusRegister* reg = Add(1, 100, false, 200);
    m_modbus.SetTick(10);
    m_modbus.ScheduleRead(reg);
    // 200 ms are 5 ticks, so from tick 10 the read is due at 15. The second ScheduleRead must not
    // add another entry or move this one.
    EXPECT_EQ(reg->GetDueTick(), 15);
    m_modbus.ScheduleRead(reg);
    EXPECT_EQ(m_modbus.GetQueueSize(), 1);
    // Ticks 11 to 14, one short of the due tick.
    Poll(4);
    EXPECT_EQ(Sent(), 0u);
    Poll();
    ASSERT_EQ(Sent(), 1u);
    // In the middle stands the standard Modbus read request: device 1, function 3, register 100,
    // count 1. With two bytes in front of it and two zeros closing the batch, a single read takes
    // 10 bytes, a size that later tests use to count entries.
    EXPECT_EQ(m_slave.sent[0], (std::vector<uint8_t>{6, 5, 1, 3, 0, 100, 0, 1, 0, 0}));
    // The module is silent, yet the next read is already planned for 15 + 5. A lost reply
    // therefore does not stop the polling.
    EXPECT_EQ(reg->GetDueTick(), 20);
}

TEST_F(ModbusExchangeTest, WritesCoalesceToTheNewestValue)
{
    ModbusRegister* reg = Add(2, 16, true);
    ModbusRegister* wide = Add(2, 20, true, 0, true);
    m_slave.registers[{2, 16}] = 0;
    m_slave.registers[{2, 20}] = 0;
    m_slave.registers[{2, 21}] = 0;
    m_modbus.ScheduleWrite(reg, 5);
    // Replaces the pending 5 instead of queueing a second write. The register is 16 bits wide, so
    // only the low word 0x2345 goes out.
    m_modbus.ScheduleWrite(reg, 0x12345);
    // 65538 is 0x10002: the high word 1 goes to register 20 and the low word 2 to register 21.
    m_modbus.ScheduleWrite(wide, 65538);
    EXPECT_EQ(m_modbus.GetQueueSize(), 2);
    Exchange();
    ASSERT_EQ(Sent(), 1u);
    const std::vector<std::pair<int, int>> written = {{16, 0x2345}, {20, 1}, {21, 2}};
    auto got = m_slave.written;
    // Sorted so that the test does not depend on the order of the writes within the batch.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, written);
    Poll(3);
    EXPECT_EQ(Sent(), 1u); // a write is sent once
}

TEST_F(ModbusExchangeTest, NothingDueSendsNothing)
{
    Add(1, 1, false, 1000);
    m_modbus.ScheduleRead(m_modbus.FindRegister(ModbusRegister::MakeKey(1, 1, false)));
    // 1000 ms are 25 ticks, so 24 polls must stay quiet and the next one sends.
    Poll(24);
    EXPECT_EQ(Sent(), 0u);
    EXPECT_FALSE(m_modbus.IsAwaitingReply());
    Poll();
    EXPECT_EQ(Sent(), 1u);
}

TEST_F(ModbusExchangeTest, FortyReadsGoAsThirtyThenTen)
{
    for (int i = 0; i < 40; ++i) {
        m_slave.registers[{1, i}] = static_cast<uint16_t>(i);
        m_modbus.ScheduleRead(Add(1, i, false, 10'000));
    }
    // 10'000 ms are 250 ticks. Poll 250 sends the first thirty reads, poll 251 takes their reply
    // and sends the other ten, and poll 252 takes the second reply.
    Poll(252);
    ASSERT_GE(Sent(), 2u);
    // 30 entries of 8 bytes plus the 2 closing bytes.
    EXPECT_EQ(m_slave.sent[0].size(), 242u);
    EXPECT_EQ(m_slave.sent[1].size(), 10u * 8 + 2);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(1, i, false))->GetValue(), static_cast<uint32_t>(i));
}

// Entries differ in size between reads and writes, narrow and wide, so a limit on their number
// alone would not be enough. Each mix fills batches differently, and no batch may exceed 253
// bytes.
TEST_F(ModbusExchangeTest, EveryBatchStaysWithinTheLinkLimit)
{
    struct Mix {
        int reads16, reads32, writes16, writes32;
    };
    for (const Mix mix : {Mix{25, 0, 0, 10}, Mix{0, 0, 0, 40}, Mix{3, 5, 7, 11}, Mix{28, 0, 0, 3}}) {
        Modbus modbus(m_clock, &m_slave);
        m_slave.sent.clear();
        int number = 0;
        auto add = [&](int n, bool write, bool is32) {
            // The number goes up by 2 and is shared by all four calls through the capture, so wide
            // registers never overlap their neighbours and each key is unique.
            for (int i = 0; i < n; ++i, number += 2) {
                modbus.AddRegister(1, "", number, "", 0, write, is32);
                ModbusRegister* reg = modbus.FindRegister(ModbusRegister::MakeKey(1, number, write));
                m_slave.registers[{1, number}] = 1;
                // A wide register covers two numbers, and both must be mapped or the module would
                // answer with an exception.
                m_slave.registers[{1, number + 1}] = 1;
                if (write)
                    modbus.ScheduleWrite(reg, 1);
                else
                    modbus.ScheduleRead(reg);
            }
        };
        add(mix.reads16, false, false);
        add(mix.reads32, false, true);
        add(mix.writes16, true, false);
        add(mix.writes32, true, true);
        for (int i = 0; i < 20; ++i)
            modbus.Poll();
        ASSERT_FALSE(m_slave.sent.empty());
        for (const auto& batch : m_slave.sent)
            EXPECT_LE(batch.size(), 253u);
        modbus.ClearSchedule();
    }
}

// 0xFFFF must become 65535, not a sign-extended -1. The wide register combines to 1 * 65536 + 2 =
// 65538, which has only bits 16 and 1 set.
TEST_F(ModbusExchangeTest, ReadValuesAreUnsignedAndHighWordFirst)
{
    ModbusRegister* narrow = Add(1, 10, false);
    ModbusRegister* wide = Add(1, 20, false, 0, true);
    m_slave.registers[{1, 10}] = 0xFFFF;
    m_slave.registers[{1, 20}] = 0x0001;
    m_slave.registers[{1, 21}] = 0x0002;
    m_modbus.ScheduleRead(narrow);
    m_modbus.ScheduleRead(wide);
    Exchange();
    EXPECT_EQ(narrow->GetValue(), 65535u);
    EXPECT_EQ(wide->GetValue(), 65538u);
    EXPECT_TRUE(m_modbus.GetBit(narrow->GetKey(), 15));
    EXPECT_TRUE(m_modbus.GetBit(wide->GetKey(), 16));
    EXPECT_FALSE(m_modbus.GetBit(wide->GetKey(), 0));
    // Bit 32 lies beyond the value and must read as off; shifting a 32-bit value by 32 would be
    // undefined in C++.
    EXPECT_FALSE(m_modbus.GetBit(wide->GetKey(), 32));
}

// A faulty answer leaves the last good value and is logged.
TEST_F(ModbusExchangeTest, FaultyRepliesKeepTheValue)
{
    // Each case damages the reply in one place: the first byte is the status, the second the
    // length, and the fourth the function code, where 0x83 is function 3 with the Modbus exception
    // bit set.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> tamper;
        const char* log;
    };
    const Case cases[] = {
        {"status 5", [](std::vector<uint8_t>& r) { r[0] = 5; }, "Handle Results Error=5 r=10"},
        {"read exception", [](std::vector<uint8_t>& r) { r[3] = 0x83; }, "Handle Results ReadFault reg=10"},
        {"wrong length", [](std::vector<uint8_t>& r) { r[1] = 4; }, "Handle Results read size error"},
        {"length past the entry", [](std::vector<uint8_t>& r) { r[1] = 9; }, "Handle Results Error=2 r=10"},
        {"reply cut short", [](std::vector<uint8_t>& r) { r.resize(4); }, "Handle Results Error=2 r=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Modbus modbus(m_clock, &m_slave);
        modbus.AddRegister(1, "", 10, "", 0, false, false);
        ModbusRegister* reg = modbus.FindRegister(ModbusRegister::MakeKey(1, 10, false));
        m_slave.registers[{1, 10}] = 300;
        // The good value must be read first, so the tampering of the previous case is switched off
        // before the first poll.
        m_slave.tamper = nullptr;
        modbus.ScheduleRead(reg);
        modbus.Poll();
        // Takes the reply with 300 and, as the interval is 0, sends the next read at once. That is
        // why a reply is in flight when the register changes to 301.
        modbus.Poll();
        ASSERT_EQ(reg->GetValue(), 300u);
        m_slave.registers[{1, 10}] = 301;
        m_slave.tamper = c.tamper;
        // The reply in flight was made before the change; the next one is tampered.
        modbus.Poll();
        modbus.Poll();
        // Neither 301 nor anything from the damaged reply may be stored, and one bad reply is too
        // few to count as a fault.
        EXPECT_EQ(reg->GetValue(), 300u);
        EXPECT_TRUE(m_log.Contains(c.log));
        EXPECT_FALSE(modbus.IsFaulted());
    }
    m_slave.tamper = nullptr;
}

TEST_F(ModbusExchangeTest, UnmappedRegisterAnswersWithAnException)
{
    ModbusRegister* reg = Add(3, 77, true);
    m_modbus.ScheduleWrite(reg, 9);
    Exchange();
    EXPECT_TRUE(m_log.Contains("Handle Results WriteFault reg=77"));
    // The register keeps the requested 9 although the device refused it; the stored value of a
    // write register is thus no proof that the device has it.
    EXPECT_EQ(reg->GetValue(), 9u);
}

TEST_F(ModbusExchangeTest, SilentModuleTimesOutFaultsAndRecovers)
{
    ModbusRegister* reg = Add(1, 1, false);
    m_slave.registers[{1, 1}] = 42;
    m_slave.silent = true;
    m_modbus.ScheduleRead(reg);
    Poll();
    ASSERT_EQ(Sent(), 1u);
    // Polling does not move the fake clock, so however many polls follow, the time-out cannot
    // expire and no second batch may leave.
    Poll(5);
    EXPECT_EQ(Sent(), 1u); // still within the time-out
    for (int i = 1; i <= Modbus::kFaultAfter; ++i) {
        // The time-out is in milliseconds and the clock in microseconds. The extra 100 ms put the
        // clock clearly beyond the limit.
        m_clock.AdvanceMicros(int64_t{m_modbus.GetTimeout()} * 1000 + 100'000);
        Poll();
        EXPECT_EQ(m_modbus.GetFailureCount(), i);
        EXPECT_EQ(Sent(), static_cast<size_t>(i + 1)); // the next batch leaves at once
    }
    EXPECT_TRUE(m_modbus.IsFaulted());
    EXPECT_TRUE(m_log.Contains("MODBUS reply timed out"));
    m_slave.silent = false;
    // The last batch was sent while the module was silent and gets no answer. It has to time out
    // as well before a new one can be sent and answered, hence one more step of the clock and
    // several polls.
    m_clock.AdvanceMicros(int64_t{m_modbus.GetTimeout()} * 1000 + 100'000);
    Poll(3);
    EXPECT_FALSE(m_modbus.IsFaulted());
    EXPECT_EQ(reg->GetValue(), 42u);
}

TEST_F(ModbusExchangeTest, DevicesThatStopAnsweringAreReportedAndTheirValuesNoLongerRead)
{
    // Told in the operator's language, the device filled in after the lookup.
    const TestCatalog german(
        {{"Modbus device %s (%s) stopped answering: its inputs read as off until it answers again",
          "Modbus-Gerät %s (%s) antwortet nicht mehr: seine Eingänge gelten als aus, bis es wieder antwortet"},
         {"Modbus device %s (%s) answers again", "Modbus-Gerät %s (%s) antwortet wieder"}});
    ModbusRegister* reg = Add(1, 1, false);
    const uint32_t key = reg->GetKey();
    m_slave.registers[{1, 1}] = 5; // bits 0 and 2
    m_modbus.ScheduleRead(reg);
    Exchange();
    uint32_t value = 0;
    ASSERT_TRUE(m_modbus.GetValue(key, value));
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(m_modbus.GetBit(key, 2));

    const auto timeOut = [&] {
        m_clock.AdvanceMicros(int64_t{m_modbus.GetTimeout()} * 1000 + 100'000);
        Poll();
    };
    m_slave.silent = true;
    // Until the fault the last value stands: a late reply may still come.
    for (int i = 0; i < 2 * Modbus::kFaultAfter && !m_modbus.IsFaulted(); ++i) {
        // Rounds before the fault are not counted exactly: Exchange has already sent another read
        // whose reply may still be taken. The loop therefore allows twice kFaultAfter and stops as
        // soon as the fault is there.
        EXPECT_TRUE(m_modbus.GetBit(key, 2));
        EXPECT_FALSE(m_log.Contains("Modbus-Gerät 1 (dev) antwortet nicht mehr: seine Eingänge gelten als aus"));
        timeOut();
    }
    ASSERT_TRUE(m_modbus.IsFaulted());
    EXPECT_FALSE(m_modbus.GetBit(key, 2));
    // GetValue reports by its return value that there is no valid value, whereas GetBit can only
    // answer off. Callers that must tell a 0 from a dead device need GetValue.
    EXPECT_FALSE(m_modbus.GetValue(key, value));
    EXPECT_EQ(m_log.Count("Modbus-Gerät 1 (dev) antwortet nicht mehr: seine Eingänge gelten als aus"), 1u);
    // Told once, not with every further failure.
    timeOut();
    timeOut();
    EXPECT_EQ(m_log.Count("Modbus-Gerät 1 (dev) antwortet nicht mehr: seine Eingänge gelten als aus"), 1u);
    // Clearing the schedule is no answer.
    m_modbus.ClearSchedule();
    Poll();
    EXPECT_FALSE(m_modbus.GetBit(key, 2));
    EXPECT_FALSE(m_log.Contains("Modbus-Gerät 1 (dev) antwortet wieder"));

    // Switched on again (the reads are scheduled anew), the devices answer.
    m_modbus.ScheduleRead(reg);
    m_slave.silent = false;
    m_slave.registers[{1, 1}] = 1;
    m_clock.AdvanceMicros(int64_t{m_modbus.GetTimeout()} * 1000 + 100'000);
    Poll(3);
    EXPECT_TRUE(m_log.Contains("Modbus-Gerät 1 (dev) antwortet wieder"));
    ASSERT_TRUE(m_modbus.GetValue(key, value));
    // The register was changed from 5 to 1 in the meantime, so this is a fresh reading and not the
    // old value made visible again.
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(m_modbus.GetBit(key, 0));
}

// A spindle drive and an I/O device on one line: the I/O device dies in
// one of the ways the module reports it, while the drive answers on.
TEST_F(ModbusExchangeTest, ADeadDeviceBesideALiveOneReadsAsOffAndIsToldOnceEachWay)
{
    struct Case {
        const char* what;
        // Called with true to kill device 2 and with false to revive it. Reviving restores the
        // value 4, so that input 2 reads as on again.
        std::function<void(ScriptedSlave&, bool dead)> set;
    };
    const Case cases[] = {
        {"no answer", [](ScriptedSlave& s, bool dead) { dead ? (void)s.dead.insert(2) : (void)s.dead.erase(2); }},
        {"read exception",
         [](ScriptedSlave& s, bool dead) {
             dead ? (void)s.registers.erase({2, 10}) : (void)(s.registers[{2, 10}] = 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The sink's lines are guarded by its mutex. They are emptied for each case because
            // the messages are counted below and must appear exactly once per case.
            std::lock_guard<std::mutex> lock(m_log.m);
            m_log.lines.clear();
        }
        ScriptedSlave slave;
        Modbus modbus(m_clock, &slave);
        ASSERT_TRUE(modbus.AddRegister(1, "Spindle", 1, "speed", 0, false, false));
        ASSERT_TRUE(modbus.AddRegister(1, "Spindle", 2, "control", 0, true, false));
        ASSERT_TRUE(modbus.AddRegister(2, "Inputs", 10, "inputs", 0, false, false));
        const uint32_t speed = ModbusRegister::MakeKey(1, 1, false);
        const uint32_t inputs = ModbusRegister::MakeKey(2, 10, false);
        slave.registers[{1, 1}] = 1200;
        slave.registers[{1, 2}] = 0;
        slave.registers[{2, 10}] = 4; // input 2 on
        modbus.ScheduleRead(speed);
        modbus.ScheduleRead(inputs);
        const auto poll = [&modbus](int n) {
            for (int i = 0; i < n; ++i)
                modbus.Poll();
        };
        poll(3);
        ASSERT_TRUE(modbus.GetBit(inputs, 2));

        c.set(slave, true);
        // The drive keeps being written and read meanwhile.
        modbus.ScheduleWrite(ModbusRegister::MakeKey(1, 2, true), 0, true);
        // Changed after the other device has died, so reading 1500 proves that the drive is still
        // polled; 1200 could be left over from before.
        slave.registers[{1, 1}] = 1500;
        poll(4 * Modbus::kFaultAfter);
        EXPECT_TRUE(modbus.IsDeviceFaulted(2));
        EXPECT_FALSE(modbus.GetBit(inputs, 2)) << "a dead device's input reads as off";
        uint32_t value = 0;
        EXPECT_FALSE(modbus.GetValue(inputs, value));
        // Failures are counted per device and for the line as a whole. Answers from the drive keep
        // the line in order, but must not hide that device 2 is dead.
        EXPECT_FALSE(modbus.IsDeviceFaulted(1));
        EXPECT_FALSE(modbus.IsFaulted()) << "the line answers";
        ASSERT_TRUE(modbus.GetValue(speed, value));
        EXPECT_EQ(value, 1500u);
        EXPECT_EQ(slave.registers[std::make_pair(1, 2)], 1);
        EXPECT_EQ(m_log.Count("Modbus device 2 (Inputs) stopped answering"), 1u);
        EXPECT_FALSE(m_log.Contains("Modbus device 1"));

        c.set(slave, false);
        poll(4 * Modbus::kFaultAfter);
        EXPECT_FALSE(modbus.IsDeviceFaulted(2));
        EXPECT_TRUE(modbus.GetBit(inputs, 2));
        // Still one: the recovery adds its own message and must not bring up the first one again.
        EXPECT_EQ(m_log.Count("Modbus device 2 (Inputs) stopped answering"), 1u);
        EXPECT_EQ(m_log.Count("Modbus device 2 (Inputs) answers again"), 1u);
    }
}

TEST_F(ModbusExchangeTest, BatchesNoDeviceAnswersFaultAndOneAnswerRecovers)
{
    ModbusRegister* reg = Add(1, 1, false);
    m_slave.registers[{1, 1}] = 42;
    // The module answers every batch, but with "no answer" for its one entry.
    m_slave.tamper = [](std::vector<uint8_t>& r) { r[0] = 1; };
    m_modbus.ScheduleRead(reg);
    Poll();
    // Each poll takes the last batch's reply and sends the due read again.
    for (int i = 1; i <= Modbus::kFaultAfter; ++i) {
        Poll();
        EXPECT_EQ(m_modbus.GetFailureCount(), i);
    }
    EXPECT_TRUE(m_modbus.IsFaulted());
    EXPECT_TRUE(m_log.Contains("MODBUS no device answered (3)"));
    EXPECT_EQ(reg->GetValue(), 0u);
    m_slave.tamper = nullptr;
    Poll(); // the reply in flight was made before
    // This reply was made while the tampering was still on, so it adds one more failure before the
    // good one arrives and sets the count back to 0.
    EXPECT_EQ(m_modbus.GetFailureCount(), Modbus::kFaultAfter + 1);
    Poll();
    EXPECT_FALSE(m_modbus.IsFaulted());
    EXPECT_EQ(m_modbus.GetFailureCount(), 0);
    EXPECT_EQ(reg->GetValue(), 42u);
}

TEST_F(ModbusExchangeTest, RefusedSendIsRetried)
{
    ModbusRegister* reg = Add(1, 1, false, 10'000);
    m_slave.registers[{1, 1}] = 3;
    m_slave.refuseSend = true;
    m_modbus.ScheduleRead(reg);
    // 249 polls pass before the read is due at tick 250. The remaining ones each try to send and
    // are refused, and every refusal counts as a failure.
    Poll(249 + Modbus::kFaultAfter);
    EXPECT_EQ(Sent(), 0u);
    EXPECT_TRUE(m_modbus.IsFaulted());
    EXPECT_TRUE(m_log.Contains("MODBUS send failed"));
    m_slave.refuseSend = false;
    // Works only if the refused read stayed due. Had it been rescheduled as after a real send, it
    // would wait another 250 ticks.
    Exchange();
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(reg->GetValue(), 3u);
    EXPECT_FALSE(m_modbus.IsFaulted());
}

TEST_F(ModbusExchangeTest, FailedWriteIsRepeatedThenWaitsForTheNextRequest)
{
    ModbusRegister* reg = Add(2, 16, true);
    m_slave.registers[{2, 16}] = 0;
    m_slave.tamper = [](std::vector<uint8_t>& r) { r[0] = 7; };
    // Asks for bit 3 to be on, which makes the register value 8.
    m_modbus.ScheduleWrite(reg->GetKey(), 3, true);
    // Allows two polls for each of the kWriteRetries + 1 attempts, plus four spare ones that would
    // reveal an attempt too many.
    Poll(2 * (Modbus::kWriteRetries + 1) + 4);
    EXPECT_EQ(Sent(), static_cast<size_t>(Modbus::kWriteRetries + 1));
    EXPECT_TRUE(m_log.Contains("write repeated"));
    EXPECT_TRUE(m_log.Contains("write given up"));

    // The output asks again for the same state: not confirmed, so it goes out.
    m_slave.tamper = nullptr;
    m_modbus.ScheduleWrite(reg->GetKey(), 3, true);
    Exchange();
    EXPECT_EQ(Sent(), static_cast<size_t>(Modbus::kWriteRetries + 2));
    EXPECT_EQ(m_slave.registers[std::make_pair(2, 16)], 8);
    // Confirmed now: the same state again sends nothing.
    m_modbus.ScheduleWrite(reg->GetKey(), 3, true);
    Poll(3);
    EXPECT_EQ(Sent(), static_cast<size_t>(Modbus::kWriteRetries + 2));
    // Switching the bit off differs from the confirmed state, so this request goes out, unlike the
    // repeated one before it.
    m_modbus.ScheduleWrite(reg->GetKey(), 3, false);
    Exchange();
    EXPECT_EQ(m_slave.registers[std::make_pair(2, 16)], 0);
}

TEST_F(ModbusExchangeTest, TimedOutWriteIsRepeated)
{
    ModbusRegister* reg = Add(2, 16, true);
    m_slave.registers[{2, 16}] = 0;
    m_slave.silent = true;
    m_modbus.ScheduleWrite(reg, 4);
    Poll();
    m_slave.silent = false;
    // One second has to exceed the reply time-out. Only then does the next poll give up on the
    // lost batch and send the write again.
    m_clock.AdvanceMicros(1'000'000);
    Poll(3);
    EXPECT_EQ(m_slave.registers[std::make_pair(2, 16)], 4);
}

TEST_F(ModbusExchangeTest, OrderSurvivesTheTickWrap)
{
    ModbusRegister* soon = Add(1, 1, false, 40);
    ModbusRegister* later = Add(1, 2, false, 200);
    m_slave.registers[{1, 1}] = 1;
    m_slave.registers[{1, 2}] = 2;
    // Three ticks before the counter wraps. Adding the 5 ticks of the long interval gives INT_MIN
    // + 2, which a plain comparison would take for long overdue.
    m_modbus.SetTick(INT_MAX - 2);
    // The later one is scheduled first, so the right order can come only from the due ticks and
    // not from the order of the calls.
    m_modbus.ScheduleRead(later);
    m_modbus.ScheduleRead(soon);
    const int32_t due = later->GetDueTick();
    EXPECT_EQ(due, INT_MIN + 2);
    Poll(); // INT_MAX - 1: only the short interval is due
    ASSERT_EQ(Sent(), 1u);
    // Ten bytes are exactly one read; with both registers the batch would have 18.
    EXPECT_EQ(m_slave.sent[0].size(), 10u);
    Poll(3); // up to INT_MIN + 1: the long one waits
    EXPECT_EQ(later->GetDueTick(), due);
    Poll(); // INT_MIN + 2: taken, rescheduled five ticks on
    EXPECT_EQ(later->GetDueTick(), INT_MIN + 7);
    Poll();
    EXPECT_EQ(later->GetValue(), 2u);
    EXPECT_EQ(soon->GetValue(), 1u);
}

TEST_F(ModbusExchangeTest, RemovingAQueuedRegisterKeepsTheOthersPolled)
{
    ModbusRegister* kept = Add(1, 1, false);
    m_slave.registers[{1, 1}] = 11;
    m_modbus.ScheduleRead(kept);
    m_modbus.ScheduleRead(Add(1, 2, false));
    Poll(); // both in flight
    // The reply on its way still contains an entry for the removed register. It must be passed
    // over without touching the freed register or disturbing the entry of the kept one.
    m_modbus.RemoveRegister(1, 2, false);
    EXPECT_EQ(m_modbus.GetQueueSize(), 1);
    Poll(3);
    EXPECT_EQ(kept->GetValue(), 11u);
    EXPECT_EQ(m_slave.sent.back().size(), 10u);
}

// Without a module the tick goes on, but nothing is sent and nothing gets lost: the write stays
// queued and leaves with the first poll after the module appears.
TEST_F(ModbusExchangeTest, WithoutAModuleOnlyTicksCount)
{
    m_slave.present = false;
    m_modbus.ScheduleWrite(Add(1, 1, true), 1);
    Poll(3);
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(m_modbus.GetTick(), 3);
    m_slave.present = true;
    Poll();
    EXPECT_EQ(Sent(), 1u);
}

TEST_F(ModbusExchangeTest, ClearScheduleEndsAllTraffic)
{
    ModbusRegister* reg = Add(1, 1, false);
    m_slave.silent = true;
    m_modbus.ScheduleRead(reg);
    Poll();
    EXPECT_TRUE(m_modbus.IsAwaitingReply());
    // Also forgets the outstanding reply, not just the queue. The register stays in the model,
    // which is why it can be scheduled again by key below.
    m_modbus.ClearSchedule();
    EXPECT_FALSE(m_modbus.IsAwaitingReply());
    EXPECT_FALSE(reg->IsQueued());
    Poll(5);
    EXPECT_EQ(Sent(), 1u);
    // The key interface schedules through the model's lookup.
    m_modbus.ScheduleRead(reg->GetKey());
    Poll();
    EXPECT_EQ(Sent(), 2u);
}

TEST_F(ModbusExchangeTest, TheReplyOfAClearedBatchIsNotTakenForTheNext)
{
    // The module holds one batch: what is sent while a reply waits is lost.
    m_slave.oneBuffer = true;
    ModbusRegister* first = Add(1, 1, false);
    ModbusRegister* second = Add(1, 2, false);
    m_slave.registers[{1, 1}] = 5;
    m_slave.registers[{1, 2}] = 7;
    m_modbus.ScheduleRead(first);
    Poll();
    ASSERT_EQ(Sent(), 1u);
    // The exchange goes off and on while the module still holds the answer.
    m_modbus.ClearSchedule();
    // Both reads ask for one register of the same device, so their replies have the same form.
    // Taken for the new batch, the old reply would store 5 in the second register.
    m_modbus.ScheduleRead(second);
    // Leaves room to drop the old reply, send the new read and take its answer.
    Poll(3);
    EXPECT_TRUE(m_log.Contains("MODBUS reply of a cleared batch dropped"));
    EXPECT_EQ(second->GetValue(), 7u) << "not the 5 of the cleared read";
    EXPECT_EQ(first->GetValue(), 0u);
}

} // namespace
