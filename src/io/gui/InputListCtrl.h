#pragma once

#include <wx/listctrl.h>

class AxisMapping;
class InputSignal;
class IoMapping;

// The input signals of the mapping, one row each: "I<n>", pin, polarity,
// description and, with more than one module or a Modbus device, the module.
// Fill rebuilds it; the selection members belong to the owning page.
class InputListCtrl : public wxListCtrl {
public:
    InputListCtrl(wxWindow* parent, const IoMapping& mapping, const AxisMapping& axes, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxLC_REPORT | wxLC_SINGLE_SEL, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = "ID_LISTCTRL1");

    void Fill();
    void SetModbusDevices(int count) { m_modbusDevices = count; }

    const InputSignal* m_selSignal = nullptr;
    int m_selRow = -1;
    // The axis assignment the names follow (the page's working copy).
    const AxisMapping* m_axisMapping = nullptr;

private:
    const IoMapping& m_mapping;
    int m_modbusDevices = 0;
};
