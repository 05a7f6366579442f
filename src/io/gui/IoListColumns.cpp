/*
 * Appends the given columns left-aligned, in list order from index 0, converting each width to
 * pixels.
 */
#include "io/gui/IoListColumns.h"

#include <wx/listctrl.h>

void SetIoListColumns(wxListCtrl& list, std::initializer_list<std::pair<wxString, int>> columns)
{
    int index = 0;
    for (const auto& [header, width] : columns)
        list.InsertColumn(index++, header, wxLIST_FORMAT_LEFT, list.ConvertDialogToPixels(wxSize(width, 1)).x);
}
