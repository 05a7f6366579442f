#pragma once

#include <wx/listctrl.h>

// The 20 tool types, row index = type, each with its translated name and
// icon (the owner attaches the tool-type image list and keeps it).
class ToolTypeList : public wxListCtrl {
public:
    ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxLC_SMALL_ICON | wxLC_SINGLE_SEL,
                 const wxValidator& validator = wxDefaultValidator, const wxString& name = "typeList");
};
