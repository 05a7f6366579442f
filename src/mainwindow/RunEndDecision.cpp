/*
 * Turns the back-end's state bits and the stop reason into one case with its line, flags and log
 * text. The tests stand in order of precedence: a pause first, then a direct command, then an end
 * that was not OK, and only then the stop reason. Decide changes nothing outside its result;
 * ApplyTo later carries the case over to the execution state.
 */
#include "mainwindow/RunEndDecision.h"

#include "foundation/FormatString.h"
#include "foundation/TextMark.h"
#include "mainwindow/PrgExecState.h"

RunEndDecision RunEndDecision::Decide(const Input& in)
{
    RunEndDecision d;
    // Provisional: an operator question or a queued MDI line takes it back below.
    d.printCompletion = in.stopReason != StopReasonSingleStep;
    d.lastRun = in.cursor > 0 ? in.cursor : in.parserLine;
    if (in.backEndState & StatePaused) {
        d.what = Case::OperatorQuestion;
        d.printCompletion = false;
        return d;
    }
    if (in.mdiActive) {
        d.what = in.mdiQueued ? Case::NextMdiLine : Case::MdiEnded;
        if (in.mdiQueued) {
            d.printCompletion = false;
            d.log = Verbatim("MDI StartMacro() nextCmd queued");
        }
        return d;
    }
    // Without this bit the stop reason is not looked at, so a break with reason 4 counts as
    // stopped, not as rewound.
    if (!(in.backEndState & StateEndedOk)) {
        d.what = Case::Stopped;
        d.line = in.cursor;
        d.log = FormatString("StopProgram GetCursor=%d", in.cursor);
        return d;
    }
    switch (in.stopReason) {
    case StopReasonStop:
        d.what = Case::Stopped;
        d.line = in.cursor;
        d.log = FormatString("StopProgram GetCursor=%d", in.cursor);
        break;
    case StopReasonRewind:
        d.what = Case::Rewound;
        d.rewound = true;
        d.log = "stateComplete M30 rewind";
        break;
    case StopReasonExit:
    case StopReasonSingleStep:
        d.what = Case::SteppedOn;
        d.line = in.cursor + 1;
        d.runFromLine = true;
        d.log = FormatString("EXIT GetCursor=%d", in.cursor);
        break;
    default:
        d.what = Case::Completed;
        d.line = in.parserLine;
        d.log = FormatString("stateComplete GetCursor=%d CurrLineNum=%d", in.cursor, in.parserLine);
        break;
    }
    return d;
}

void RunEndDecision::ApplyTo(PrgExecState& state) const
{
    switch (what) {
    case Case::MdiEnded:
        state.EndDirectCommand();
        break;
    case Case::Stopped:
    case Case::SteppedOn:
        state.SetStopped(line);
        break;
    case Case::Completed:
        state.SetCompleted();
        break;
    case Case::OperatorQuestion:
    case Case::NextMdiLine:
    case Case::Rewound:
        break;
    }
}
