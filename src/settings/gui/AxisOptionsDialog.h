#pragma once

#include "widgets/gui/BaseDialog.h"

#include <array>

class ParaFile;
class SettingsStore;
class wxButton;
class wxRadioButton;
class wxTextCtrl;

// "Advanced Axis Configuration": the axis' step/dir signal mode with its
// Modbus position register, and the homing option of the whole machine.
//
// The Modbus part waits for the Modbus devices and their register choice:
// until then no register can resolve, the two Modbus modes and "Change..."
// stay disabled and the axis shows (and keeps) the incremental mode.
class AxisOptionsDialog : public BaseDialog {
public:
    // The store publishes the homing option; the file is the parameter table.
    AxisOptionsDialog(wxWindow* parent, wxWindowID id, SettingsStore& store, ParaFile& parameterFile);

    void SetAxis(int axis, const wxString& label);
    // After "Save": the homing option goes through the store at once
    // (validated, written atomically, published). False, after telling the
    // operator which file failed, when it could not be written.
    bool ApplySettings();

    int GetAxis() const { return m_axis; }
    wxTextCtrl* AxisLabel() const { return m_axisLabel; }
    wxRadioButton* StepModeButton(int mode) const { return m_stepButtons[mode]; }
    wxRadioButton* HomingButton(int mode) const { return m_homingButtons[mode]; }
    wxButton* ChangeButton() const { return m_change; }
    wxButton* SaveButton() const { return m_save; }
    wxTextCtrl* ModbusField(int k) const { return m_modbusFields[k]; }

private:
    int ReadStepMode() const;
    int ReadHomingMode() const;
    void UpdateControls();

    SettingsStore& m_store;
    ParaFile& m_file;
    int m_axis = 0;
    int m_stepMode = 0;
    int m_homingMode = 0;
    bool m_hasRegister = false; // no register can be chosen yet
    wxTextCtrl* m_axisLabel = nullptr;
    std::array<wxRadioButton*, 3> m_stepButtons{};
    std::array<wxRadioButton*, 3> m_homingButtons{};
    // Device name, device address, register name, register number.
    std::array<wxTextCtrl*, 4> m_modbusFields{};
    wxButton* m_change = nullptr;
    wxButton* m_save = nullptr;
};
