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

void Show(wxListCtrl& list, int count, int columnWidth)
{
    list.SetItemCount(count);
    if (count > 0)
        list.EnsureVisible(count - 1);
    if (list.GetColumnWidth(0) != columnWidth)
        list.SetColumnWidth(0, columnWidth);
    list.Refresh();
}

} // namespace MessageListLayout
