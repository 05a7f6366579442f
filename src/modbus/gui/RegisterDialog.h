#pragma once

#include "modbus/ModbusRegisterForm.h"
#include "widgets/gui/BaseDialog.h"

class Modbus;
class myTextCtrl;
class wxChoice;

// Edits the values of one register; never touches the model. Addresses and
// numbers are shown in the display base the model has when it is built.
class RegisterDialog : public BaseDialog {
public:
    RegisterDialog(wxWindow* parent, const Modbus& modbus, wxWindowID id = wxID_ANY);

    void SetValues(const ModbusRegisterForm& values);
    // False (values untouched) when the address or number is out of range.
    bool GetValues(ModbusRegisterForm& values) const;
    // Keeps the dialog open on OK while the values are refused.
    bool TransferDataFromWindow() override;

    myTextCtrl* DeviceNameField() const { return m_deviceName; }
    myTextCtrl* AddressField() const { return m_address; }
    myTextCtrl* RegisterNameField() const { return m_registerName; }
    myTextCtrl* NumberField() const { return m_number; }
    myTextCtrl* IntervalField() const { return m_interval; }
    wxChoice* AccessChoice() const { return m_access; }
    wxChoice* SizeChoice() const { return m_size; }

private:
    const Modbus& m_modbus;
    myTextCtrl* m_deviceName;
    myTextCtrl* m_address;
    myTextCtrl* m_registerName;
    myTextCtrl* m_number;
    myTextCtrl* m_interval;
    wxChoice* m_access;
    wxChoice* m_size;
};
