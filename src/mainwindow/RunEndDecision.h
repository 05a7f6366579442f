#pragma once

#include <string>

class PrgExecState;

// What the main loop makes of a run whose back-end has gone idle. Only the
// back-end's state bits and the parser's stop reason decide; the window
// never concludes on its own that a run ended.
struct RunEndDecision {
    enum class Case {
        OperatorQuestion, // an ASK statement waits for the operator
        NextMdiLine,      // start the next queued MDI line, end the tick
        MdiEnded,         // the direct command is over: back to the saved state
        Stopped,          // stopped at the cursor (stop reason 3 or a break)
        Rewound,          // ended with rewind (M30)
        SteppedOn,        // EXIT or single step: stopped on the following line
        Completed,        // ran to its end
    };

    struct Input {
        int backEndState = 0; // BackEnd state bits
        int stopReason = 0;   // the parser's stop reason
        bool mdiActive = false;
        bool mdiQueued = false;
        int cursor = 0;     // the line the back-end executed last
        int parserLine = 0; // the parser's current line number
    };

    Case what = Case::Completed;
    // The line the program list selects and the stopped state refers to; 0 for none.
    int line = 0;
    bool rewound = false;
    // The next run starts at `line`.
    bool runFromLine = false;
    // "Completed at" and the elapsed time are printed (not after a single step).
    bool printCompletion = false;
    // The line the machine ran last, which "Completed at" names; also after a rewind.
    int lastRun = 0;
    std::string log;

    static constexpr int StatePaused = 0x4;
    static constexpr int StateEndedOk = 0x8;
    static constexpr int StopReasonStop = 3;
    static constexpr int StopReasonRewind = 4;
    static constexpr int StopReasonExit = 5;
    static constexpr int StopReasonSingleStep = 6;

    static RunEndDecision Decide(const Input& in);

    // The execution-state change of the decision. A rewind is left to the caller's
    // cursor reset, which sets the state together with the program list.
    void ApplyTo(PrgExecState& state) const;
};
