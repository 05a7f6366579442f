/*
 * Checks how the end of a run becomes a decision and how that decision changes the execution
 * state. Decide weighs the state bits, the stop reason, the MDI flags and two line numbers;
 * ApplyTo then sets the flags and line of a PrgExecState, whose handler updates the start button.
 * A table takes its rows through both steps, and a second test looks at the button itself.
 */
#include "mainwindow/RunEndDecision.h"
#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/PrgExecState.h"

#include <gtest/gtest.h>

namespace {

using EndCase = RunEndDecision::Case;
using S = PrgExecState;
constexpr int EndedOk = RunEndDecision::StateEndedOk;
// Can be set together with EndedOk, and then wins: the operator question row has both bits and a
// stop reason of 3, yet it is not a stop.
constexpr int Paused = RunEndDecision::StatePaused;

struct EndRow {
    const char* name;
    RunEndDecision::Input in;
    EndCase what;
    // The line in the decision: a stop takes the back-end's cursor, 41, stepping on takes the line
    // after it, 41 + 1 = 42, and a completed run takes the parser's 57.
    int line;
    bool rewound;
    bool runFromLine;
    bool printCompletion;
    int flagsAfter; // -1: the state is left to the caller
    // The line in the state, which can differ from the decision's: a completed run decides 57 but
    // leaves the state at 0, ready for the top.
    int lineAfter;
};

// The program ran with cursor 41 reported by the back-end and the parser at line 57.
// clang-format off
const EndRow endRows[] = {
    {"stop reason 3", {EndedOk, 3, false, false, 41, 57}, EndCase::Stopped, 41, false, false, true, S::Stopped, 41},
    {"M30", {EndedOk, 4, false, false, 41, 57}, EndCase::Rewound, 0, true, false, true, -1, 0},
    {"EXIT", {EndedOk, 5, false, false, 41, 57}, EndCase::SteppedOn, 42, false, true, true, S::Stopped, 42},
    {"single step", {EndedOk, 6, false, false, 41, 57}, EndCase::SteppedOn, 42, false, true, false, S::Stopped, 42},
    {"ran to the end", {EndedOk, 0, false, false, 41, 57}, EndCase::Completed, 57, false, false, true, S::Completed, 0},
    {"other reason", {EndedOk, 9, false, false, 41, 57}, EndCase::Completed, 57, false, false, true, S::Completed, 0},
    {"break", {0, 0, false, false, 41, 57}, EndCase::Stopped, 41, false, false, true, S::Stopped, 41},
    {"break ignores the reason", {0, 4, false, false, 41, 57}, EndCase::Stopped, 41, false, false, true, S::Stopped, 41},
    {"operator question", {Paused | EndedOk, 3, false, false, 41, 57}, EndCase::OperatorQuestion, 0, false, false, false, S::Running, 0},
    {"queued MDI", {EndedOk, 0, true, true, 41, 57}, EndCase::NextMdiLine, 0, false, false, false, S::Direct | S::Running, 12},
    {"MDI ended", {EndedOk, 0, true, false, 41, 57}, EndCase::MdiEnded, 0, false, false, true, S::Stopped, 12},
};
// clang-format on

TEST(RunEndDecisionTest, StateBitsStopReasonAndActivityDecideTheEnd)
{
    for (const EndRow& r : endRows) {
        SCOPED_TRACE(r.name);
        RunEndDecision d = RunEndDecision::Decide(r.in);
        EXPECT_EQ(d.what, r.what);
        EXPECT_EQ(d.line, r.line);
        EXPECT_EQ(d.rewound, r.rewound);
        EXPECT_EQ(d.runFromLine, r.runFromLine);
        EXPECT_EQ(d.printCompletion, r.printCompletion);

        // Widgets, handler and state are new for each row, so no flag or line carries over from
        // the row before.
        RecordingWidgets widgets;
        GUI_Handler handler(widgets, nullptr, [] { return 0; });
        handler.AddControl(GUI_Handler::ControlKind::TwoState, GUI_Handler::KeyStart, 1);
        PrgExecState state(&handler);
        if (r.in.mdiActive) {
            state.SetStopped(12);
            state.BeginDirectCommand();
        } else {
            state.SetRunning();
        }
        d.ApplyTo(state);
        if (r.flagsAfter >= 0) {
            EXPECT_EQ(state.GetFlags(), r.flagsAfter);
            EXPECT_EQ(state.GetLine(), r.lineAfter);
        } else {
            EXPECT_TRUE(state.IsRunning()) << "the rewind is applied by the cursor reset";
        }
    }
}

TEST(RunEndDecisionTest, SingleStepOffersResume)
{
    RecordingWidgets widgets;
    GUI_Handler handler(widgets, nullptr, [] { return 0; });
    handler.AddControl(GUI_Handler::ControlKind::TwoState, GUI_Handler::KeyStart, 1);
    PrgExecState state(&handler);
    state.SetRunning();
    // Cursor and parser both stand at 9, so the state must go on to 10, and the start button,
    // widget 1, must offer to resume.
    RunEndDecision::Decide({EndedOk, RunEndDecision::StopReasonSingleStep, false, false, 9, 9}).ApplyTo(state);
    EXPECT_EQ(widgets[1].label, "Resume");
    EXPECT_TRUE(widgets[1].enabled);
    EXPECT_EQ(state.GetLine(), 10);
}

} // namespace
