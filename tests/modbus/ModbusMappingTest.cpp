/*
 * Runs I/O lines that sit on Modbus registers from the mapping down to a scripted slave and back.
 * Lines are assigned first, then published; for inputs the read schedule is compiled after that,
 * and polling brings the slave's values into the model. A snapshot holds the assignments, while
 * the values come from the model passed to each read. For outputs, a write that is given up comes
 * back to the mapping as a forced output.
 */
#include "ScriptedSlave.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "io/MappingSnapshot.h"

#include <gtest/gtest.h>

namespace {

// Signals on register bits, read and written through the mapping.
class ModbusMappingTest : public ::testing::Test {
protected:
    // The registers have to exist on both sides: the mapping refuses a bit whose register the
    // model lacks, and the slave answers an unmapped register with an exception.
    ModbusMappingTest()
    {
        m_modbus.AttachTo(m_map);
        m_modbus.AddRegister(2, "io", 16, "in", 0, false, false);
        m_modbus.AddRegister(2, "io", 16, "out", 0, true, false);
        m_modbus.AddRegister(2, "io", 17, "other", 0, true, false);
        m_slave.registers[{2, 16}] = 0;
        m_slave.registers[{2, 17}] = 0;
    }
    void Poll(int n)
    {
        for (int i = 0; i < n; ++i)
            m_modbus.Poll();
    }

    FakeClock m_clock;
    ScriptedSlave m_slave;
    // Declared after the clock and the slave because it is built with both.
    Modbus m_modbus{m_clock, &m_slave};
    IoMapping m_map;
};

TEST_F(ModbusMappingTest, InputsFollowTheRegisterAfterTheScheduleIsBuilt)
{
    ASSERT_TRUE(m_map.AssignInput(40, IoPin::ModbusBit(2, 16, 4), false, "ready"));
    ASSERT_TRUE(m_map.AssignInput(41, IoPin::ModbusBit(2, 16, 5), true, "fault"));
    EXPECT_FALSE(m_map.AssignInput(42, IoPin::ModbusBit(2, 99, 0), false, "")) << "no such register";
    m_map.Publish();
    m_map.CompileModbusSchedule();
    // Bit 4 is set and bit 5 clear, so both inputs read true: 41 is assigned inverted.
    m_slave.registers[{2, 16}] = 1 << 4;
    Poll(3);
    const auto snapshot = m_map.Snapshot();
    EXPECT_TRUE(snapshot->ReadInput(40, nullptr, m_map.GetModbus()));
    EXPECT_TRUE(snapshot->ReadInput(41, nullptr, m_map.GetModbus()));
    // The snapshot taken before this change is used again below and must show the new bits.
    m_slave.registers[{2, 16}] = 1 << 5;
    Poll(3);
    EXPECT_FALSE(snapshot->ReadInput(40, nullptr, m_map.GetModbus()));
    EXPECT_FALSE(snapshot->ReadInput(41, nullptr, m_map.GetModbus()));
}

TEST_F(ModbusMappingTest, OutputBitsAreWrittenAndAGivenUpWriteForcesTheOutput)
{
    ASSERT_TRUE(m_map.AssignOutput(5, IoPin::ModbusBit(2, 16, 3), "lamp"));
    ASSERT_TRUE(m_map.AssignOutput(6, IoPin::ModbusBit(2, 17, 0), "horn"));
    m_map.Publish();
    // As after the first sets reached their pins.
    m_map.SetOutputForced(5, false);
    m_map.SetOutputForced(6, false);
    const uint32_t key = ModbusRegister::MakeKey(2, 16, true);
    m_map.GetModbus()->ScheduleWrite(key, 3, true);
    Poll(2);
    // Bit 3 alone gives 1 << 3 = 8.
    EXPECT_EQ(m_slave.registers[std::make_pair(2, 16)], 8);

    // The module reports an error for every write from now on.
    m_slave.tamper = [](std::vector<uint8_t>& reply) { reply[0] = 4; };
    m_slave.written.clear();
    m_map.GetModbus()->ScheduleWrite(key, 0, true);
    Poll(2 * Modbus::kWriteRetries + 1);
    EXPECT_FALSE(m_map.IsOutputForced(5)) << "still repeating";
    Poll(4);
    // The first attempt plus the repeats, one logged register each.
    EXPECT_EQ(m_slave.written.size(), static_cast<size_t>(Modbus::kWriteRetries + 1));
    EXPECT_TRUE(m_map.IsOutputForced(5));
    // Output 6 is on register 17, which had no failed write.
    EXPECT_FALSE(m_map.IsOutputForced(6));
}

} // namespace

TEST_F(ModbusMappingTest, RangedInputsReadTheirRegisterScaled)
{
    m_modbus.AddRegister(2, "io", 18, "load", 0, false, false);
    m_modbus.AddRegister(2, "io", 19, "level", 0, false, false);
    ASSERT_TRUE(m_map.AssignInputRange(120, IoPin::ModbusBit(2, 18, 0), 0.0, 10.0, 0, 4000, "load"));
    // A falling line: raw 1000 to 3000 maps to 100 down to -100, so raw 5000 gives 100 - 200 *
    // 4000 / 2000 = -300.
    ASSERT_TRUE(m_map.AssignInputRange(121, IoPin::ModbusBit(2, 19, 0), 100.0, -100.0, 1000, 3000, "level"));
    ASSERT_TRUE(m_map.AssignInput(122, IoPin::ModbusBit(2, 16, 0), false, "digital"));
    m_map.Publish();
    m_map.CompileModbusSchedule();

    struct Case {
        uint16_t raw;
        double load, level;
    };
    // Outside the register range the line goes on; the ends are not clamped.
    const Case cases[] = {
        {0, 0.0, 200.0}, {1000, 2.5, 100.0}, {2000, 5.0, 0.0}, {3000, 7.5, -100.0}, {5000, 12.5, -300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        m_slave.registers[{2, 18}] = c.raw;
        m_slave.registers[{2, 19}] = c.raw;
        // With every bit on, the 0.0 expected for input 122 cannot come from an empty register.
        m_slave.registers[{2, 16}] = 0xFFFF;
        Poll(3);
        const auto snapshot = m_map.Snapshot();
        EXPECT_DOUBLE_EQ(snapshot->ReadAnalog(120, m_map.GetModbus()), c.load);
        EXPECT_DOUBLE_EQ(snapshot->ReadAnalog(121, m_map.GetModbus()), c.level);
        EXPECT_EQ(snapshot->ReadAnalog(122, m_map.GetModbus()), 0.0) << "a digital input has no value";
        EXPECT_EQ(snapshot->ReadAnalog(123, m_map.GetModbus()), 0.0) << "an undefined input";
        EXPECT_EQ(snapshot->ReadAnalog(120, nullptr), 0.0) << "without a register model";
    }

    // The register gone from the model: 0, not the last value.
    m_modbus.RemoveRegister(2, 18, false);
    EXPECT_EQ(m_map.Snapshot()->ReadAnalog(120, m_map.GetModbus()), 0.0);
    // Register 19 is still there and keeps the last polled value, 5000.
    EXPECT_DOUBLE_EQ(m_map.Snapshot()->ReadAnalog(121, m_map.GetModbus()), -300.0);
}
