#pragma once

#include "tools/ToolListRow.h"

#include <vector>

class ToolTable;

// The rows a tool list shows and the tool the operator selected. The
// selection is kept as the tool's number and place, so a re-sort, a refill
// or a removal never leaves it on another tool: after a refill it is the row
// of the same tool, or nothing when that tool is no longer shown. A list may
// start with a "no tool" row (tool 0) before the tools.
class ToolRowList {
public:
    explicit ToolRowList(bool withNoToolRow = false);

    void SetSortColumn(int column) { m_sortColumn = column; }
    int SortColumn() const { return m_sortColumn; }
    // Show only the tools the loaded program uses.
    void SetUsedOnly(bool usedOnly) { m_usedOnly = usedOnly; }
    bool UsedOnly() const { return m_usedOnly; }
    // Field 7 holds the material text (plasma and waterjet lists).
    void SetMaterialText(bool materialText) { m_materialText = materialText; }

    // Rebuilds the rows from the table in the sort order.
    void Refill(const ToolTable& table);

    // Rows including the "no tool" row.
    int RowCount() const;
    bool HasNoToolRow() const { return m_withNoToolRow; }
    bool IsNoToolRow(int row) const { return m_withNoToolRow && row == 0; }
    // The tool shown at the row; null for the "no tool" row or a row outside.
    const ToolRecord* ToolAt(int row) const;
    const std::vector<ToolListRow>& ToolRows() const { return m_rows; }

    void SelectRow(int row);
    // Selects the row of that tool, or the "no tool" row when the list has
    // one and the tool is not listed; otherwise clears the selection.
    void SelectTool(int toolNo, int place);
    void ClearSelection();
    // -1 when nothing is selected.
    int SelectedRow() const { return m_selectedRow; }
    bool HasSelection() const { return m_selectedRow >= 0; }
    // Number and place of the selected tool (0, 0 for the "no tool" row);
    // false with both untouched when nothing is selected.
    bool GetSelectedTool(int& toolNo, int& place) const;

private:
    int RowOf(int toolNo, int place) const;

    bool m_withNoToolRow;
    int m_sortColumn = ToolListRow::NumberColumn;
    bool m_usedOnly = false;
    bool m_materialText = false;
    std::vector<ToolListRow> m_rows;
    int m_selectedRow = -1;
    bool m_selectedNoTool = false;
    int m_selectedT = 0;
    int m_selectedP = 0;
};
