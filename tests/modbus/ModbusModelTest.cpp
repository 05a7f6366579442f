/*
 * Checks the in-memory model of devices and registers, with no link attached and nothing polled.
 * Registers are found and ordered by a packed key, and a device lives through them: the first
 * register added creates it and removing the last one frees it. Tests edit the model through
 * Modbus and then look at it by key, by address or by walking the lists.
 */
#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ModbusModelTest : public ::testing::Test {
protected:
    // A null argument starts the walk and a null result ends it, so the keys come out in the
    // model's own order.
    std::vector<uint32_t> Keys() const
    {
        std::vector<uint32_t> keys;
        for (const ModbusRegister* r = m_modbus.GetNextRegister(nullptr); r != nullptr; r = m_modbus.GetNextRegister(r))
            keys.push_back(r->GetKey());
        return keys;
    }
    std::vector<int> Addresses() const
    {
        std::vector<int> out;
        for (const ModbusDevice* d = m_modbus.GetNextDevice(nullptr); d != nullptr; d = m_modbus.GetNextDevice(d))
            out.push_back(d->GetAddress());
        return out;
    }

    FakeClock m_clock;
    Modbus m_modbus{m_clock};
};

TEST_F(ModbusModelTest, KeyPacksDeviceNumberAndAccess)
{
    // The access flag is bit 0, the register number bits 1 to 16 and the device address the bits
    // from 17 up: 131072 + 200 = 131272 here.
    EXPECT_EQ(ModbusRegister::MakeKey(1, 100, false), (1u << 17) | (100u << 1));
    // 8 address bits, 16 number bits and the flag fill 25 bits.
    EXPECT_EQ(ModbusRegister::MakeKey(255, 65535, true), 0x1FFFFFFu);
    // Out-of-range parts are masked, never spilled into the neighbour field.
    EXPECT_EQ(ModbusRegister::MakeKey(0x101, 0x10002, true), ModbusRegister::MakeKey(1, 2, true));
}

TEST_F(ModbusModelTest, ReadAndWriteTwinsWalkInKeyOrder)
{
    // Added out of order on purpose: the walk has to sort by device, then number, then read before
    // write.
    m_modbus.AddRegister(2, "B", 5, "b", 100, false, false);
    m_modbus.AddRegister(1, "A", 100, "w", 100, true, false);
    m_modbus.AddRegister(1, "A", 100, "r", 100, false, false);
    m_modbus.AddRegister(1, "A", 7, "x", 100, true, true);
    const std::vector<uint32_t> expected = {ModbusRegister::MakeKey(1, 7, true), ModbusRegister::MakeKey(1, 100, false),
                                            ModbusRegister::MakeKey(1, 100, true),
                                            ModbusRegister::MakeKey(2, 5, false)};
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(m_modbus.FindDevice(1)->GetRegisterCount(), 3);
    EXPECT_TRUE(m_modbus.HasRegister(1, 100, 0));
    EXPECT_TRUE(m_modbus.HasRegister(1, 100, 1));
    EXPECT_FALSE(m_modbus.HasRegister(1, 101, 0));
}

TEST_F(ModbusModelTest, LastRegisterAddedNamesTheDeviceAndUpdateKeepsCount)
{
    m_modbus.AddRegister(3, "A", 4, "a", 100, false, false);
    m_modbus.AddRegister(3, "B", 5, "b", 100, false, false);
    EXPECT_EQ(m_modbus.FindDevice(3)->GetName(), "B");
    // Number 5 exists already, so this updates the register in place. The device takes the name C,
    // but the count stays at 2.
    m_modbus.AddRegister(3, "C", 5, "b2", 300, false, true);
    EXPECT_EQ(m_modbus.FindDevice(3)->GetRegisterCount(), 2);
    const ModbusRegister* reg = m_modbus.FindRegister(ModbusRegister::MakeKey(3, 5, false));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->GetName(), "b2");
    EXPECT_EQ(reg->GetPollInterval(), 300);
    EXPECT_TRUE(reg->Is32Bit());
}

TEST_F(ModbusModelTest, MovingTheLastRegisterFreesTheDevice)
{
    m_modbus.AddRegister(3, "A", 4, "a", 100, false, false);
    m_modbus.AddRegister(6, "B", 1, "b", 100, false, false);
    // A move is a remove followed by an add. Register 4 was the only one of device 3, so the
    // device goes with it.
    m_modbus.RemoveRegister(3, 4, false);
    m_modbus.AddRegister(6, "B", 4, "a", 100, false, false);
    EXPECT_EQ(Addresses(), std::vector<int>{6});
    EXPECT_EQ(m_modbus.FindDevice(6)->GetRegisterCount(), 2);
    // Removing a device takes its registers along.
    m_modbus.RemoveDevice(m_modbus.FindDevice(6));
    EXPECT_EQ(m_modbus.GetNumDevices(), 0);
    EXPECT_EQ(m_modbus.GetNumRegisters(), 0);
}

TEST_F(ModbusModelTest, CopyGoesOnlyToAFreeAddress)
{
    m_modbus.AddRegister(2, "Drive", 10, "r", 200, false, false);
    m_modbus.AddRegister(2, "Drive", 11, "w", 100, true, true);
    m_modbus.AddRegister(5, "Other", 1, "o", 100, false, false);
    EXPECT_TRUE(m_modbus.CopyDevice(m_modbus.FindDevice(2), 4));
    const ModbusDevice* copy = m_modbus.FindDevice(4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Drive");
    EXPECT_EQ(copy->GetRegisterCount(), 2);
    const ModbusRegister* w = m_modbus.FindRegister(ModbusRegister::MakeKey(4, 11, true));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Is32Bit());
    EXPECT_EQ(m_modbus.FindRegister(ModbusRegister::MakeKey(4, 10, false))->GetPollInterval(), 200);
    // The source keeps its registers; this is a copy, not a move.
    EXPECT_EQ(m_modbus.FindDevice(2)->GetRegisterCount(), 2);

    // Address 5 is taken, so the copy is refused and nothing of device 5 is merged or renamed.
    EXPECT_FALSE(m_modbus.CopyDevice(m_modbus.FindDevice(2), 5));
    EXPECT_EQ(m_modbus.FindDevice(5)->GetRegisterCount(), 1);
    EXPECT_EQ(m_modbus.FindDevice(5)->GetName(), "Other");
}

TEST_F(ModbusModelTest, FreeAddressIsTheLowestGapOrNone)
{
    for (int a : {1, 2, 4})
        m_modbus.AddRegister(a, "", 1, "", 100, false, false);
    EXPECT_EQ(m_modbus.GetFreeDeviceAddress(), 3);
    // Address 4 is added a second time, which only updates its register, so the total is still
    // 255.
    for (int a = 3; a <= 255; ++a)
        m_modbus.AddRegister(a, "", 1, "", 100, false, false);
    EXPECT_EQ(m_modbus.GetNumDevices(), 255);
    EXPECT_EQ(m_modbus.GetFreeDeviceAddress(), -1);
    // The -1 of a full bus is passed straight on and must be refused like any address out of
    // range.
    EXPECT_FALSE(m_modbus.CopyDevice(m_modbus.FindDevice(1), m_modbus.GetFreeDeviceAddress()));
}

TEST_F(ModbusModelTest, AddressesOutsideTheBusRangeAreRefused)
{
    // Masked to 8 bits as in MakeKey, -1 and 511 would both become 255, a valid address, so the
    // range must be checked before a key is made.
    for (int address : {0, 256, -1, 511}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(m_modbus.AddRegister(address, "", 1, "", 100, false, false));
    }
    EXPECT_EQ(m_modbus.GetNumDevices(), 0);
    m_modbus.AddRegister(9, "", 1, "", 100, false, false);
    ModbusDevice* device = m_modbus.FindDevice(9);
    EXPECT_FALSE(m_modbus.ChangeDeviceAddress(device, 0));
    // 265 & 0xFF is 9, the device's present address, so masking would hide the error.
    EXPECT_FALSE(m_modbus.ChangeDeviceAddress(device, 265));
    EXPECT_EQ(device->GetAddress(), 9);
}

TEST_F(ModbusModelTest, ChangedAddressRekeysTheRegisters)
{
    m_modbus.AddRegister(9, "", 1, "", 100, false, false);
    m_modbus.AddRegister(9, "", 2, "", 100, true, false);
    m_modbus.AddRegister(12, "", 1, "", 100, false, false);
    // Address 12 is in use; a refused change must leave device 9 where it is for the next call.
    EXPECT_FALSE(m_modbus.ChangeDeviceAddress(m_modbus.FindDevice(9), 12));
    ASSERT_TRUE(m_modbus.ChangeDeviceAddress(m_modbus.FindDevice(9), 20));
    EXPECT_EQ(m_modbus.FindDevice(9), nullptr);
    EXPECT_TRUE(m_modbus.HasRegister(20, 1, 0));
    EXPECT_TRUE(m_modbus.HasRegister(20, 2, 1));
    EXPECT_FALSE(m_modbus.HasRegister(9, 1, 0));
    EXPECT_EQ(Addresses(), (std::vector<int>{12, 20}));
}

TEST_F(ModbusModelTest, AxisRegisterResolvesOnlyToAReadRegister)
{
    // Both twins share number 30, so only the access flag in the key tells them apart.
    m_modbus.AddRegister(4, "", 30, "", 100, true, true);
    m_modbus.AddRegister(4, "", 30, "", 100, false, true);
    const ModbusRegister* reg = m_modbus.FindRegister(ModbusRegister::MakeKey(4, 30, false));
    m_modbus.SetAxisStepMode(2, 1);
    m_modbus.SetAxisRegister(2, reg);
    EXPECT_EQ(m_modbus.GetAxisRegister(2), reg);
    EXPECT_EQ(m_modbus.GetAxisStepMode(2), 1);
    // Clearing the register also resets the step mode to 0.
    m_modbus.SetAxisRegister(2, nullptr);
    EXPECT_EQ(m_modbus.GetAxisRegister(2), nullptr);
    EXPECT_EQ(m_modbus.GetAxisStepMode(2), 0);
    // Axis 9 is out of range: the set is ignored and the getters fall back to 0 or null.
    m_modbus.SetAxisStepMode(9, 2);
    EXPECT_EQ(m_modbus.GetAxisStepMode(9), 0);
    EXPECT_EQ(m_modbus.GetAxisRegister(-1), nullptr);
}

TEST_F(ModbusModelTest, NumberTextFollowsTheHexFlag)
{
    m_modbus.SetDisplayHex(true);
    // The second argument is the least number of hex digits, so 10 gets a leading zero.
    EXPECT_EQ(m_modbus.FormatNumber(10, 2), "0A");
    EXPECT_EQ(m_modbus.FormatNumber(8000, 4), "1F40");
    EXPECT_EQ(m_modbus.ParseNumber("1F40"), 8000);
    m_modbus.SetDisplayHex(false);
    EXPECT_EQ(m_modbus.FormatNumber(8000, 4), "8000");
    // In decimal the text has to be a number as a whole: 1F40 gives 0, not the leading 1.
    EXPECT_EQ(m_modbus.ParseNumber("1F40"), 0);
    EXPECT_EQ(m_modbus.ParseNumber("255"), 255);
}

} // namespace
