#pragma once

#include "tools/ToolRowList.h"

#include <wx/listctrl.h>

class ToolTable;

// A report list of the tool table. The selection follows the tool, not the
// row: after a re-sort or refill the same tool is marked again, or nothing
// when it is gone. Three kinds: the tool list (all fields, "used tools
// only"), the tool change list and the select tool list (a "no tool" row
// first, diameter and length only; the select list does not sort).
class ToolListCtrl : public wxListCtrl {
public:
    enum Kind { FullList, ChangeList, SelectList };

    ToolListCtrl(wxWindow* parent, wxWindowID id, ToolTable& table, Kind kind, const wxString& name = "toolList");

    // Rebuilds the rows from the table; keeps sort column, filter and the
    // selected tool.
    void Fill();
    void SetSortColumn(int column);
    void SetUsedOnly(bool usedOnly);
    // Marks the tool's row (the "no tool" row when the list has one and the
    // tool is not listed).
    void SelectTool(int toolNo, int place);

    bool HasSelection() const { return m_rows.HasSelection(); }
    bool GetSelectedTool(int& toolNo, int& place) const { return m_rows.GetSelectedTool(toolNo, place); }
    const ToolRowList& Rows() const { return m_rows; }
    int ToolClass() const { return m_toolClass; }
    // The widths of all columns together.
    int ColumnsWidth() const;

private:
    void AddColumns();
    void ShowSelection();
    void FitFieldColumns();
    int ColumnWidth(int dialogUnits) const;

    ToolTable& m_table;
    Kind m_kind;
    int m_toolClass;
    ToolRowList m_rows;
    bool m_filling = false;
};
