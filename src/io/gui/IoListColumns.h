#pragma once

#include <wx/string.h>

#include <initializer_list>
#include <utility>

class wxListCtrl;

// Column headers with widths in dialog units.
void SetIoListColumns(wxListCtrl& list, std::initializer_list<std::pair<wxString, int>> columns);
