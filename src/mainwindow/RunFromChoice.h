#pragma once

// What the start does with the answer of the "Resume Program" dialog:
// 0 Cancel, 1 start at once from the current position, 2 retract,
// reposition and plunge, 3 only set the cursor back to the stop line.
class RunFromChoice {
public:
    enum class Action { Cancel, Prepare, CursorBack, Start };
    // What the dialog returned: its code, the approach feed and the rapid-XY choice.
    struct Answer {
        int code = 0;
        double feed = 0.0;
        bool rapidXY = false;
    };
    struct Plan {
        Action action = Action::Cancel;
        bool immediate = false; // for Prepare: no approach move
    };

    static Plan Of(int dialogCode);
};
