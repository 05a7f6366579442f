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

int LineWidth(const wxWindow& window, const MessageListStore& store)
{
    int widest = 0;
    for (const std::string& line : store.Lines())
        widest = std::max(widest, window.GetTextExtent(wxString::FromUTF8(line)).x);
    return widest + 10;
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

void FillOnResize(wxListCtrl& list, const int& columnWidth)
{
    list.Bind(wxEVT_SIZE, [&list, &columnWidth](wxSizeEvent& event) {
        event.Skip();
        FitColumn(list, columnWidth);
    });
}

} // namespace MessageListLayout
