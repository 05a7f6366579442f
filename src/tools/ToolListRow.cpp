/*
 * Sorts tools by one column of the list. Each row carries the column and the material flag beside
 * its tool, so two rows are all a comparison needs. SortsAsText chooses between comparing texts
 * and numbers, SortCompare tells whether its first row is the greater, and SortedToolRows uses
 * that to build the rows in ascending order.
 */
#include "tools/ToolListRow.h"

#include "tools/ToolFieldTexts.h"

#include <algorithm>

double ToolListRow::FieldValue(const ToolRecord& t, int field)
{
    switch (field) {
    case 0:
        return t.dia1;
    case 1:
        return t.dia2;
    case 2:
        return t.len1;
    case 3:
        return t.len2;
    case 4:
        return t.defaultS;
    case 5:
        return t.defaultF;
    case 6:
        return t.pressure;
    case 7:
        return t.maxRpm;
    case 8:
        return t.maxLife;
    case 9:
        return t.useTime;
    default:
        return 0;
    }
}

double ToolListRow::GetSortValue() const
{
    switch (column) {
    case TypeColumn:
        return tool.type;
    case NumberColumn:
        return tool.numT;
    case PlaceColumn:
        return tool.numP;
    default:
        return FieldValue(tool, column - FirstFieldColumn);
    }
}

bool ToolListRow::SortsAsText() const
{
    return column == NameColumn || (materialText && column == FirstFieldColumn + ToolFieldTexts::MaterialField);
}

const std::string& ToolListRow::SortText() const
{
    return column == NameColumn ? tool.name : tool.material;
}

bool SortCompare(const ToolListRow& a, const ToolListRow& b)
{
    // Only a is asked, so both rows must have the same column and flag, as SortedToolRows gives
    // them.
    if (a.SortsAsText()) {
        const int c = a.SortText().compare(b.SortText());
        if (c != 0)
            return c > 0;
    } else {
        const double d = a.GetSortValue() - b.GetSortValue();
        if (d != 0)
            return d > 0;
    }
    // Equal values fall back to the tool number: of two tools with dia1 6, number 3 is listed
    // before number 7.
    return a.tool.numT > b.tool.numT;
}

std::vector<ToolListRow> SortedToolRows(const std::vector<ToolRecord>& tools, int column, bool materialText)
{
    std::vector<ToolListRow> rows;
    rows.reserve(tools.size());
    for (const ToolRecord& t : tools)
        rows.push_back(ToolListRow{column, t, materialText});
    // Swapping the arguments turns "greater" into the "less" that the sort expects. Rows equal in
    // value and number keep their order from the table.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ToolListRow& a, const ToolListRow& b) { return SortCompare(b, a); });
    return rows;
}
