#pragma once

// The numbers of the # variables with a fixed meaning. They are array indexes
// and file keys ("#920"), so they stay plain ints.
namespace SysVar {

// Letter words: A is #30 up to Z at #55; G starts at -1 (no G word given).
constexpr int LetterA = 30;
constexpr int LetterG = 36;
static_assert(LetterG == LetterA + ('G' - 'A'));
// P0 to P9, also the answers of ASK prompts.
constexpr int P0 = 56;
// The 'z' letter: depth of the active drill cycle.
constexpr int DrillDepth = 66;

// #900 to #908: offset vector (X .. W) of the selected work offset, without the tool length.
constexpr int WorkOffset = 900;
// Selected work offset: 0 = G53, 1 to 6 = G54 to G59.
constexpr int WorkOffsetNumber = 909;
// #910 to #918: the G92 offset vector.
constexpr int G92Offset = 910;
constexpr int G92OffsetLast = 918;
// Finished parts, counted by the programs themselves.
constexpr int PartCount = 919;

// The selected tool.
constexpr int ToolNumber = 920;
constexpr int ToolPlace = 921;
constexpr int ToolType = 922;
constexpr int ToolDiameter = 923;
constexpr int ToolDiameter2 = 924;
constexpr int ToolLength = 925;
constexpr int ToolLength2 = 926;
constexpr int ToolMaxRpm = 927;
// Tool life in minutes; non-zero switches the use time accounting on.
constexpr int ToolMaxLife = 928;
// Accumulated use time in minutes; reading it gives the live value.
constexpr int ToolUseTime = 929;
constexpr int ToolDefaultS = 942;
constexpr int ToolDefaultF = 943;
constexpr int ToolPressure = 944;
// #945 to #947: tool offset X, Y, Z.
constexpr int ToolOffset = 945;

// The machine state's mode-bit word.
constexpr int ModeBits = 939;
// Non-zero when the tool changer knows which tool is in the spindle.
constexpr int ToolChangerKnown = 940;
// The tool before a tool change.
constexpr int PreviousTool = 950;
// Target voltage of the torch-height control.
constexpr int ThcVoltage = 981;
// Millisecond stopwatch.
constexpr int Stopwatch = 999;

// #900 to #950 describe the machine state: archives do not overwrite them after
// start-up, and accesses from #901 on are logged.
constexpr int MachineStateFirst = 900;
constexpr int MachineStateLast = 950;

} // namespace SysVar
