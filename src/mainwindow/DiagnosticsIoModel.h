#pragma once

#include <functional>
#include <string>
#include <vector>

class AxisMapping;
class IoMapping;

// The input and output lists of the diagnostics page: which signals they list,
// their texts, and the check marks last written, so a refresh rewrites only
// the visible rows whose state changed.
class DiagnosticsIoModel {
public:
    enum class Side { Inputs, Outputs };

    struct Options {
        bool hideWheel = false;         // leave the hand-set signals out
        bool listThcLimitInput = false; // plasma with the torch-height limits: input 57 even unassigned
    };
    struct Row {
        std::string text;
        int signal = 0;
    };
    struct Change {
        int row = 0;
        bool on = false;
    };

    static constexpr int ThcLimitInput = 57;
    static constexpr int Alarm1Input = 2;
    static constexpr int Alarm2Input = 3;

    // Rebuilds both lists from the mapping; every row starts unchecked.
    void Fill(const IoMapping& mapping, const AxisMapping& axes, const Options& options);
    const std::vector<Row>& Rows(Side side) const;

    // The rows first..last (clamped to the list) whose state differs from the
    // mark shown; the marks are taken as written.
    std::vector<Change> Refresh(Side side, int first, int last, const std::function<bool(int signal)>& state);
    // The operator ticked or cleared a row itself.
    void MarkShown(Side side, int row, bool on);
    // Signal of a row, -1 outside the list.
    int SignalAt(Side side, int row) const;

    // The visible rows of a list from its top row and how many rows fit its
    // client height; last is -1 for an empty list.
    static std::pair<int, int> VisibleRange(int topRow, int clientHeight, int rowHeight, int count);
    // Whether input n is defined with a pin; false without a mapping.
    static bool InputHasPin(const IoMapping* mapping, int n);
    // Caption of an alarm lamp (1 or 2): the name of its input, or "Alarm 1"/"Alarm 2" when not defined
    // (or no mapping).
    static std::string AlarmCaption(const IoMapping* mapping, const AxisMapping& axes, int alarm);

private:
    struct List {
        std::vector<Row> rows;
        std::vector<char> shown;
    };
    List& Of(Side side) { return side == Side::Inputs ? m_inputs : m_outputs; }
    const List& Of(Side side) const { return side == Side::Inputs ? m_inputs : m_outputs; }

    List m_inputs;
    List m_outputs;
};
