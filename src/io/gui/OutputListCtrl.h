#pragma once

#include <wx/listctrl.h>

class IoMapping;
class IoPin;
class OutputSignal;

// The output pins of the mapping: one row per pin of each output signal (one
// row for an output without pin). Item data is the row's pin inside its
// signal, valid until the mapping changes.
class OutputListCtrl : public wxListCtrl {
public:
    OutputListCtrl(wxWindow* parent, const IoMapping& mapping, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxLC_REPORT | wxLC_SINGLE_SEL, const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = "ID_LISTCTRL2");

    void Fill();
    void SetModbusDevices(int count) { m_modbusDevices = count; }

    const OutputSignal* m_selSignal = nullptr;
    const IoPin* m_selPin = nullptr;
    int m_selRow = -1;

private:
    const IoMapping& m_mapping;
    int m_modbusDevices = 0;
};
