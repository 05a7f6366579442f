/*
 * Checks the texts that describe a machine stop, which depend on a stop code or bit mask, the
 * inputs that are on and the axis mapping. The fixture supplies both inputs and mapping, so a test
 * swaps either one and asks for the text again. Texts fall back to a general wording when no
 * switch, name or axis matches.
 */
#include "realmachine/MachineStopTexts.h"

#include "io/BackEndSignals.h"
#include "io/IoMapping.h"
#include "parameters/AxisMapping.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class FakeInputs final : public BackEndSignals {
public:
    bool GetInput(int signal) const override { return on.count(signal) != 0; }
    bool GetOutputState(int) const override { return false; }
    void SetOutputUnbuffered(int, bool) override {}
    std::set<int> on;
};

// Channels X, Y, Z in use.
class MachineStopTextsTest : public ::testing::Test {
protected:
    MachineStopTextsTest()
    {
        // One axis number per slot, 1 to 3 for X to Z; 0 marks an unused slot.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        auto axes = std::make_shared<AxisMapping>();
        axes->Assign(names);
        m_axes = axes;
        m_map.Publish();
    }

    IoMapping m_map;
    FakeInputs m_inputs;
    std::shared_ptr<const AxisMapping> m_axes;
    // Stays last, since it is built from the members above; the lambda reads m_axes when called,
    // so a mapping assigned later takes effect.
    MachineStopTexts m_texts{m_map, m_inputs, [this] { return m_axes; }};
};

} // namespace

TEST_F(MachineStopTextsTest, SwitchTextsNameTheFirstSwitchOn)
{
    struct Case {
        int32_t code;
        std::set<int> on;
        std::string text;
    };
    // Switches outrank the code: -102 with input 1 on gives the emergency text. Minus limits begin
    // at 20 and plus limits at 40, so {42, 20} names X's minus limit first.
    const Case cases[] = {
        {-101, {}, "emergency stop switch triggered"},
        {-102, {1, 20}, "emergency stop switch triggered"},
        {-102, {}, "limit or home switch triggered"},
        {-101, {42, 20}, "limit or home switch triggered: limit- axis X"},
        {-102, {42}, "limit or home switch triggered: limit+ axis Z"},
        {-102, {30, 25}, "limit or home switch triggered"}, // home switches and unused channels are not scanned
    };
    for (const Case& c : cases) {
        m_inputs.on = c.on;
        EXPECT_EQ(m_texts.SwitchErrorText(c.code), c.text) << c.code;
    }
}

// A gantry's slave drive has limit switches of its own; on a machine whose
// slots name the axes in another order a switch is named by its drive.
TEST_F(MachineStopTextsTest, SwitchTextsNameTheSwitchesOfEveryDrive)
{
    struct Case {
        int names[AxisMapping::NumSlots];
        std::set<int> on;
        std::string text;
    };
    // Input 23 is slot 3, the second to name axis 2, hence Y(s); 41 is slot 1, hence Y(m).
    const Case cases[] = {
        {{1, 2, 3, 2}, {23}, "limit or home switch triggered: limit- axis Y(s)"},
        {{1, 2, 3, 2}, {41}, "limit or home switch triggered: limit+ axis Y(m)"},
        {{2, 1, 3}, {40}, "limit or home switch triggered: limit+ axis Y"},
        {{2, 1, 3}, {21}, "limit or home switch triggered: limit- axis X"},
    };
    for (const Case& c : cases) {
        auto axes = std::make_shared<AxisMapping>();
        axes->Assign(c.names);
        m_axes = axes;
        m_inputs.on = c.on;
        EXPECT_EQ(m_texts.SwitchErrorText(-102), c.text) << *c.on.begin();
    }
}

TEST_F(MachineStopTextsTest, AlarmAndServoTexts)
{
    EXPECT_EQ(m_texts.AlarmErrorText(2), "Alarm triggered: alarm 1");
    EXPECT_EQ(m_texts.AlarmErrorText(3), "Alarm triggered: alarm 2");
    // Without a named signal the number is one below the signal's: 2 gives #1.
    IoMapping bare;
    bare.ClearSignals();
    bare.Publish();
    const MachineStopTexts noSignals(bare, m_inputs, [this] { return m_axes; });
    EXPECT_EQ(noSignals.AlarmErrorText(2), "alarm input #1 triggered");
    EXPECT_EQ(noSignals.AlarmErrorText(3), "alarm input #2 triggered");

    // One bit per slot: 0x1 | 0x4 is slots 0 and 2.
    EXPECT_EQ(m_texts.ServoErrorText(0x1 | 0x4), "servo drive of axis X, Z is not ready");
    EXPECT_EQ(m_texts.ServoErrorText(0x8 | 0x100), "one or more servo drives not ready") << "unused channels";
    EXPECT_EQ(m_texts.ServoErrorText(0), "one or more servo drives not ready");
}
