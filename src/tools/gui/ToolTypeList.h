#pragma once

#include <wx/listctrl.h>

// The 20 tool types, row index = type, each with its translated name and
// icon (the owner attaches the tool-type image list and keeps it). One
// column that scrolls: a grid of icons would run past the list's width,
// where no scroll bar reaches the types beyond it.
class ToolTypeList : public wxListCtrl {
public:
    ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "typeList");

private:
    void FitColumn();
};
