#include "toolpath/ToolEntries.h"

#include "parameters/ToolTable.h"

namespace {
// Materials cycle through the colour table after the one of entry 0.
constexpr int NumToolMaterials = 16;
} // namespace

ToolEntries::ToolEntries()
{
    Add(0);
}

ToolEntries::ToolEntries(const ToolTable& table) : ToolEntries()
{
    for (const ToolRecord& r : table.GetTools())
        Add(r.numT);
}

ToolEntries::ToolEntries(const std::vector<int>& toolNumbers) : ToolEntries()
{
    for (int t : toolNumbers)
        Add(t);
}

void ToolEntries::Add(int toolNumber)
{
    const int index = Count();
    m_entries.push_back({toolNumber, index % NumToolMaterials});
}

int ToolEntries::IndexOf(int tool) const
{
    for (int i = 1; i < Count(); ++i)
        if (m_entries[static_cast<size_t>(i)].toolNumber == tool)
            return i;
    return 0;
}

const ToolEntries::Entry& ToolEntries::At(int index) const
{
    return m_entries[index >= 0 && index < Count() ? static_cast<size_t>(index) : 0];
}
