#include "tools/gui/ToolTypeList.h"

#include "tools/ToolFieldTexts.h"
#include "tools/ToolTypeImageIndex.h"

ToolTypeList::ToolTypeList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name)
{
    for (int type = 0; type < ToolFieldTexts::NumTypes; ++type)
        InsertItem(type, wxString::FromUTF8(ToolFieldTexts::TypeName(type)), ToolTypeImageIndex(type));
}
