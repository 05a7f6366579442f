/*
 * Drives Update with a THC state and a flag for a running program, then reads the outcome from
 * recording widgets. The handler maps a key to its registered controls, so the display needs no
 * control ids. The widgets' write count shows whether an update touched them at all.
 */
#include "mainwindow/ThcControlsDisplay.h"
#include "RecordingWidgets.h"
#include "interpreter/ThcState.h"
#include "mainwindow/GUI_Handler.h"

#include <gtest/gtest.h>

namespace {

using Kind = GUI_Handler::ControlKind;
enum { ThcProgram = 1, ThcJog, AutoVolt };

class ThcControlsDisplayTest : public ::testing::Test {
protected:
    ThcControlsDisplayTest()
    {
        // Two controls share KeyThc, so one state change has to reach both.
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyThc, ThcProgram);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyThc, ThcJog);
        m_handler.AddControl(Kind::TwoState, GUI_Handler::KeyAutoVolt, AutoVolt);
    }

    RecordingWidgets m_widgets;
    // Members are built in declaration order: the handler needs the widgets and the display needs
    // the handler.
    GUI_Handler m_handler{m_widgets, nullptr, nullptr};
    ThcControlsDisplay m_display{m_handler};
    ThcState m_thc;
};

TEST_F(ThcControlsDisplayTest, ArcOkPressesEveryThcToggleOnceItChanges)
{
    m_display.Update(&m_thc, false);
    EXPECT_EQ(m_widgets.writes, 0) << "arc off at start: nothing to write";

    m_thc.SetArcOk(true);
    m_display.Update(&m_thc, false);
    EXPECT_TRUE(m_widgets[ThcProgram].pressed);
    EXPECT_TRUE(m_widgets[ThcJog].pressed);
    // Taken after the change, so a repeat with the same state must leave the count as it is.
    const int writes = m_widgets.writes;
    m_display.Update(&m_thc, false);
    EXPECT_EQ(m_widgets.writes, writes);

    m_thc.SetArcOk(false);
    m_display.Update(&m_thc, false);
    EXPECT_FALSE(m_widgets[ThcProgram].pressed);
    EXPECT_FALSE(m_widgets[ThcJog].pressed);
}

TEST_F(ThcControlsDisplayTest, AutoVoltFollowsTheStageOnlyWhileAProgramRuns)
{
    // Auto mode alone is not enough: the toggle stays released until Update is also told that a
    // program runs.
    m_thc.SetAutoMode(true);
    m_display.Update(&m_thc, false);
    EXPECT_FALSE(m_widgets[AutoVolt].pressed);

    m_display.Update(&m_thc, true);
    EXPECT_TRUE(m_widgets[AutoVolt].pressed);
    const int writes = m_widgets.writes;
    m_display.Update(&m_thc, true);
    EXPECT_EQ(m_widgets.writes, writes);

    m_thc.SetAutoMode(false);
    m_display.Update(&m_thc, true);
    EXPECT_FALSE(m_widgets[AutoVolt].pressed);
}

TEST_F(ThcControlsDisplayTest, WithoutAMachineNothingIsTouched)
{
    // Set directly on the widget, so a release by Update would show.
    m_widgets[ThcProgram].pressed = true;
    m_display.Update(nullptr, true);
    EXPECT_EQ(m_widgets.writes, 0);
    EXPECT_TRUE(m_widgets[ThcProgram].pressed);
}

} // namespace
