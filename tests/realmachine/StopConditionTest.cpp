/*
 * Exercises a stop condition made of one entry per module, where each entry holds select masks for
 * stop and estop plus the input levels that trigger them. AddSignal resolves a signal through the
 * mapping snapshot to a module and a bit, and Check compares those bits with the modules' input
 * words, giving 0 for nothing, 1 for a stop and 2 for an estop. The controller takes the first
 * entry. A condition is registered only when a further module takes part, and the registration
 * holds its own copy.
 */
#include "realmachine/StopCondition.h"
#include "realmachine/RegisteredStopCondition.h"

#include "driver/CorvaneModule.h"
#include "driver/IoExtModule.h"
#include "io/IoMapping.h"

#include <gtest/gtest.h>

namespace {

// A controller (global pins 0..39) and an I/O extension behind it; limit
// switches of channel 0 on the controller, input 58 on the extension.
class StopConditionTest : public ::testing::Test {
protected:
    // The controller is added first, so its global pins start at 0 and the extension's at 40. The
    // two addresses differ in the last byte, which keeps the modules apart. The raw pointers own
    // nothing: they rely on m_map to keep the modules alive once the local shared pointers are
    // gone.
    StopConditionTest()
    {
        auto controller = std::make_shared<CorvaneModule>();
        auto extension = std::make_shared<IoExtModule>();
        const uint8_t a[6] = {0, 1, 2, 3, 4, 5};
        const uint8_t b[6] = {0, 1, 2, 3, 4, 6};
        controller->m_mac.Set(a);
        extension->m_mac.Set(b);
        m_controller = controller.get();
        m_extension = extension.get();
        m_map.SetModule(controller);
        m_map.SetModule(extension);
        m_map.NumberPins();
        EXPECT_TRUE(m_map.AssignInputPin(20, 22, false, ""));
        EXPECT_TRUE(m_map.AssignInputPin(40, 23, false, ""));
        EXPECT_TRUE(m_map.AssignInputPin(30, 24, true, "")); // an active-low home switch
        m_extPin = m_extension->NextFreeInputPin(0);
        // The extension's free pin is local to that module, so its global number is 40 plus that
        // pin.
        EXPECT_TRUE(m_map.AssignInputPin(58, 40 + m_extPin, false, ""));
        EXPECT_TRUE(m_map.AssignInput(59, IoPin::NetPin(2), false, ""));
        m_map.Publish();
    }

    // Mask of one controller input. Global and local pin numbers agree here because the
    // controller's pins start at 0.
    uint32_t ControllerBit(int pin) const { return 1u << m_controller->InputBitOfPin(pin); }
    uint32_t ExtensionBit() const { return 1u << m_extension->InputBitOfPin(m_extPin); }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
    IoExtModule* m_extension = nullptr;
    int m_extPin = 0;
    RegisteredStopCondition m_registered;
};

} // namespace

// After Reset the extension's entry is gone and the controller's masks are all 0. Without a
// controller in the mapping there is no entry at all, and setting such a condition registers
// nothing.
TEST_F(StopConditionTest, ResetKeepsOnlyTheController)
{
    StopCondition c(m_map.Snapshot(), 58, true, false);
    ASSERT_EQ(c.EntryCount(), 2);
    c.AddSignal(20, false, false);
    c.Reset();
    ASSERT_EQ(c.EntryCount(), 1);
    EXPECT_EQ(c.ModuleAt(0), m_controller);
    EXPECT_EQ(c.Sel(0) | c.Esel(0) | c.St(0), 0u);

    IoMapping empty;
    StopCondition none(empty.Snapshot());
    EXPECT_EQ(none.EntryCount(), 0);
    none.SetStopCondition(nullptr, m_registered);
    EXPECT_FALSE(m_registered.IsRegistered());
}

// A signal sits in either esel or sel, and adding it again replaces its earlier role and level.
// Signals without a physical pin, or outside the mapping, leave the masks as they were.
TEST_F(StopConditionTest, MasksAndLevels)
{
    StopCondition c(m_map.Snapshot());
    c.AddSignal(20, true, false);
    c.AddSignal(20, true, false);
    EXPECT_EQ(c.Esel(0), ControllerBit(22)) << "one bit for the same signal twice";
    c.AddSignal(20, false, false);
    EXPECT_EQ(c.Esel(0), 0u) << "moved from esel to sel";
    EXPECT_EQ(c.Sel(0), ControllerBit(22));
    EXPECT_EQ(c.St(0), ControllerBit(22)) << "not inverted, when active: level 1";

    c.AddSignal(30, false, false);
    EXPECT_EQ(c.St(0) & ControllerBit(24), 0u) << "inverted, when active: level 0";
    c.AddSignal(30, false, true);
    EXPECT_EQ(c.St(0) & ControllerBit(24), ControllerBit(24)) << "inverted, when inactive: level 1";

    c.AddSignal(59, true, false); // a net
    c.AddSignal(21, true, false); // no pin
    c.AddSignal(3000, true, false);
    EXPECT_EQ(c.EntryCount(), 1);
    EXPECT_EQ(c.Esel(0), 0u);
}

TEST_F(StopConditionTest, RegisteredOnlyWithASecondModule)
{
    StopCondition base(m_map.Snapshot());
    base.AddSignal(20, true, false);
    base.AddSignal(40, true, false);
    base.SetStopCondition(nullptr, m_registered);
    EXPECT_FALSE(m_registered.IsRegistered()) << "the controller watches its own inputs";

    {
        // The copy is independent of base, so adding the extension signal gives only the variant a
        // second entry.
        StopCondition variant = base;
        variant.AddSignal(58, false, false);
        ASSERT_EQ(variant.EntryCount(), 2);
        EXPECT_EQ(variant.Sel(1), ExtensionBit());
        variant.SetStopCondition(nullptr, m_registered);
        ASSERT_TRUE(m_registered.IsRegistered());
        variant.RemoveSignal(58);
        EXPECT_EQ(variant.Sel(1), 0u);
        EXPECT_EQ(variant.EntryCount(), 2) << "the entry stays";
    }
    m_extension->m_inputWord = ExtensionBit();
    EXPECT_EQ(m_registered.Check(nullptr), 1) << "the registered copy outlives the variant";
    // The extension's input word still has its bit set, so the 0 from Check comes from the
    // clearing and not from a changed input.
    StopCondition::ClearStopCondition(*m_map.Snapshot(), nullptr, m_registered);
    EXPECT_FALSE(m_registered.IsRegistered());
    EXPECT_EQ(m_registered.Check(nullptr), 0);
}

TEST_F(StopConditionTest, CheckWithAndWithoutReadingInputs)
{
    StopCondition c(m_map.Snapshot());
    c.AddSignal(20, true, false);  // estop on limit-
    c.AddSignal(58, false, false); // stop on the extension
    struct Case {
        uint32_t controllerWord;
        uint32_t extensionWord;
        bool readInputs;
        int expected;
    };
    // With readInputs true the controller's entry is passed over, so its active limit switch
    // yields 0 while the extension still counts. In the last row both entries hit and the result
    // is the controller's 2, not the extension's 1.
    const Case cases[] = {
        {0, 0, false, 0},
        {ControllerBit(22), 0, false, 2},
        {ControllerBit(22), 0, true, 0}, // left to the controller
        {0, ExtensionBit(), true, 1},
        {ControllerBit(22), ExtensionBit(), false, 2}, // the first entry decides
    };
    for (const Case& k : cases) {
        m_controller->m_inputWord = k.controllerWord;
        m_extension->m_inputWord = k.extensionWord;
        EXPECT_EQ(c.Check(nullptr, k.readInputs), k.expected)
            << k.controllerWord << " " << k.extensionWord << " " << k.readInputs;
    }

    StopCondition both(m_map.Snapshot());
    both.AddSignal(20, true, false);
    both.AddSignal(40, false, false);
    m_controller->m_inputWord = ControllerBit(22) | ControllerBit(23);
    EXPECT_EQ(both.Check(nullptr, false), 2) << "a stop and an estop hit in one entry";
    // Signal 40 is not inverted, so "when inactive" means level 0, and an input word of 0 matches
    // it.
    StopCondition inactive(m_map.Snapshot(), 40, false, true);
    m_controller->m_inputWord = 0;
    EXPECT_EQ(inactive.Check(nullptr, false), 1) << "triggers while the switch is off";
}
