/*
 * Builds the two diagnostics lists and tracks which check marks are on screen. Fill must run
 * first, because it creates the rows and clears the marks; afterwards VisibleRange gives the rows
 * in view and Refresh returns those whose state differs from the stored mark. The static helpers
 * keep no state and accept a null mapping.
 */
#include "mainwindow/DiagnosticsIoModel.h"

#include "foundation/FormatString.h"
#include "interpreter/TextCatalog.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"
#include "io/OutputSignal.h"
#include "io/PredefinedSignals.h"
#include "mainwindow/MachineValueText.h"

#include <algorithm>

namespace {

// Both ends belong to the range: 59 and 80 stay listed when the hand-set signals are hidden.
bool IsWheelInput(int n)
{
    return n >= 60 && n <= 79;
}

} // namespace

void DiagnosticsIoModel::Fill(const IoMapping& mapping, const AxisMapping& axes, const Options& options)
{
    // One entry per pin, not per output, so an output with two pins is passed on twice under the
    // same number.
    std::vector<MachineValueText::OutputPin> pins;
    for (int n = 0; n < IoMapping::kCount; ++n)
        if (const OutputSignal* out = mapping.GetOutput(n))
            for (const IoPin& pin : out->m_pins)
                pins.push_back({n, pin.IsAssigned()});
    m_outputs.rows.clear();
    // The name lookup dereferences the output unchecked; it relies on being asked only for numbers
    // collected in pins, which all have an output.
    for (const MachineValueText::IoRow& row : MachineValueText::OutputRows(
             pins, options.hideWheel, [&mapping](int n) { return mapping.GetOutput(n)->GetName(); }))
        m_outputs.rows.push_back({row.text, row.signal});

    m_inputs.rows.clear();
    for (int n = 0; n < IoMapping::kCount; ++n) {
        const InputSignal* in = mapping.GetInput(n);
        if (!in)
            continue;
        const bool listed = in->m_pin.IsAssigned() || (options.listThcLimitInput && n == ThcLimitInput);
        if (!listed || (options.hideWheel && IsWheelInput(n)))
            continue;
        m_inputs.rows.push_back({FormatString("#I%-3d %s", n, in->GetName(axes).c_str()), n});
    }
    // Refresh uses one index for rows and shown, so both must have the same length.
    for (List* list : {&m_inputs, &m_outputs})
        list->shown.assign(list->rows.size(), 0);
}

const std::vector<DiagnosticsIoModel::Row>& DiagnosticsIoModel::Rows(Side side) const
{
    return Of(side).rows;
}

std::vector<DiagnosticsIoModel::Change> DiagnosticsIoModel::Refresh(Side side, int first, int last,
                                                                    const std::function<bool(int signal)>& state)
{
    List& list = Of(side);
    std::vector<Change> changes;
    // With 10 rows a request for -2 to 50 becomes 0 to 9; an empty list gives last = -1 and the
    // loop does not run.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(list.rows.size()) - 1);
    for (int row = first; row <= last; ++row) {
        const auto index = static_cast<size_t>(row);
        const bool on = state(list.rows[index].signal);
        if (on == (list.shown[index] != 0))
            continue;
        // The mark changes before the caller has drawn anything, so each change is reported once
        // and the caller must apply it.
        list.shown[index] = on ? 1 : 0;
        changes.push_back({row, on});
    }
    return changes;
}

// Keeps the stored mark in step with a click. If a row is ticked while its signal is off, the next
// Refresh sees 1 against off and reports the row to be cleared.
void DiagnosticsIoModel::MarkShown(Side side, int row, bool on)
{
    List& list = Of(side);
    if (row >= 0 && row < static_cast<int>(list.shown.size()))
        list.shown[static_cast<size_t>(row)] = on ? 1 : 0;
}

int DiagnosticsIoModel::SignalAt(Side side, int row) const
{
    const List& list = Of(side);
    if (row < 0 || row >= static_cast<int>(list.rows.size()))
        return -1;
    return list.rows[static_cast<size_t>(row)].signal;
}

std::pair<int, int> DiagnosticsIoModel::VisibleRange(int topRow, int clientHeight, int rowHeight, int count)
{
    const int first = std::max(topRow, 0);
    // Only whole rows count: height 100 with rows of 16 fits 6, so top row 4 gives 4 to 9. A row
    // height of 0 gives an empty range.
    const int fit = rowHeight > 0 ? clientHeight / rowHeight : 0;
    return {first, std::min(first + fit - 1, count - 1)};
}

bool DiagnosticsIoModel::InputHasPin(const IoMapping* mapping, int n)
{
    const InputSignal* in = mapping ? mapping->GetInput(n) : nullptr;
    return in && in->m_pin.IsAssigned();
}

std::string DiagnosticsIoModel::AlarmCaption(const IoMapping* mapping, const AxisMapping& axes, int alarm)
{
    // Every value other than 1 is treated as alarm 2.
    const int signal = alarm == 1 ? Alarm1Input : Alarm2Input;
    // A name of the operator's own is shown as given; the mapping's default
    // name is the caption in the operator's language.
    if (const InputSignal* in = mapping ? mapping->GetInput(signal) : nullptr) {
        const std::string name = in->GetName(axes);
        if (name != PredefinedSignals::InputName(signal))
            return name;
    }
    return TextCatalog::Translate(alarm == 1 ? "Alarm 1" : "Alarm 2");
}
