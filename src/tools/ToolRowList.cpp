/*
 * Builds the visible rows from the table's tools and translates between row indexes and tools.
 * Refill filters, sorts and then looks the remembered tool up again, so a new sort column, filter
 * or material flag shows only after the next Refill.
 */
#include "tools/ToolRowList.h"

#include "parameters/ToolTable.h"

ToolRowList::ToolRowList(bool withNoToolRow) : m_withNoToolRow(withNoToolRow)
{}

void ToolRowList::Refill(const ToolTable& table)
{
    std::vector<ToolRecord> tools = table.GetTools();
    if (m_usedOnly) {
        std::erase_if(tools, [&](const ToolRecord& t) { return !table.IsToolUsed(t.numT); });
    }
    m_rows = SortedToolRows(tools, m_sortColumn, m_materialText);
    if (m_selectedRow < 0)
        return;
    // The "no tool" row is not in m_rows, so RowOf could not find it. A tool that is filtered out
    // or removed gives -1, which ends the selection.
    if (m_selectedNoTool)
        m_selectedRow = 0;
    else
        m_selectedRow = RowOf(m_selectedT, m_selectedP);
}

int ToolRowList::RowCount() const
{
    return static_cast<int>(m_rows.size()) + (m_withNoToolRow ? 1 : 0);
}

const ToolRecord* ToolRowList::ToolAt(int row) const
{
    // With a "no tool" row, row 0 gives -1 and so null, and row 1 is m_rows[0]. The pointer
    // returned below is valid only until the next Refill.
    const int i = row - (m_withNoToolRow ? 1 : 0);
    if (i < 0 || i >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<size_t>(i)].tool;
}

int ToolRowList::RowOf(int toolNo, int place) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].tool.numT == toolNo && m_rows[i].tool.numP == place)
            return static_cast<int>(i) + (m_withNoToolRow ? 1 : 0);
    return -1;
}

void ToolRowList::SelectRow(int row)
{
    if (IsNoToolRow(row)) {
        m_selectedRow = 0;
        m_selectedNoTool = true;
        return;
    }
    const ToolRecord* t = ToolAt(row);
    if (!t) {
        ClearSelection();
        return;
    }
    m_selectedRow = row;
    m_selectedNoTool = false;
    m_selectedT = t->numT;
    m_selectedP = t->numP;
}

void ToolRowList::SelectTool(int toolNo, int place)
{
    const int row = RowOf(toolNo, place);
    if (row >= 0)
        SelectRow(row);
    else if (m_withNoToolRow)
        SelectRow(0);
    else
        ClearSelection();
}

void ToolRowList::ClearSelection()
{
    m_selectedRow = -1;
    m_selectedNoTool = false;
}

bool ToolRowList::GetSelectedTool(int& toolNo, int& place) const
{
    if (m_selectedRow < 0)
        return false;
    toolNo = m_selectedNoTool ? 0 : m_selectedT;
    place = m_selectedNoTool ? 0 : m_selectedP;
    return true;
}
