/*
 * Keeps a working copy of numbered variables, with a mark and the raw text for each one the
 * operator typed. Load fills the copy and clears the marks, Select turns a list row into the
 * current variable, and Type records input for it. FirstRefused and Changes then look at the
 * marked variables only, so values that were merely shown are neither checked nor written back.
 */
#include "config/VariableList.h"

#include "config/ConfigLimits.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"

namespace {

const char* const kDescriptions[] = {
    TextMark("tool length probe lower Z-limit"),
    TextMark("tool length probe approach feed"),
    TextMark("tool length probe height for Z0 finder"),
    TextMark("3D probe approach feed"),
    TextMark("3D probe tip ball diameter"),
    TextMark("drill hole finder max. diameter"),
    TextMark("edge finder corner distance"),
    TextMark("edge finder max. edge distance"),
    TextMark("edge finder 2nd point distance"),
    TextMark("tool length probe X position"),
    TextMark("tool length probe Y position"),
    TextMark("tool length probe Z offset"),
    TextMark("tool length probe X safety position"),
    TextMark("tool length probe Y safety position"),
    TextMark("tool changer X position of T1"),
    TextMark("tool changer Y position of T1"),
    TextMark("tool changer Z position of T1"),
    TextMark("tool changer X offset T2 to T1"),
    TextMark("tool changer Y offset T2 to T1"),
    TextMark("tool changer X approach distance"),
    TextMark("tool changer Y approach distance"),
    TextMark("tool changer Z approach distance"),
    TextMark("tool changer number of slots"),
    TextMark("tool changer X safety position"),
    TextMark("tool changer Y safety position"),
    TextMark("tool changer Z safety position"),
    TextMark("Z axis lower limit"),
    TextMark("camera 1 offset X"),
    TextMark("camera 1 offset Y"),
    TextMark("camera 1 offset Z"),
    TextMark("plasma cut THC nominal voltage"),
    TextMark("3D probe Z offset"),
};
// Stops the build when the description table and the macro range differ in length; 983 - 951 needs
// 32 texts.
static_assert(sizeof(kDescriptions) / sizeof(kDescriptions[0]) == VariableList::EndMacro - VariableList::FirstMacro);

} // namespace

void VariableList::Load(const std::function<double(int)>& read)
{
    for (int n = First; n < End; ++n) {
        // Slots are indexed by the variable number itself, so 0 to 99 stay unused.
        m_values[static_cast<size_t>(n)] = read(n);
        m_typed[static_cast<size_t>(n)] = false;
    }
    m_selectedRow = -1;
}

void VariableList::ShowAll(bool all)
{
    m_showAll = all;
    // Rows mean other variables once the range changes: row 0 is #951 in the short list and #100
    // in the full one.
    m_selectedRow = -1;
}

std::string VariableList::ValueText(int n) const
{
    return Utils::FormatNumber(Value(n), 9, true);
}

const char* VariableList::Description(int n)
{
    if (n >= FirstMacro && n < EndMacro)
        return kDescriptions[n - FirstMacro];
    return "-";
}

void VariableList::Select(int row)
{
    m_selectedRow = row >= 0 && row < RowCount() ? row : -1;
}

bool VariableList::Type(const std::string& text)
{
    if (m_selectedRow < 0)
        return false;
    const int n = VariableOfRow(m_selectedRow);
    // Text that is no number counts as 0 here; the raw text is kept so that FirstRefused can still
    // judge it.
    m_values[static_cast<size_t>(n)] = ConfigLimits::Read(text).value_or(0);
    m_texts[static_cast<size_t>(n)] = text;
    m_typed[static_cast<size_t>(n)] = true;
    return true;
}

int VariableList::FirstRefused() const
{
    for (int n = First; n < End; ++n)
        if (m_typed[static_cast<size_t>(n)] && !ConfigLimits::Refusal("Variable", "", TypedText(n)).empty())
            return n;
    return -1;
}

std::vector<std::pair<int, double>> VariableList::Changes() const
{
    std::vector<std::pair<int, double>> changes;
    // The stopwatch can be typed into like the others but is left out here.
    for (int n = First; n < End; ++n)
        if (m_typed[static_cast<size_t>(n)] && n != Stopwatch)
            changes.emplace_back(n, m_values[static_cast<size_t>(n)]);
    return changes;
}
