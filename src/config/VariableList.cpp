#include "config/VariableList.h"

#include "config/ConfigLimits.h"
#include "foundation/NumberText.h"

namespace {

const char* const kDescriptions[] = {
    "tool length probe lower Z-limit",
    "tool length probe approach feed",
    "tool length probe height for Z0 finder",
    "3D probe approach feed",
    "3D probe tip ball diameter",
    "drill hole finder max. diameter",
    "edge finder corner distance",
    "edge finder max. edge distance",
    "edge finder 2nd point distance",
    "tool length probe X position",
    "tool length probe Y position",
    "tool length probe Z offset",
    "tool length probe X safety position",
    "tool length probe Y safety position",
    "tool changer X position of T1",
    "tool changer Y position of T1",
    "tool changer Z position of T1",
    "tool changer X offset T2 to T1",
    "tool changer Y offset T2 to T1",
    "tool changer X aproach distance",
    "tool changer Y aproach distance",
    "tool changer Z aproach distance",
    "tool changer number of slots",
    "tool changer X safety position",
    "tool changer Y safety position",
    "tool changer Z safety position",
    "Z axis lower limit",
    "camera 1 offset X",
    "camera 1 offset Y",
    "camera 1 offset Z",
    "plasma cut THC nominal voltage",
    "3D probe Z offset",
};
static_assert(sizeof(kDescriptions) / sizeof(kDescriptions[0]) == VariableList::EndMacro - VariableList::FirstMacro);

} // namespace

void VariableList::Load(const std::function<double(int)>& read)
{
    for (int n = First; n < End; ++n) {
        m_values[static_cast<size_t>(n)] = read(n);
        m_typed[static_cast<size_t>(n)] = false;
    }
    m_selectedRow = -1;
}

void VariableList::ShowAll(bool all)
{
    m_showAll = all;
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
    for (int n = First; n < End; ++n)
        if (m_typed[static_cast<size_t>(n)] && n != Stopwatch)
            changes.emplace_back(n, m_values[static_cast<size_t>(n)]);
    return changes;
}
