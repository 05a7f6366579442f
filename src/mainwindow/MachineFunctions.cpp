/*
 * Pure decision tables: both methods work from their arguments alone and return a description that
 * the caller has to carry out. An empty line together with output 0 means there is nothing to do.
 */
#include "mainwindow/MachineFunctions.h"

MachineFunctions::Toggle MachineFunctions::ToggleMFunction(int m, unsigned modeBits, bool busy)
{
    Toggle t;
    auto bit = [modeBits](int b) { return (modeBits & (1u << b)) != 0; };
    const bool coolant = m == 7 || m == 8;
    if (busy) {
        if (!coolant)
            return t;
        t.modeBit = m == 7 ? BitMist : BitFlood;
        t.output = m == 7 ? OutputMist : OutputFlood;
        // With modeBits 4 the mist bit is set, so a busy M7 gives output 7 with on false, while an
        // idle M7 gives the line M9.
        t.on = !bit(t.modeBit);
        t.coolantDisplay = true;
        return t;
    }
    switch (m) {
    case 3:
        t.line = bit(BitSpindleCw) ? "M5" : "M3";
        break;
    case 4:
        t.line = bit(BitSpindleCcw) ? "M5" : "M4";
        break;
    case 7:
        t.line = bit(BitMist) ? "M9" : "M7";
        break;
    case 8:
        t.line = bit(BitFlood) ? "M9" : "M8";
        break;
    default:
        return t;
    }
    t.spindleDisplay = !coolant;
    t.coolantDisplay = coolant;
    return t;
}

MachineFunctions::ToolChange MachineFunctions::ChangeTool(ToolChangeMode mode, bool changerKnown, bool measureLength)
{
    ToolChange change;
    switch (mode) {
    case ToolChangeMode::Manual:
        change.lines.push_back("M66");
        break;
    case ToolChangeMode::Automatic:
        if (!changerKnown) {
            // Returning here leaves the lines empty and followTool false, so a refused plan
            // contains no step to run.
            change.undefinedChanger = true;
            return change;
        }
        change.lines.push_back("M6");
        break;
    case ToolChangeMode::NumberOnly:
        change.numberOnly = true;
        break;
    }
    change.followTool = true;
    // Measuring comes after the change line, so that it meets the new tool.
    if (measureLength)
        change.lines.push_back("G79");
    return change;
}
