#include "ScriptedSlave.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The worker polls and sets outputs while the GUI thread edits other devices
// and walks the lists: the lock keeps the maps and the queue whole (run
// under the thread sanitizer to see it).
TEST(ModbusThreadsTest, EditingWhilePollingKeepsTheModelWhole)
{
    FakeClock clock;
    ScriptedSlave slave;
    Modbus modbus(clock, &slave);
    for (int i = 0; i < 20; ++i) {
        modbus.AddRegister(1, "polled", i, "", 0, false, false);
        slave.registers[{1, i}] = static_cast<uint16_t>(i);
        modbus.ScheduleRead(ModbusRegister::MakeKey(1, i, false));
    }
    modbus.AddRegister(1, "polled", 50, "", 0, true, false);
    slave.registers[{1, 50}] = 0;

    // The worker polls all along the edits, 200 times at least.
    ReadersAtWork worker(1, [&, i = 0](int) mutable {
        modbus.ScheduleWrite(ModbusRegister::MakeKey(1, 50, true), i % 16, (i & 16) != 0);
        modbus.Poll();
        (void)modbus.GetBit(ModbusRegister::MakeKey(1, 3, false), 0);
        ++i;
    });
    for (int round = 0; round < 300; ++round) {
        worker.Paced(round, 3);
        const int address = 2 + round % 50;
        modbus.AddRegister(address, "edited", round, "", 100, round % 2 == 0, false);
        int walked = 0;
        for (const ModbusRegister* r = modbus.GetNextRegister(nullptr); r != nullptr; r = modbus.GetNextRegister(r))
            ++walked;
        EXPECT_GE(walked, 21);
        if (round % 3 == 0)
            modbus.RemoveDevice(modbus.FindDevice(address));
        modbus.SetDisplayHex(round % 2 == 0);
    }
    worker.Stop();
    EXPECT_EQ(modbus.FindDevice(1)->GetRegisterCount(), 21);
    EXPECT_EQ(modbus.FindRegister(ModbusRegister::MakeKey(1, 7, false))->GetValue(), 7u);
}

} // namespace
