#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>

class Modbus;
class myTextCtrl;
class wxChoice;

// Edits one device's name and address; the opener applies them. Every device
// is an RTU slave behind the module, so the interface is shown, not chosen.
class DeviceDialog : public BaseDialog {
public:
    DeviceDialog(wxWindow* parent, const Modbus& modbus, wxWindowID id = wxID_ANY);

    void SetValues(int address, const std::string& name);
    // False (values untouched) when the address is outside 1..255.
    bool GetValues(int& address, std::string& name) const;
    bool TransferDataFromWindow() override;

    myTextCtrl* NameField() const { return m_name; }
    myTextCtrl* AddressField() const { return m_address; }
    wxChoice* InterfaceChoice() const { return m_interface; }

private:
    const Modbus& m_modbus;
    myTextCtrl* m_name;
    myTextCtrl* m_address;
    wxChoice* m_interface;
};
