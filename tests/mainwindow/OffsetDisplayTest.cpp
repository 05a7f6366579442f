/*
 * Checks when the offset panel is redrawn and what its G43/G49 toggle does. OffsetDisplay is given
 * a MachineState, compares it with what it last showed, and writes the offset row and colour to
 * the view and the toggle's label and pressed state to the widgets through GUI_Handler. Two
 * recorders capture these writes, so the tests can tell a redraw from silence. Because the display
 * remembers what it showed, the order of the Update calls matters.
 */
#include "mainwindow/OffsetDisplay.h"

#include "RecordingWidgets.h"
#include "coordinates/Transformation.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/OffsetDisplayView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using H = GUI_Handler;

class RecordingOffsetView : public OffsetDisplayView {
public:
    void SelectOffsetRow(int row) override { rows.push_back(row); }
    void SetOffsetState(int state) override { states.push_back(state); }
    std::vector<int> rows, states;
};

// Two G43/G49 toggles (windows 1 and 2), as on two pages.
class OffsetDisplayTest : public ::testing::Test {
protected:
    // m_display is built from m_view and m_gui, and m_gui from m_widgets, so those must be
    // declared first.
    OffsetDisplayTest()
        : m_gui(
              m_widgets, [](int) { return true; }, [] { return 0; }),
          m_display(m_view, m_gui)
    {
        m_gui.AddControl(H::ControlKind::TwoState, H::KeyToolLength, 1);
        m_gui.AddControl(H::ControlKind::TwoState, H::KeyToolLength, 2);
    }
    // The table test ends with compensation on; clearing the bit here works even when an assertion
    // stopped the test early.
    ~OffsetDisplayTest() override { m_state.SetModeBit(MsbToolLengthComp, false); }
    void Clear()
    {
        m_view.rows.clear();
        m_view.states.clear();
    }

    RecordingWidgets m_widgets;
    GUI_Handler m_gui;
    RecordingOffsetView m_view;
    OffsetDisplay m_display;
    MachineState m_state{"OffsetDisplayTest"};
};

TEST_F(OffsetDisplayTest, ShowsOffsetRowColourAndCompensationOnlyWhenTheyChange)
{
    // Each row is compared with what the rows before it left on the display, so rows cannot be
    // reordered or dropped alone. The colour is 0 for machine coordinates, 1 for an unrotated
    // offset and 2 for a rotated one.
    struct Step {
        const char* what;
        int offset;
        bool rotated;
        bool g43;
        bool valuesChanged; // a program set offset values (G10, G92)
        bool redraws;
        int state; // panel colour when redrawn
    } steps[] = {
        // clang-format off
        {"G55 selected",                                 2, false, false, false, true,  1},
        {"nothing changed",                              2, false, false, false, false, 0},
        {"offset values changed, nothing shown changed", 2, false, false, true,  false, 0},
        {"G68 rotation",                                 2, true,  false, false, true,  2},
        {"G43 switched on in a program",                 2, true,  true,  false, true,  2},
        {"machine coordinates",                          0, false, true,  false, true,  0},
        {"nothing changed again",                        0, false, true,  false, false, 0},
        // clang-format on
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Clear();
        m_state.SetCurrTransNum(s.offset);
        if (s.rotated)
            ASSERT_TRUE(m_state.GetActiveTrans()->SetRotation(2, 30, XyzVector()));
        else
            m_state.GetActiveTrans()->ClearRotation();
        m_state.PublishTrans();
        m_state.SetModeBit(MsbToolLengthComp, s.g43);
        if (s.valuesChanged)
            m_state.SetOffsetChanged();
        // Taken after the state is set up, so the difference counts only what Update writes.
        const int writes = m_widgets.writes;
        EXPECT_EQ(m_display.Update(m_state, false), s.redraws);
        if (!s.redraws) {
            EXPECT_TRUE(m_view.rows.empty());
            EXPECT_EQ(m_widgets.writes, writes) << "no toggle written";
            continue;
        }
        // A redraw writes the row and the colour once each, even where only G43 changed.
        EXPECT_EQ(m_view.rows, std::vector<int>{s.offset});
        EXPECT_EQ(m_view.states, std::vector<int>{s.state});
        for (int window : {1, 2}) {
            EXPECT_EQ(m_widgets[window].label, s.g43 ? "G43" : "G49") << window;
            EXPECT_EQ(m_widgets[window].pressed, s.g43) << window;
        }
    }
    m_state.GetActiveTrans()->ClearRotation();
}

TEST_F(OffsetDisplayTest, ForcedRedrawWithoutAChange)
{
    // Brings the display up to date, so that only the force flag can cause the next redraw.
    m_display.Update(m_state, false);
    Clear();
    EXPECT_TRUE(m_display.Update(m_state, true));
    EXPECT_EQ(m_view.rows.size(), 1u);
}

TEST_F(OffsetDisplayTest, TheToggleSwitchesCompensationAndTheOffsetFollowsTheToolLength)
{
    m_state.SetCurrOffsetFromFile(1);
    m_state.SetCurrTool(3, 0, 12.5);
    // Measured with the tool already chosen but compensation off: switching it on must add exactly
    // the tool's 12.5 to this value.
    const double zWithout = m_state.GetActiveTrans()->GetTotalOffset()[2];

    m_display.OnToggle(m_state, false);
    EXPECT_TRUE(m_state.GetModeBit(MsbToolLengthComp));
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], zWithout + 12.5);
    EXPECT_EQ(m_widgets[1].label, "G43");
    EXPECT_TRUE(m_widgets[2].pressed);

    m_display.OnToggle(m_state, false);
    EXPECT_FALSE(m_state.GetModeBit(MsbToolLengthComp));
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], zWithout);
    EXPECT_EQ(m_widgets[1].label, "G49");
    m_state.SetCurrOffsetFromFile(0);
}

TEST_F(OffsetDisplayTest, WhileAProgramRunsTheToggleOnlyShowsTheStateAgain)
{
    m_display.Update(m_state, true);
    // The click itself pressed the widget; the state must win.
    m_widgets[1].pressed = true;
    // With a program running the mode bit stays off, but the toggle must be written again although
    // nothing in the state changed.
    m_display.OnToggle(m_state, true);
    EXPECT_FALSE(m_state.GetModeBit(MsbToolLengthComp));
    EXPECT_FALSE(m_gui.GetControlState(H::KeyToolLength));
    EXPECT_FALSE(m_widgets[1].pressed);
    EXPECT_EQ(m_widgets[1].label, "G49");
}

} // namespace
