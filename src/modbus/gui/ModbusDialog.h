#pragma once

#include "modbus/ModbusEditor.h"
#include "modbus/ModbusExchangeOff.h"
#include "widgets/gui/BaseDialog.h"

#include <cstdint>

class Modbus;
class ParaFile;
class myTextCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;

// Sets up the Modbus devices and registers. Device and register changes go
// to the model at once; data rate and time-out only in ApplySettings. The
// opener switches the exchange off around it and reloads the table on Cancel.
class ModbusDialog : public BaseDialog {
public:
    static constexpr int WindowId = 10;

    ModbusDialog(wxWindow* parent, Modbus& modbus, ParaFile& table, wxWindowID id = wxID_ANY);

    // The opener's whole edit, modal: the exchange off, the dialog at its
    // stored place, its settings applied on OK or the table reloaded on
    // Cancel, the exchange on. True when confirmed.
    static bool Edit(wxWindow* parent, Modbus& modbus, ParaFile& table, const ModbusExchangeOff::Switch& exchange);

    // After OK: takes data rate and time-out and rewrites the table file.
    [[nodiscard]] bool ApplySettings();

    void SelectDevice(int address);
    void SelectRegisterRow(int row);
    void AddRegister();
    void EditRegister();
    void RemoveRegister();
    void EditDevice();
    void CopyDevice();
    void RemoveDevice();

    wxListCtrl* DeviceList() const { return m_devices; }
    wxListCtrl* RegisterList() const { return m_registers; }
    wxCheckBox* HexBox() const { return m_hex; }
    wxChoice* BaudChoice() const { return m_baud; }
    myTextCtrl* TimeoutField() const { return m_timeout; }
    wxButton* DeviceButton(int index) const { return m_deviceButtons[index]; }
    wxButton* RegisterButton(int index) const { return m_registerButtons[index]; }

private:
    void FillDeviceList();
    void FillRegisterList();
    void DeviceRowChanged(int row);
    void RegisterRowChanged(int row);
    void ShowOutcome(const ModbusEditor::Outcome& outcome);
    int SelectedDeviceAddress() const;
    uint32_t SelectedRegisterKey() const;
    bool RunRegisterDialog(ModbusEditor::FormMode mode, ModbusRegisterForm& values);

    Modbus& m_modbus;
    ParaFile& m_table;
    ModbusEditor m_editor;
    wxChoice* m_baud;
    wxCheckBox* m_hex;
    myTextCtrl* m_timeout;
    wxListCtrl* m_devices;
    wxListCtrl* m_registers;
    wxButton* m_deviceButtons[3]{};   // Edit, Copy, Remove
    wxButton* m_registerButtons[3]{}; // Edit, Add, Remove
    int m_deviceRow = -1;
    int m_registerRow = -1;
};
