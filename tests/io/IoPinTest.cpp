/*
 * Checks the small value types below the mapping: how signal names are built from number, stored
 * name and axis layout, how an IoPin is shown, compared and packed into a Modbus key, and how
 * signals scale a register or fill their pin list. No module or mapping is involved; each test
 * builds its objects directly and looks at their results.
 */
#include "io/IoPin.h"
#include "io/InputSignal.h"
#include "io/OutputSignal.h"
#include "io/PredefinedSignals.h"

#include "parameters/AxisMapping.h"

#include <gtest/gtest.h>

namespace {

// Slots 0..3 named X, Y, Z, X: channel X is a gantry of axes 0 (master) and 3;
// axis 7 drives no channel.
AxisMapping GantryMapping()
{
    // The values 1, 2 and 3 stand for X, Y and Z, and 0 for no channel. The second 1 makes slot 3
    // the slave of slot 0.
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 1, 0, 0, 0, 0, 0};
    AxisMapping axes;
    axes.Assign(names);
    return axes;
}

// Holds the name as the table stores it; GetName then makes the shown text for the given axes.
InputSignal Predefined(int n)
{
    InputSignal in;
    in.m_number = n;
    in.m_name = PredefinedSignals::InputName(n);
    return in;
}

} // namespace

TEST(SignalNamesTest, InputNamesFollowTheAxesAndDirections)
{
    const AxisMapping axes = GantryMapping();
    struct Case {
        int number;
        std::string name;
    };
    // For the axis signals the last digit is the axis: 13 is axis 3, the slave of X, and 21 is
    // axis 1, Y. Input 47 belongs to axis 7, which has no channel and is shown by its number.
    const Case cases[] = {
        {19, "spare 19"},
        {29, "spare 29"},
        {39, "spare 39"},
        {49, "VFD speed OK"},
        {10, "servo ready axis X(m)"},
        {13, "servo ready axis X(s)"},
        {21, "limit- axis Y"},
        {47, "limit+ axis 7"},
        {70, "handwheel macro 1 button"},
        {72, "handwheel X+ button"},
        {77, "handwheel Z- button"},
        {1, "emergency stop"},
    };
    for (const Case& c : cases) {
        InputSignal in = Predefined(c.number);
        if (c.number < 40 && c.number % 10 == 9)
            in.m_name = "spare " + std::to_string(c.number); // the number ends in 9: never an axis pattern
        if (c.number >= 70)
            in.m_name = PredefinedSignals::HandsetInputName(c.number, 1);
        EXPECT_EQ(in.GetName(axes), c.name) << c.number;
    }
    InputSignal custom;
    custom.m_number = 150;
    custom.m_name = "my limit axis%d";
    EXPECT_EQ(custom.GetName(axes), "my limit axis%d") << "a custom name is shown as entered";
}

TEST(SignalNamesTest, OutputNamesAndPredefinedTables)
{
    OutputSignal led;
    // No m_name is set, so the text comes from the number alone.
    led.m_number = 63;
    EXPECT_EQ(led.GetName(), "handwheel axis3 LED");
    OutputSignal light;
    light.m_number = 24;
    light.m_name = PredefinedSignals::OutputName(24);
    EXPECT_EQ(light.GetName(), "traffic light red");
    EXPECT_EQ(PredefinedSignals::OutputSafetyLevel(24), 3);
    EXPECT_EQ(PredefinedSignals::OutputSafetyLevel(3), 0);
    EXPECT_TRUE(PredefinedSignals::InputIsActiveLow(1));
    EXPECT_TRUE(PredefinedSignals::InputIsActiveLow(14));
    EXPECT_FALSE(PredefinedSignals::InputIsActiveLow(24));
    EXPECT_EQ(PredefinedSignals::HandsetInputName(78, 0), "") << "variant 1 only";
    EXPECT_EQ(PredefinedSignals::HandsetOutputName(71, 1), "handwheel exhaust LED");
    EXPECT_TRUE(InputSignal::NeedsMainModule(30));
    EXPECT_TRUE(InputSignal::NeedsMainModule(9));
    EXPECT_FALSE(InputSignal::NeedsMainModule(39));
}

TEST(IoPinTest, TextsKeysAndEquality)
{
    EXPECT_EQ(IoPin::ModbusBit(1, 0x12, 3).GetText(nullptr), "MB: 0012-3");
    EXPECT_EQ(IoPin::NetPin(5).GetText(nullptr), "net #N5");
    EXPECT_EQ(IoPin().GetText(nullptr), "0");
    EXPECT_EQ(IoPin::ModulePin(7).GetText(nullptr), "") << "no module holds the number";

    // Device sits from bit 17 up, register in bits 1 to 16, the argument in bit 0: 0x20000 + 0x200
    // + 1 = 0x20201.
    EXPECT_EQ(IoPin::ModbusBit(1, 0x0100, 0).GetModbusKey(1), (1u << 17) | (0x0100u << 1) | 1u);
    EXPECT_EQ(IoPin::ModbusBit(0x1FF, 0x1FFFF, 0).GetModbusKey(0), (0xFFu << 17) | (0xFFFFu << 1))
        << "device and register are cut to 8 and 16 bits";

    // Comparing with a default pin therefore cannot tell whether a pin is unset; IsAssigned does.
    EXPECT_NE(IoPin(), IoPin()) << "two unset pins never match";
    EXPECT_NE(IoPin::ModbusBit(1, 2, 3), IoPin::ModbusBit(1, 2, 4));
    EXPECT_EQ(IoPin::ModbusBit(1, 2, 3), IoPin::ModbusBit(1, 2, 3));
    EXPECT_NE(IoPin::ModulePin(5), IoPin::NetPin(5));
    EXPECT_EQ(IoPin::NetPin(5), IoPin::NetPin(5));

    // Module pin 0 counts as no pin, whereas net 0 is a real net.
    EXPECT_FALSE(IoPin::ModulePin(0).IsAssigned());
    EXPECT_TRUE(IoPin::NetPin(0).IsAssigned());
}

TEST(SignalTest, AnalogueRangeWithEqualRegisterEndsIsRefused)
{
    InputSignal in;
    EXPECT_FALSE(in.SetRange(0.0, 10.0, 100, 100));
    EXPECT_FALSE(in.m_hasRange);
    // With no range accepted, Scale gives 0 and not the raw register value.
    EXPECT_DOUBLE_EQ(in.Scale(100), 0.0);
    ASSERT_TRUE(in.SetRange(0.0, 10.0, 0, 4000));
    // Linear between the ends: 2000 / 4000 * 10 = 5.
    EXPECT_DOUBLE_EQ(in.Scale(2000), 5.0);
    EXPECT_DOUBLE_EQ(in.Scale(4000), 10.0);
}

TEST(OutputSignalTest, PinListIsFullWithTenPins)
{
    OutputSignal out;
    // Pins start at 1, since module pin 0 would count as unassigned and leave a gap.
    for (int i = 0; i < OutputSignal::kMaxPins - 1; ++i)
        out.m_pins[static_cast<size_t>(i)] = IoPin::ModulePin(i + 1);
    EXPECT_FALSE(out.IsPinListFull());
    out.m_pins[OutputSignal::kMaxPins - 1] = IoPin::ModulePin(20);
    EXPECT_TRUE(out.IsPinListFull());
    // FindPin returns the slot, not the pin number: pin 20 sits in the last slot, 9.
    EXPECT_EQ(out.FindPin(IoPin::ModulePin(20)), 9);
}
