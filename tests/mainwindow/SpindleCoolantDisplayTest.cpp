/*
 * Checks how spindle and coolant output bits show on five toggle buttons. Update reads the bits
 * through a callback, presses the toggles through the handler, and returns a value only when an
 * output has to be switched. The two flags tell whether M4 and M7 have buttons of their own;
 * without one, the state shows on a neighbour's button.
 */
#include "mainwindow/SpindleCoolantDisplay.h"
#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Kind = GUI_Handler::ControlKind;
// These are widget ids, counted from 1, not the bit numbers that Update asks for.
enum { Cw = 1, Torch, Ccw, Mist, Flood };

// The five toggles registered with the handler, and the display on them.
struct Toggles {
    // Kept apart from the fixture, so that a test can build a second, untouched set beside its
    // own.
    Toggles()
    {
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeySpindleCw, Cw);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyTorch, Torch);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeySpindleCcw, Ccw);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyMist, Mist);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyFlood, Flood);
    }
    // In the tests below index 1 is counter-clockwise and index 2 is mist.
    std::optional<bool> Show(std::array<bool, 4> bits, bool displayM4, bool displayM7)
    {
        return m_display.Update([&](int bit) { return bits[static_cast<std::size_t>(bit)]; }, displayM4, displayM7);
    }

    // The order matters: the handler is built on the widgets and the display on the handler.
    RecordingWidgets m_widgets;
    GUI_Handler m_handler{m_widgets, nullptr, nullptr};
    SpindleCoolantDisplay m_display{m_handler};
};

class SpindleCoolantDisplayTest : public ::testing::Test, public Toggles {};

TEST_F(SpindleCoolantDisplayTest, CounterClockwiseShowsOnTheSingleSpindleButtonAndTheTorch)
{
    Show({false, true, false, false}, false, true);
    EXPECT_TRUE(m_widgets[Cw].pressed);
    EXPECT_TRUE(m_widgets[Torch].pressed);
    EXPECT_TRUE(m_widgets[Ccw].pressed);

    Toggles separate;
    separate.Show({false, true, false, false}, true, true);
    EXPECT_FALSE(separate.m_widgets[Cw].pressed) << "with its own button M4 is not shown as M3";
    EXPECT_TRUE(separate.m_widgets[Ccw].pressed);
}

TEST_F(SpindleCoolantDisplayTest, MistAloneWithoutMistButtonsPressesBothAndSwitchesTheOutputOnce)
{
    EXPECT_EQ(Show({false, false, true, false}, true, false), std::optional<bool>(true));
    EXPECT_TRUE(m_widgets[Mist].pressed);
    EXPECT_TRUE(m_widgets[Flood].pressed);
    // Taken after the first update, so only writes of the repeated one would show.
    const int writes = m_widgets.writes;
    EXPECT_EQ(Show({false, false, true, false}, true, false), std::nullopt) << "nothing changed";
    EXPECT_EQ(m_widgets.writes, writes) << "an unchanged state writes no widget";
    // Switching off is reported once as false; the same bits again give no value.
    EXPECT_EQ(Show({false, false, false, false}, true, false), std::optional<bool>(false));
    EXPECT_FALSE(m_widgets[Flood].pressed);
    EXPECT_EQ(Show({false, false, false, false}, true, false), std::nullopt) << "switched off once";
}

} // namespace
