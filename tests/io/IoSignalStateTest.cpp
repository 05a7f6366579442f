/*
 * Checks that a captured signal state can undo a series of edits on a live mapping. The test
 * captures, edits as a configuration page would, restores and captures again, and comparing the
 * two captures is the main check. Safety level, pin order and pin reservations are then looked at
 * one by one through the mapping itself.
 */
#include "io/IoSignalState.h"

#include "io/IoMapping.h"

#include "support/ControllerMapping.h"

#include <gtest/gtest.h>

namespace {

class IoSignalStateTest : public ::testing::Test {
protected:
    IoSignalStateTest() { m_controller = AddController(m_map); }
    int FreeOutputPin(int after = 0) const { return m_controller->NextFreeOutputPin(after); }
    int FreeInputPin(int after = 0) const { return m_controller->NextFreeInputPin(after); }

    IoMapping m_map;
    CorvaneModule* m_controller = nullptr;
};

TEST_F(IoSignalStateTest, RestoreUndoesEveryEditWithThePinReservations)
{
    const int in1 = FreeInputPin();
    const int out1 = FreeOutputPin();
    const int out2 = FreeOutputPin(out1);
    ASSERT_TRUE(m_map.AssignInputPin(150, in1, true, "door"));
    ASSERT_TRUE(m_map.AssignOutputPin(160, out1, "lamp"));
    ASSERT_TRUE(m_map.AssignOutputPin(160, out2, "lamp"));
    ASSERT_TRUE(m_map.SetSafetyLevel(160, 3));
    const IoSignalState before = IoSignalState::Capture(m_map);

    // The edits a configuration page makes: remove, move a pin last, new signals.
    m_map.RemoveInput(150);
    // Input 150 has just given up its pin, so this search from the start can return that same pin.
    // Restore then has to take it away from 151.
    const int in2 = FreeInputPin();
    ASSERT_TRUE(m_map.AssignInputPin(151, in2, false, "new"));
    const int out3 = FreeOutputPin(out2);
    ASSERT_TRUE(m_map.AssignOutputPin(171, out3, "new"));
    // Later pins move up when one is removed. The list goes from out1, out2 to out2, then to out2,
    // out1, and the two removals of slot 0 below empty it.
    m_map.RemoveOutputPin(160, m_map.GetOutput(160)->m_pins[0]);
    ASSERT_TRUE(m_map.AssignOutputPin(160, out1, "lamp"));
    m_map.RemoveOutputPin(160, m_map.GetOutput(160)->m_pins[0]);
    m_map.RemoveOutputPin(160, m_map.GetOutput(160)->m_pins[0]);
    EXPECT_EQ(m_map.GetOutput(160), nullptr) << "a custom output without pins goes";
    EXPECT_FALSE(IoSignalState::Capture(m_map) == before);

    before.Restore(m_map);
    EXPECT_TRUE(IoSignalState::Capture(m_map) == before);
    const OutputSignal* lamp = m_map.GetOutput(160);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetSafetyLevel(), 3) << "the safety level comes back with the output";
    // Slot 1 held out1 after the move, so finding out2 here shows that the captured order is back.
    EXPECT_EQ(lamp->m_pins[1], IoPin::ModulePin(out2));
    EXPECT_EQ(m_map.GetInput(151), nullptr);
    EXPECT_EQ(m_map.GetOutput(171), nullptr);
    // Reservations follow: the restored pins are taken again, the new one is free.
    EXPECT_FALSE(m_map.AssignOutputPin(170, out2, "steals the lamp pin"));
    EXPECT_TRUE(m_map.AssignOutputPin(172, out3, "takes the freed pin"));
}

} // namespace
