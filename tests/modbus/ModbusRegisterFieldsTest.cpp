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
        EXPECT_EQ(fields.interval, "1500");
        EXPECT_TRUE(fields.write);

        ModbusRegisterForm back;
        ASSERT_TRUE(fields.ToForm(m_modbus, back));
        EXPECT_EQ(back.deviceAddress, c.address);
        EXPECT_EQ(back.number, c.number);
        EXPECT_EQ(back.interval, 1500);
        EXPECT_TRUE(back.write);
        EXPECT_FALSE(back.is32);
    }
}

TEST_F(ModbusRegisterFieldsTest, RefusesAddressesAndNumbersOutOfRange)
{
    struct Case {
        bool hex;
        const char* address;
        const char* number;
        bool accepted;
    };
    const Case cases[] = {
        {false, "1", "0", true},      {false, "255", "65535", true}, {true, "FF", "FFFF", true},
        {false, "0", "5", false},     {false, "256", "5", false},    {false, "", "5", false},
        {false, "12x", "5", false},   {false, "-1", "5", false},     {true, "100", "5", false},
        {false, "5", "65536", false}, {true, "5", "10000", false},   {false, "5", "-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.number);
        m_modbus.SetDisplayHex(c.hex);
        ModbusRegisterFields fields;
        fields.deviceAddress = c.address;
        fields.number = c.number;
        fields.interval = "100";
        ModbusRegisterForm form;
        form.deviceAddress = 42;
        EXPECT_EQ(fields.ToForm(m_modbus, form), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(form.deviceAddress, 42) << "a refused OK leaves the values alone";
        }
    }
}

TEST_F(ModbusRegisterFieldsTest, IntervalIsClampedAndNoNumberIsZero)
{
    struct Case {
        const char* text;
        int interval;
    };
    const Case cases[] = {
        {"200", 200},
        {"", 0},
        {"abc", 0},
        {"-5", 0},
        {"86400000", Modbus::kMaxInterval},
        {"86400001", Modbus::kMaxInterval},
        {"2147483648", Modbus::kMaxInterval},
        {"99999999999999999999999", Modbus::kMaxInterval},
        {" 300 ", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ModbusRegisterFields::ParseInterval(c.text), c.interval);
    }
}

} // namespace
