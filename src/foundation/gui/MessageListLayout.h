#pragma once

#include <wx/listctrl.h>

class MessageListStore;

// Shared by the message list and its mirrors; GUI thread only.
namespace MessageListLayout {
// The caller's style plus a virtual one-column report without header.
constexpr long Style(long style)
{
    return style | wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL;
}
// The one column, as wide as the client area; returns its width.
int AddColumn(wxListCtrl& list);
// The column width that shows the widest line of the store in the list's
// font whole: a row shows a line's breaks as spaces, so it is measured so.
int LineWidth(const wxListCtrl& list, const MessageListStore& store);
// Item count, the last line scrolled into view, the column width (at least
// the list's width), repaint.
void Show(wxListCtrl& list, int count, int columnWidth);
// Keeps the column at least as wide as the list when the list is resized;
// columnWidth is the list's tracked width and lives as long as the list.
void FillOnResize(wxListCtrl& list, const int& columnWidth);
// A line longer than the list is wide shows whole as the tip of its row.
void TipLongRows(wxListCtrl& list);
} // namespace MessageListLayout
