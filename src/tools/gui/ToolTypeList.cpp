#include "tools/gui/ToolTypeList.h"

#include "tools/ToolFieldTexts.h"
#include "tools/ToolTypeImageIndex.h"

#include <wx/settings.h>

#include <algorithm>

ToolTypeList::ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           const wxString& name)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator, name)
{
    AppendColumn(wxString());
    for (int type = 0; type < ToolFieldTexts::NumTypes; ++type)
        InsertItem(type, wxString::FromUTF8(ToolFieldTexts::TypeName(type)), ToolTypeImageIndex(type));
    // Wide enough for the longest name beside its icon and the scroll bar.
    int widest = 0;
    for (int type = 0; type < ToolFieldTexts::NumTypes; ++type)
        widest = std::max(widest, GetTextExtent(GetItemText(type)).x);
    SetMinSize(wxSize(widest + FromDIP(16 + 24) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), -1));
    FitColumn();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitColumn();
        event.Skip();
    });
}

void ToolTypeList::FitColumn()
{
    // The whole width: a name never runs past the list's edge.
    SetColumnWidth(0, GetClientSize().x);
}
