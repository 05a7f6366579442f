/*
 * Checks which mapped inputs are offered as hotkey signals and how a single input is described by
 * its number. Each test maps one input on a controller pin, one on a Modbus bit and one without a
 * pin, then asks HardwareSignals about them. Choices leaves out the input without a pin, while
 * Describe and RowText look up a given number.
 */
#include "hotkeys/HardwareSignals.h"

#include "driver/CorvaneModule.h"
#include "io/IoMapping.h"
#include "parameters/AxisMapping.h"

#include "support/ControllerMapping.h"

#include <gtest/gtest.h>

namespace {

class HardwareSignalsTest : public ::testing::Test {
protected:
    // m_signals already exists when the controller is added and the tests map their inputs, so its
    // answers must come from the mapping as it is at the time of the call.
    HardwareSignalsTest() { m_controller = AddController(m_map); }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
    AxisMapping m_axes;
    HardwareSignals m_signals{m_map, m_axes};
};

TEST_F(HardwareSignalsTest, OffersOnlyInputsOnAPinInNumberOrder)
{
    const int pin = m_controller->NextFreeInputPin(0);
    ASSERT_GT(pin, 0);
    // 160 is mapped before 150, so a list in order of assignment would fail the check.
    ASSERT_TRUE(m_map.AssignInputPin(160, pin, false, "start button"));
    ASSERT_TRUE(m_map.AssignInput(150, IoPin::ModbusBit(10, 3, 2), false, "pedal"));
    ASSERT_TRUE(m_map.AssignInput(170, IoPin(), false, "spare"));

    std::vector<std::string> texts;
    int previous = -1;
    for (const HardwareSignals::Choice& c : m_signals.Choices()) {
        EXPECT_GT(c.number, previous);
        previous = c.number;
        EXPECT_NE(c.number, 170) << "an input without pin cannot be switched";
        // Lower numbers are left out of the text comparison but still have to keep the ascending
        // order.
        if (c.number >= 150)
            texts.push_back(c.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"#I150 pedal", "#I160 start button"}));
}

TEST_F(HardwareSignalsTest, DescribesNameModuleAndPin)
{
    const int pin = m_controller->NextFreeInputPin(0);
    ASSERT_TRUE(m_map.AssignInputPin(160, pin, true, "start button"));
    ASSERT_TRUE(m_map.AssignInput(150, IoPin::ModbusBit(10, 3, 2), false, "pedal"));
    ASSERT_TRUE(m_map.AssignInput(170, IoPin(), false, "spare"));
    // PinName counts from the module's own first pin, while the mapping takes the overall pin
    // number, hence the subtraction.
    const std::string pinName = m_controller->PinName(pin - m_controller->GetBasePin());

    auto onModule = m_signals.Describe(160);
    ASSERT_TRUE(onModule);
    EXPECT_EQ(onModule->name, "start button");
    EXPECT_EQ(onModule->module, "#1");
    EXPECT_EQ(onModule->pin, pinName);
    EXPECT_EQ(m_signals.RowText(160), "start button on #1:" + pinName);

    auto onModbus = m_signals.Describe(150);
    ASSERT_TRUE(onModbus);
    EXPECT_EQ(onModbus->module, "") << "a Modbus bit sits on no module";
    EXPECT_EQ(onModbus->pin, IoPin::ModbusBit(10, 3, 2).GetText(nullptr));

    // A mapped input without a pin still has a description, with an empty pin text; the unmapped
    // 171 has none.
    auto unwired = m_signals.Describe(170);
    ASSERT_TRUE(unwired);
    EXPECT_EQ(unwired->pin, "");

    EXPECT_FALSE(m_signals.Describe(171));
    EXPECT_EQ(m_signals.RowText(171), "");
}

} // namespace
