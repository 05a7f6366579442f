#pragma once

#include "widgets/gui/BaseDialog.h"

#include <array>

class IoMapping;
class Modbus;
class ModbusRegister;
class ParaFile;
class SettingsStore;
class wxButton;
class wxRadioButton;
class wxTextCtrl;

// "Advanced Axis Configuration": the axis' step/dir signal mode with its
// Modbus position register, and the homing option of the whole machine.
//
// Without Modbus devices (or before BindModbus) no register can resolve: the
// two Modbus modes and "Change..." stay disabled and the axis shows (and
// keeps) the incremental mode.
class AxisOptionsDialog : public BaseDialog {
public:
    // The store publishes the homing option; the file is the parameter table.
    AxisOptionsDialog(wxWindow* parent, wxWindowID id, SettingsStore& store, ParaFile& parameterFile);

    // The axis' step mode and position register live in the Modbus object
    // and are saved to its table file; the mapping serves the register choice.
    // Call before SetAxis.
    void BindModbus(IoMapping& mapping, Modbus& modbus, ParaFile& modbusFile);

    void SetAxis(int axis, const wxString& label);
    // After "Save": the homing option goes through the store at once
    // (validated, written atomically, published), then the axis' Modbus
    // record into its table file. False, after telling the operator which
    // file failed, when one could not be written.
    [[nodiscard]] bool ApplySettings();

    int GetAxis() const { return m_axis; }
    wxTextCtrl* AxisLabel() const { return m_axisLabel; }
    wxRadioButton* StepModeButton(int mode) const { return m_stepButtons[mode]; }
    wxRadioButton* HomingButton(int mode) const { return m_homingButtons[mode]; }
    wxButton* ChangeButton() const { return m_change; }
    wxButton* SaveButton() const { return m_save; }
    wxTextCtrl* ModbusField(int k) const { return m_modbusFields[k]; }
    const ModbusRegister* GetRegister() const { return m_register; }

private:
    int ReadStepMode() const;
    int ReadHomingMode() const;
    void UpdateControls();
    void OnChange();
    bool CanChooseRegister() const;
    void ReportWriteFailure(const wxString& what, const ParaFile& file) const;

    SettingsStore& m_store;
    ParaFile& m_file;
    int m_axis = 0;
    int m_stepMode = 0;
    int m_homingMode = 0;
    IoMapping* m_mapping = nullptr;
    Modbus* m_modbus = nullptr;
    ParaFile* m_modbusFile = nullptr;
    // Not owned: belongs to the Modbus object. Kept across mode changes.
    ModbusRegister* m_register = nullptr;
    wxTextCtrl* m_axisLabel = nullptr;
    std::array<wxRadioButton*, 3> m_stepButtons{};
    std::array<wxRadioButton*, 3> m_homingButtons{};
    // Device name, device address, register name, register number.
    std::array<wxTextCtrl*, 4> m_modbusFields{};
    wxButton* m_change = nullptr;
    wxButton* m_save = nullptr;
};
