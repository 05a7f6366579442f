/*
 * Rebuilds the list from the rows IoListRows derives from the mapping and the axis assignment. The
 * constructor fills it once while the Modbus count is still 0, so a count set later shows only
 * after another Fill.
 */
#include "io/gui/InputListCtrl.h"

#include "io/IoListRows.h"
#include "io/IoMapping.h"
#include "io/gui/IoListColumns.h"

#include <wx/wupdlock.h>

InputListCtrl::InputListCtrl(wxWindow* parent, const IoMapping& mapping, const AxisMapping& axes, wxWindowID id,
                             const wxPoint& pos, const wxSize& size, long style, const wxValidator& validator,
                             const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name), m_axisMapping(&axes), m_mapping(mapping)
{
    Fill();
}

void InputListCtrl::Fill()
{
    // One repaint for the whole list, which may hold 2048 signals.
    wxWindowUpdateLocker frozen(this);
    // ClearAll drops the columns along with the rows, so the headers are set up anew and the
    // module column can come or go between fills.
    ClearAll();
    const bool module = IoListRows::ShowsModuleColumn(m_mapping, m_modbusDevices);
    SetIoListColumns(*this, {{_("Signal"), 28}, {_("Pin"), 56}, {_("Pol."), 20}, {_("Description"), 133}});
    if (module)
        InsertColumn(4, _("Module"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(33, 1)).x);
    long row = 0;
    for (const IoListRow& r : IoListRows::Inputs(m_mapping, *m_axisMapping)) {
        InsertItem(row, wxString::FromUTF8(r.signal));
        SetItem(row, 1, wxString::FromUTF8(r.pin));
        SetItem(row, 2, r.polarity);
        SetItem(row, 3, wxString::FromUTF8(r.description));
        if (module)
            SetItem(row, 4, wxString::FromUTF8(r.module));
        SetItemData(row, r.number);
        ++row;
    }
    // Row 0 is in view anyway after a rebuild, and a remembered row past the end of a shorter list
    // is skipped.
    if (m_selRow > 0 && m_selRow < row)
        EnsureVisible(m_selRow);
}
