/*
 * Shows the tool table as a report list whose order, filter and selection are kept in m_rows,
 * while the control itself only draws them. Each change of sort, filter or table goes through a
 * complete refill, which rebuilds m_rows first and then the visible rows in the same order, so a
 * row index means the same in both. User clicks flow from list events into m_rows; selection set
 * by code flows the other way, with m_filling held so that it does not come back as a click.
 */
#include "tools/gui/ToolListCtrl.h"

#include "foundation/NumberText.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ToolTable.h"
#include "tools/ToolFieldTexts.h"
#include "tools/ToolTypeImageIndex.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

constexpr int kNarrow = 28;

wxString Number(double v)
{
    return wxString::FromUTF8(Utils::FormatNumber(v, 9, true));
}

} // namespace

ToolListCtrl::ToolListCtrl(wxWindow* parent, wxWindowID id, ToolTable& table, Kind kind, const wxString& name)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, name),
      m_table(table), m_kind(kind), m_toolClass(ToolFieldTexts::ToolClass(TheGeneralSettings()->MachineType)),
      m_rows(kind != FullList)
{
    // Has to be set before the first Fill, which asks each row whether its material field holds
    // text instead of a number.
    m_rows.SetMaterialText(m_kind == FullList && ToolFieldTexts::IsMaterialClass(m_toolClass));
    AddColumns();
    // While m_filling is set, events come from the rebuild or from marking a row by code. Passing
    // them on would overwrite the remembered tool in m_rows, which Fill still needs to mark it
    // again.
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        if (!m_filling)
            m_rows.SelectRow(static_cast<int>(e.GetIndex()));
        // Skip lets the event travel on to a parent window, which then finds m_rows already up to
        // date.
        e.Skip();
    });
    Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
        if (!m_filling)
            m_rows.ClearSelection();
        e.Skip();
    });
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        // A click on the header beside the last column reports column -1 and must not reach the
        // sort.
        if (m_kind != SelectList && e.GetColumn() >= 0)
            SetSortColumn(e.GetColumn());
        e.Skip();
    });
    Fill();
}

int ToolListCtrl::ColumnWidth(int dialogUnits) const
{
    // The select list keeps pixel widths.
    return m_kind == SelectList ? dialogUnits : ConvertDialogToPixels(wxSize(dialogUnits, 0)).x;
}

void ToolListCtrl::AddColumns()
{
    const bool pixels = m_kind == SelectList;
    InsertColumn(0, _("Type"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 40 : kNarrow));
    InsertColumn(1, _("T#"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 40 : kNarrow));
    InsertColumn(2, _("P#"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 40 : kNarrow));
    InsertColumn(3, _("Name"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 150 : 100));
    if (m_kind == FullList) {
        // Each field column as wide as its heading and its widest value
        // (set again at each fill), so that all of them fit beside each other.
        for (int f = 0; f < ToolTable::NumToolFields; ++f)
            InsertColumn(4 + f, wxString::FromUTF8(ToolFieldTexts::ShortLabel(m_toolClass, f)), wxLIST_FORMAT_LEFT);
        // No rows exist yet at this point, so this first pass measures the headings alone; Fill
        // measures again with the values.
        FitFieldColumns();
    } else {
        // Diameter and length whatever the machine kind.
        InsertColumn(4, _("Dia1"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 50 : 33));
        InsertColumn(5, _("Len1"), wxLIST_FORMAT_LEFT, ColumnWidth(pixels ? 50 : 33));
    }
}

void ToolListCtrl::FitFieldColumns()
{
    for (int f = 0; f < ToolTable::NumToolFields; ++f) {
        wxListItem heading;
        GetColumn(4 + f, heading);
        // All in pixels: at normal scaling a heading of 30 and a widest value of 52 give a column
        // of 52 + 16 = 68. The floor of 24 keeps a very short heading at 40 or more.
        int width = std::max(GetTextExtent(heading.GetText()).x, FromDIP(24));
        for (long row = 0; row < GetItemCount(); ++row)
            width = std::max(width, GetTextExtent(GetItemText(row, 4 + f)).x);
        SetColumnWidth(4 + f, width + FromDIP(16));
    }
}

int ToolListCtrl::ColumnsWidth() const
{
    int width = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        width += GetColumnWidth(c);
    return width;
}

void ToolListCtrl::Fill()
{
    // Held until after ShowSelection, since both clearing the rows and marking one can raise
    // selection events.
    m_filling = true;
    DeleteAllItems();
    m_rows.Refill(m_table);
    int widest = 0;
    long row = 0;
    // The "no tool" row takes index 0 and pushes the first tool to 1; without it the tools start
    // at 0. m_rows counts the same way, so SelectedRow can be used here as it is.
    if (m_rows.HasNoToolRow()) {
        row = InsertItem(0, wxEmptyString, -1);
        SetItem(row, 1, "0");
        SetItem(row, 3, _("no tool (T0, ejected)"));
        ++row;
    }
    for (const ToolListRow& r : m_rows.ToolRows()) {
        const ToolRecord& t = r.tool;
        const long i = InsertItem(row++, wxEmptyString, ToolTypeImageIndex(t.type));
        const wxString number = wxString::Format("%d", t.numT);
        SetItem(i, 1, number);
        SetItem(i, 2, wxString::Format("%d", t.numP));
        SetItem(i, 3, wxString::FromUTF8(t.name));
        if (m_kind == FullList) {
            // Field f belongs in column 4 + f, after type, T#, P# and name. On material machines
            // one of these fields shows the material's text, the others stay numbers.
            for (int f = 0; f < ToolTable::NumToolFields; ++f)
                SetItem(i, 4 + f,
                        r.materialText && f == ToolFieldTexts::MaterialField ? wxString::FromUTF8(t.material)
                                                                             : Number(ToolListRow::FieldValue(t, f)));
        } else {
            SetItem(i, 4, Number(t.dia1));
            SetItem(i, 5, Number(t.len1));
        }
        widest = std::max(widest, GetTextExtent(number).x);
    }
    if (m_kind != SelectList && widest > kNarrow)
        SetColumnWidth(1, ColumnWidth(widest));
    if (m_kind == FullList)
        FitFieldColumns();
    ShowSelection();
    m_filling = false;
}

void ToolListCtrl::ShowSelection()
{
    // Negative when nothing is selected or the tool is no longer listed; then no row is marked or
    // scrolled to.
    const int row = m_rows.SelectedRow();
    if (row < 0)
        return;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row);
}

void ToolListCtrl::SetSortColumn(int column)
{
    // The control has no sort style of its own: the order comes from m_rows, so the rows must be
    // built anew to show it.
    m_rows.SetSortColumn(column);
    Fill();
}

void ToolListCtrl::SetUsedOnly(bool usedOnly)
{
    m_rows.SetUsedOnly(usedOnly);
    Fill();
}

void ToolListCtrl::SelectTool(int toolNo, int place)
{
    m_filling = true;
    // The old mark is removed while m_rows still knows its row; after SelectTool that index is
    // lost, and a tool that is not found would leave the old row marked.
    if (m_rows.SelectedRow() >= 0)
        SetItemState(m_rows.SelectedRow(), 0, wxLIST_STATE_SELECTED);
    m_rows.SelectTool(toolNo, place);
    ShowSelection();
    m_filling = false;
}
