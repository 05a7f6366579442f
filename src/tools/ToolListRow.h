#pragma once

#include "parameters/ToolRecord.h"

#include <string>
#include <vector>

// One tool as a list row, sorted by one of the list columns: 0 type, 1 tool
// number, 2 place, 3 name, 4..13 the ten number fields.
struct ToolListRow {
    static constexpr int TypeColumn = 0;
    static constexpr int NumberColumn = 1;
    static constexpr int PlaceColumn = 2;
    static constexpr int NameColumn = 3;
    static constexpr int FirstFieldColumn = 4;

    int column = NumberColumn;
    ToolRecord tool;
    // Plasma and waterjet lists hold the material text in field 7's column:
    // it is shown and sorted there as text, like the name.
    bool materialText = false;

    bool SortsAsText() const;
    const std::string& SortText() const;

    double GetSortValue() const;
    // The number field 0..9 of a tool, in column order.
    static double FieldValue(const ToolRecord& tool, int field);
};

// True when row a sorts after row b: ascending by the column (names by
// character code, case-sensitive), ties by tool number.
bool SortCompare(const ToolListRow& a, const ToolListRow& b);

// The tools as rows sorted by the column; rows still equal keep the order
// they came in (the table's).
std::vector<ToolListRow> SortedToolRows(const std::vector<ToolRecord>& tools, int column, bool materialText = false);
