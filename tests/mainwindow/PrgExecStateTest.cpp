/*
 * Checks the state machine behind the start button: its flags, the line it resumes from, and the
 * label and enabling that GUI_Handler writes to the widget. A table runs each transition on fresh
 * objects; the remaining tests walk one state through a sequence. The button is enabled only if
 * both the program state and the machine status allow it, the status being asked through a
 * callback.
 */
#include "mainwindow/PrgExecState.h"
#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int StartId = 100;
using S = PrgExecState;

class PrgExecStateTest : public ::testing::Test {
protected:
    PrgExecStateTest() { m_handler.AddControl(GUI_Handler::ControlKind::TwoState, GUI_Handler::KeyStart, StartId); }

    RecordingWidgets m_widgets;
    int m_status = 0;
    // The status callback reads m_status at each call, so a test changes the machine by assigning
    // it. Widgets, status and handler stand above m_state, which is built on them.
    GUI_Handler m_handler{m_widgets, [](int) { return true; }, [this] { return m_status; }};
    PrgExecState m_state{&m_handler};
};

using StateStep = std::function<void(PrgExecState&)>;

struct Transition {
    const char* name;
    StateStep setup;
    StateStep operation;
    int flags;
    int line;
    const char* label; // nullptr: the operation must not touch the button
    bool enabled;
};

const StateStep readyStep = [](S& s) { s.SetReady(); };
const StateStep running = [](S& s) { s.SetReady(), s.SetRunning(); };
const StateStep stoppedAt7 = [](S& s) { s.SetRunning(), s.SetStopped(7); };
const StateStep completed = [](S& s) { s.SetRunning(), s.SetCompleted(); };

// The flags are compared as a whole, so a bit left over from the setup fails the row. The line
// column shows what keeps the stop line: after a stop at 7, SetReady, an MDI command and even
// Reset leave it at 7, while SetReadyAtStart puts it to 0.
const Transition transitions[] = {
    {"fresh preview", [](S&) {}, readyStep, S::Ready, 0, "Start", true},
    {"start", readyStep, [](S& s) { s.SetRunning(); }, S::Running, 0, "Stop", true},
    {"stop at a line", running, [](S& s) { s.SetStopped(42); }, S::Stopped, 42, "Resume", true},
    {"jog while stopped", stoppedAt7, [](S& s) { s.MarkMoved(); }, S::Stopped | S::Moved, 7, "Resume", true},
    {"ran to its end", running, [](S& s) { s.SetCompleted(); }, S::Completed, 0, "Start", false},
    {"line click after the end", completed, [](S& s) { s.SetRunFromSelected(); }, S::RunFrom | S::Stopped, 0,
     "Run from", true},
    {"line click while stopped", stoppedAt7, [](S& s) { s.SetRunFromSelected(); }, S::RunFrom | S::Stopped, 7,
     "Run from", true},
    {"line click while running", running, [](S& s) { s.SetRunFromSelected(); }, S::Running, 0, nullptr, true},
    {"jog while ready", readyStep, [](S& s) { s.MarkMoved(); }, S::Ready, 0, nullptr, true},
    {"rewind", stoppedAt7, [](S& s) { s.SetReadyAtStart(); }, S::Ready, 0, "Start", true},
    {"run-from prepared keeps the line", stoppedAt7, readyStep, S::Ready, 7, "Start", true},
    {"interpreter error", stoppedAt7, [](S& s) { s.Reset(); }, 0, 7, "Start", false},
    {"MDI on a stopped program", stoppedAt7, [](S& s) { s.BeginDirectCommand(); }, S::Direct | S::Running, 7, "Stop",
     true},
    {"MDI ends", [](S& s) { stoppedAt7(s), s.MarkMoved(), s.BeginDirectCommand(); }, [](S& s) { s.EndDirectCommand(); },
     S::Stopped | S::Moved, 7, "Resume", true},
    {"end without a direct command", readyStep, [](S& s) { s.EndDirectCommand(); }, S::Ready, 0, nullptr, true},
};

TEST_F(PrgExecStateTest, EveryTransitionSetsFlagsLineAndStartButton)
{
    for (const Transition& t : transitions) {
        RecordingWidgets widgets;
        GUI_Handler handler(
            widgets, [](int) { return true; }, [] { return 0; });
        handler.AddControl(GUI_Handler::ControlKind::TwoState, GUI_Handler::KeyStart, StartId);
        PrgExecState state(&handler);
        t.setup(state);
        // Overwrites what the setup wrote. An operation that must not touch the button is caught
        // by the changed label or by a write count above the one taken here, even if it wrote the
        // same text as before.
        widgets[StartId].label = "untouched";
        int writes = widgets.writes;

        t.operation(state);

        SCOPED_TRACE(t.name);
        EXPECT_EQ(state.GetFlags(), t.flags);
        EXPECT_EQ(state.GetLine(), t.line);
        if (t.label) {
            EXPECT_EQ(widgets[StartId].label, t.label);
            EXPECT_EQ(widgets[StartId].enabled, t.enabled);
            EXPECT_EQ(handler.IsControlEnabled(GUI_Handler::KeyStart), t.enabled);
        } else {
            EXPECT_EQ(widgets.writes, writes);
            EXPECT_EQ(widgets[StartId].label, "untouched");
        }
    }
}

TEST_F(PrgExecStateTest, QueriesFollowTheFlags)
{
    EXPECT_FALSE(m_state.CanStart());
    m_state.SetReady();
    EXPECT_TRUE(m_state.CanStart());
    EXPECT_FALSE(m_state.NeedsRunFrom());
    // MarkMoved counts only after a stop: here it leaves Ready alone, while the same call after
    // SetStopped makes the next start a run-from.
    m_state.MarkMoved();
    EXPECT_FALSE(m_state.NeedsRunFrom()) << "a move while ready needs no run-from start";
    m_state.SetRunning();
    EXPECT_TRUE(m_state.IsRunning());
    EXPECT_FALSE(m_state.CanStart());
    m_state.SetStopped(12);
    EXPECT_TRUE(m_state.CanStart());
    EXPECT_FALSE(m_state.NeedsRunFrom());
    m_state.MarkMoved();
    EXPECT_TRUE(m_state.NeedsRunFrom());
    m_state.SetCompleted();
    EXPECT_FALSE(m_state.CanStart());
    m_state.SetRunFromSelected();
    EXPECT_TRUE(m_state.NeedsRunFrom());
    EXPECT_TRUE(m_state.CanStart());
}

TEST_F(PrgExecStateTest, AFaultyMachineKeepsTheButtonDisabledWhateverTheState)
{
    m_status = 1; // emergency stop
    m_state.SetReady();
    EXPECT_EQ(m_widgets[StartId].label, "Start");
    EXPECT_FALSE(m_widgets[StartId].enabled);
    // The label still follows the program state under a fault; just the enabling is held back.
    m_state.SetRunning();
    EXPECT_EQ(m_widgets[StartId].label, "Stop");
    EXPECT_FALSE(m_widgets[StartId].enabled);
    // The handler accepts -1 like 0, so Resume is enabled again.
    m_status = -1; // demo mode is no fault
    m_state.SetStopped(3);
    EXPECT_EQ(m_widgets[StartId].label, "Resume");
    EXPECT_TRUE(m_widgets[StartId].enabled);
}

} // namespace
