#pragma once

#include <functional>
#include <string>
#include <vector>

// The texts of the main window's value displays: jog speed, jog lists,
// status bar, tool field, modal summary and the diagnostics I/O rows.
// Numbers are written with '.' whatever the locale.
namespace MachineValueText {

// speed in mm per second. The jog values serve every axis: with `rotary`
// (the machine has a rotary axis) a text names the degrees as well, since a
// rotary axis reads the same number in degrees.
std::string JogSpeed(double mmPerSecond, bool rapid, bool inch, bool rotary);

// The rows of the jog speed and step lists; entries are read from the last to the first.
struct JogLists {
    std::vector<std::string> speeds;
    std::vector<std::string> steps;
    int speedCount = 0; // configured speeds, "rapid" not counted
    int stepCount = 0;  // configured steps, "continuous" not counted
};
JogLists FillJogLists(const double* jogSpeed, const double* jogStep, int entries, bool rapid, bool inch, bool rotary);

// "Line %d/%d = %1.2f%% "; empty for count 0. False (text untouched) when the line lies beyond the count.
bool LineProgress(int line, int count, std::string& text);

// The feed and spindle speed the panels show; with displayOvr the overrides are applied.
double ShownFeed(double actualFeed, double feedOverridePercent, bool displayOvr);
double ShownSpindleSpeed(double spindleSpeed, double spindleOverridePercent, bool displayOvr);

// Text and tool tip of the tool field. toolName: the tool table's name, empty when unknown.
struct ToolText {
    std::string text;
    std::string toolTip;
};
ToolText Tool(int tool, const std::string& toolName, bool known);

// The modal summary of status bar field 4 from the machine state's mode bits.
std::string ModalStatus(const std::function<bool(int bit)>& modeBit);

// One pin of an output signal, in the mapping's walk order.
struct OutputPin {
    int signal;
    bool assigned;
};
// The output list: one row per signal ("#O%-3d %s"), hand-wheel signals 60..74 left out with hideWheel.
struct IoRow {
    std::string text;
    int signal;
};
std::vector<IoRow> OutputRows(const std::vector<OutputPin>& pins, bool hideWheel,
                              const std::function<std::string(int)>& nameOf);

} // namespace MachineValueText
