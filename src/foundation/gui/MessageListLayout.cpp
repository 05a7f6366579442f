#include "foundation/gui/MessageListLayout.h"

#include "foundation/MessageListStore.h"

#include <wx/listctrl.h>

#include <algorithm>

namespace MessageListLayout {

int AddColumn(wxListCtrl& list)
{
    list.InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, list.GetClientSize().x);
    return list.GetColumnWidth(0);
}

int LineWidth(const wxListCtrl& list, const MessageListStore& store)
{
    int widest = 0;
    for (const std::string& line : store.Lines()) {
        wxString row = wxString::FromUTF8(line);
        row.Replace("\n", " ");
        widest = std::max(widest, list.GetTextExtent(row).x);
    }
    // The list draws a row's text 8 px narrower than its column.
    const int width = widest + 10;
    // It scrolls sideways by whole steps and cannot reach a last part-step:
    // the column is a whole number of steps. The step is known only once the
    // list has laid out its rows; until then it is the list's usual one.
    int step = 0;
    list.GetScrollPixelsPerUnit(&step, nullptr);
    if (step <= 0)
        step = 15;
    return (width + step - 1) / step * step;
}

namespace {
void FitColumn(wxListCtrl& list, int columnWidth)
{
    const int width = std::max(columnWidth, list.GetClientSize().x);
    if (list.GetColumnWidth(0) != width)
        list.SetColumnWidth(0, width);
}
} // namespace

void Show(wxListCtrl& list, int count, int columnWidth)
{
    list.SetItemCount(count);
    if (count > 0)
        list.EnsureVisible(count - 1);
    FitColumn(list, columnWidth);
    list.Refresh();
}

void TipLongRows(wxListCtrl& list)
{
    // The rows are drawn, and take the pointer, in the list's inner window.
    for (wxWindow* rows : list.GetChildren())
        rows->Bind(wxEVT_MOTION, [&list, rows](wxMouseEvent& event) {
            event.Skip();
            int flags = 0;
            const long row = list.HitTest(event.GetPosition(), flags);
            wxString tip;
            if (row >= 0) {
                tip = list.GetItemText(row);
                tip.Replace("\n", " ");
                if (list.GetTextExtent(tip).x + 10 <= rows->GetClientSize().x)
                    tip.clear();
            }
            if (tip.empty())
                rows->UnsetToolTip();
            else if (rows->GetToolTipText() != tip)
                rows->SetToolTip(tip);
        });
}

void FillOnResize(wxListCtrl& list, const int& columnWidth)
{
    list.Bind(wxEVT_SIZE, [&list, &columnWidth](wxSizeEvent& event) {
        event.Skip();
        FitColumn(list, columnWidth);
    });
}

} // namespace MessageListLayout
