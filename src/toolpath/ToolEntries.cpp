/*
 * Builds the list of tools the view can look up by number. Entry 0 stands for no tool and is put
 * in before any record, so IndexOf can use 0 for "not found" and At can fall back to it. Records
 * pass through FromRecord and then Add, which drops repeats.
 */
#include "toolpath/ToolEntries.h"

#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"
#include "toolpath/GcgMaterial.h"

ToolEntries::ToolEntries()
{
    // Tool 0 is the empty record: type 0, no size, unit scale.
    m_entries.push_back(Entry{});
}

ToolEntries::ToolEntries(const ToolTable& table) : ToolEntries(table.GetTools())
{}

ToolEntries::ToolEntries(const std::vector<ToolRecord>& records) : ToolEntries()
{
    for (const ToolRecord& r : records)
        Add(FromRecord(r.numT, &r));
}

ToolEntries::Entry ToolEntries::FromRecord(int toolNumber, const ToolRecord* record)
{
    Entry e;
    e.toolNumber = toolNumber;
    // The scale stays at its default of 1 here; it is not worked out from these sizes.
    if (!record) {
        e.type = 1;
        e.dia1 = e.dia2 = 1;
        e.len1 = e.len2 = 15;
        e.name = "unknown Tool";
        return e;
    }
    e.type = record->type;
    e.dia1 = record->dia1;
    e.dia2 = record->dia2;
    e.len1 = record->len1;
    e.len2 = record->len2;
    e.name = record->name;
    e.material = GcgMaterial::ForToolColour(record->colour);
    e.scale = ShapeScale(e.dia1, e.len1);
    e.scale2 = ShapeScale(e.dia2, e.len2);
    return e;
}

// Diameter 12 and length 130 give 2, 2, 2; diameter 12 and length 0 also give 2, 2, 2; diameter 0
// and length 130 give 1, 1, 2.
XyzVector ToolEntries::ShapeScale(double diameter, double length)
{
    const double across = diameter != 0 ? diameter / ShapeDiameter : 1;
    return {across, across, length != 0 ? length / ShapeLength : across};
}

void ToolEntries::Add(const Entry& entry)
{
    // A tool listed twice (other places) keeps its first entry.
    if (!m_entries.empty() && IndexOf(entry.toolNumber) != 0)
        return;
    // IndexOf returns 0 for tool 0 as well as for an unknown tool, so the check above lets a
    // record for tool 0 through and it is stopped here.
    if (!m_entries.empty() && entry.toolNumber == 0)
        return;
    m_entries.push_back(entry);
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
