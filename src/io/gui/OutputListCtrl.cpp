/*
 * Rebuilds the list from the output rows of the mapping, and ties each row to a pin object inside
 * that mapping. The mapping is held by reference, so it must outlive the control, and Fill has to
 * run again after it changes.
 */
#include "io/gui/OutputListCtrl.h"

#include "io/IoListRows.h"
#include "io/IoMapping.h"
#include "io/OutputSignal.h"
#include "io/gui/IoListColumns.h"

#include <wx/wupdlock.h>

OutputListCtrl::OutputListCtrl(wxWindow* parent, const IoMapping& mapping, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name), m_mapping(mapping)
{
    Fill();
}

void OutputListCtrl::Fill()
{
    // One repaint for the whole list, which may hold 2048 signals.
    wxWindowUpdateLocker frozen(this);
    ClearAll();
    const bool module = IoListRows::ShowsModuleColumn(m_mapping, m_modbusDevices);
    SetIoListColumns(*this, {{_("Signal"), 28}, {_("Pin"), 57}, {_("Description"), 133}});
    if (module)
        InsertColumn(3, _("Module"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(33, 1)).x);
    long row = 0;
    for (const IoListRow& r : IoListRows::Outputs(m_mapping)) {
        InsertItem(row, wxString::FromUTF8(r.signal));
        SetItem(row, 1, wxString::FromUTF8(r.pin));
        SetItem(row, 2, wxString::FromUTF8(r.description));
        if (module)
            SetItem(row, 3, wxString::FromUTF8(r.module));
        // The row carries the address of the pin itself, not a number, so that two pins of one
        // signal stay distinct. Anything that moves or frees the elements of m_pins leaves these
        // addresses dangling until the next Fill.
        const OutputSignal* out = m_mapping.GetOutput(r.number);
        SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(&out->m_pins[static_cast<size_t>(r.slot)]));
        ++row;
    }
    if (m_selRow > 0 && m_selRow < row)
        EnsureVisible(m_selRow);
}
