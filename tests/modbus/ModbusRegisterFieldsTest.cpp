/*
 * Checks how a register form with numeric values is turned into the text fields shown for editing,
 * where the model's hex flag picks the base.
 */
#include "modbus/ModbusRegisterFields.h"

#include "modbus/Modbus.h"

#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ModbusRegisterFieldsTest : public ::testing::Test {
protected:
    FakeClock m_clock;
    Modbus m_modbus{m_clock};
};

TEST_F(ModbusRegisterFieldsTest, ShowsAddressAndNumberInTheDisplayBase)
{
    struct Case {
        bool hex;
        int address;
        int number;
        const char* shownAddress;
        const char* shownNumber;
    };
    // In hex the address is padded to two digits and the number to four: 26 is 1A and 256 is 0100.
    // Decimal has no padding.
    const Case cases[] = {
        {true, 26, 256, "1A", "0100"},
        {true, 10, 8000, "0A", "1F40"},
        {false, 26, 256, "26", "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownAddress);
        m_modbus.SetDisplayHex(c.hex);
        ModbusRegisterForm form;
        form.deviceAddress = c.address;
        form.number = c.number;
        form.interval = 1500;
        form.write = true;
        const auto fields = ModbusRegisterFields::FromForm(m_modbus, form);
        EXPECT_EQ(fields.deviceAddress, c.shownAddress);
        EXPECT_EQ(fields.number, c.shownNumber);
        // The interval stays decimal in the hex rows too; 1500 would be 5DC otherwise.
        EXPECT_EQ(fields.interval, "1500");
        EXPECT_TRUE(fields.write);
        EXPECT_FALSE(fields.is32);
    }
}

} // namespace
