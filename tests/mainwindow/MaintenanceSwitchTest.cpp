/*
 * Checks how a maintenance-mode toggle is granted, refused and undone. The fixture hands
 * MaintenanceSwitch callbacks that record the questions and answer from hasRight and confirm, so a
 * test sets those two fields, calls Toggle or Set and then compares the records with the widget
 * and with what the back-end was told. The button, the input gate and the back-end are shared by
 * the switch and the assertions.
 */
#include "mainwindow/MaintenanceSwitch.h"

#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/OperatorInputGate.h"
#include "motion/BackEnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using H = GUI_Handler;

class MaintenanceBackEnd : public BackEnd {
public:
    void SetMaintenanceMode(bool on) override { told.push_back(on); }
    std::vector<bool> told;
};

class MaintenanceSwitchTest : public ::testing::Test {
protected:
    // m_gui is built from m_widgets, and m_switch from m_gui and m_inputs, so the members must
    // stay declared in that order.
    MaintenanceSwitchTest()
        : m_gui(
              m_widgets, [](int) { return true; }, [] { return 0; }),
          m_switch({m_gui, m_inputs,
                    [this](int right) {
                        asked.push_back(right);
                        return hasRight;
                    },
                    [this] {
                        suspendedWhileAsked = m_inputs.IsSuspended();
                        ++confirmations;
                        return confirm;
                    },
                    [this] { return &m_machine; }, [this] { ++enablings; }})
    {
        m_gui.AddControl(H::ControlKind::TwoState, H::KeyMaintenance, 1);
    }

    RecordingWidgets m_widgets;
    GUI_Handler m_gui;
    OperatorInputGate m_inputs;
    MaintenanceBackEnd m_machine;
    MaintenanceSwitch m_switch;
    bool hasRight = true, confirm = true, suspendedWhileAsked = false;
    std::vector<int> asked;
    int confirmations = 0, enablings = 0;
};

TEST_F(MaintenanceSwitchTest, OnOnlyWithTheRightAndTheConfirmedWarning)
{
    struct Case {
        const char* what;
        bool right, confirm;
        bool on;
        int confirmations;
    } cases[] = {
        {"confirmed", true, true, true, 1},
        {"warning cancelled", true, false, false, 1},
        {"without the right no warning", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switches off what a confirmed case left on; told is cleared afterwards because that
        // switch-off is itself reported to the back-end.
        m_switch.Set(false);
        m_machine.told.clear();
        hasRight = c.right;
        confirm = c.confirm;
        confirmations = enablings = 0;
        asked.clear();
        m_switch.Toggle(true);
        EXPECT_EQ(asked, std::vector<int>{MaintenanceSwitch::Right});
        EXPECT_EQ(confirmations, c.confirmations);
        EXPECT_EQ(m_switch.IsOn(), c.on);
        EXPECT_EQ(m_widgets[1].pressed, c.on) << "the toggle springs back when refused";
        EXPECT_EQ(m_machine.told, c.on ? std::vector<bool>{true} : std::vector<bool>{})
            << "the back-end hears only of a change";
        // The last callback runs once per Toggle, whether the request was granted or refused.
        EXPECT_EQ(enablings, 1);
        EXPECT_FALSE(m_inputs.IsSuspended());
    }
}

TEST_F(MaintenanceSwitchTest, TheWarningPausesOperatorInputs)
{
    m_switch.Toggle(true);
    EXPECT_TRUE(suspendedWhileAsked);
}

TEST_F(MaintenanceSwitchTest, OffAsksNothingAndTellsTheBackEndOnce)
{
    m_switch.Toggle(true);
    // Drops the question about the right that switching on asked, so only questions from switching
    // off would show.
    asked.clear();
    m_switch.Toggle(false);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(m_switch.IsOn());
    // told stays at two entries, since switching off while already off is not reported.
    m_switch.Set(false); // the E-stop handling leaves maintenance mode again
    EXPECT_EQ(m_machine.told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_widgets[1].pressed);
}

} // namespace
