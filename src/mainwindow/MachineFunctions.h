#pragma once

#include <string>
#include <vector>

// The main window's machine-function rules: what an M3/M4/M7/M8 toggle does
// idle (an MDI line, so macros and the machine state take part) or busy
// (only coolant, directly as an output), and the steps of a tool change.
class MachineFunctions {
public:
    enum ModeBit { BitSpindleCw = 0, BitSpindleCcw = 1, BitMist = 2, BitFlood = 3 };
    static constexpr int OutputMist = 7;
    static constexpr int OutputFlood = 8;

    struct Toggle {
        std::string line; // MDI line when idle, else empty
        int output = 0;   // output switched directly when busy, else 0
        bool on = false;  // the output's new state
        int modeBit = -1; // mode bit set to `on` with a direct output
        bool spindleDisplay = false;
        bool coolantDisplay = false;
    };
    // modeBits: the active machine state's mode bits; busy: a program runs or an activity is not idle.
    static Toggle ToggleMFunction(int m, unsigned modeBits, bool busy);

    enum class ToolChangeMode { Manual = 0, Automatic = 1, NumberOnly = 2 };
    struct ToolChange {
        std::vector<std::string> lines; // in order
        bool numberOnly = false;        // "M6" with the changer mode set to ignore, then #940 = 1
        bool undefinedChanger = false;  // automatic change refused: the changer state is unknown
        bool followTool = false;        // the view continues with the new tool; its length is looked up
    };
    // changerKnown: #940 is not 0.
    static ToolChange ChangeTool(ToolChangeMode mode, bool changerKnown, bool measureLength);
};
