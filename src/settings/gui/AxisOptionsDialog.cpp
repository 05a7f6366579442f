/*
 * Edits one axis' step signal mode and Modbus position register, together with the homing mode
 * that all axes share. The expected order is constructor, BindModbus, SetAxis and, after saving,
 * ApplySettings; an axis set before the binding gets no register. Radio buttons and the register
 * choice update members, and UpdateControls derives from them what is shown and enabled.
 * ApplySettings then hands the homing mode to the store and the axis record to the Modbus table.
 */
#include "settings/gui/AxisOptionsDialog.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"
#include "modbus/gui/IoAssignDialog.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "settings/AxisOptionsRules.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

AxisOptionsDialog::AxisOptionsDialog(wxWindow* parent, wxWindowID id, SettingsStore& store, ParaFile& parameterFile)
    : BaseDialog(parent, id, _("Advanced Axis Configuration")), m_store(store), m_file(parameterFile)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* axisRow = new wxBoxSizer(wxHORIZONTAL);
    axisRow->Add(new wxStaticText(this, wxID_ANY, _("Selected Axis")), wxSizerFlags().CenterVertical());
    m_axisLabel =
        new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, ConvertDialogToPixels(wxSize(40, -1)), wxTE_READONLY);
    axisRow->Add(m_axisLabel, wxSizerFlags().Border(wxLEFT, 6));
    top->Add(axisRow, wxSizerFlags().Border(wxALL, 8));

    auto* stepBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Step/Dir Signal Mode"));
    const wxString stepLabels[] = {_("Incremental (classical stepper or servo), no MODBUS"),
                                   _("Servo, single turn absolute, with MODBUS"),
                                   _("Servo, multi turn absolute, with MODBUS")};
    // wxRB_GROUP on the first button starts a new group. The homing buttons do the same, otherwise
    // they would join this group and one choice would clear the other.
    for (int k = 0; k < 3; ++k) {
        m_stepButtons[k] =
            new wxRadioButton(this, wxID_ANY, stepLabels[k], wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        stepBox->Add(m_stepButtons[k], wxSizerFlags().Border(wxALL, 3));
        m_stepButtons[k]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            m_stepMode = ReadStepMode();
            UpdateControls();
        });
    }
    top->Add(stepBox, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, 8));

    auto* modbusBox = new wxStaticBoxSizer(wxVERTICAL, this, _("MODBUS Configuration"));
    auto* registerGrid = new wxFlexGridSizer(4, 4, 6);
    const wxString fieldLabels[] = {_("MODBUS Device"), _("Address"), _("Position Register"), _("Address")};
    const int numberWidth = ConvertDialogToPixels(wxSize(40, -1)).x;
    for (int k = 0; k < 4; ++k) {
        // Odd positions hold the device address and the register number, which get the narrow
        // width.
        const bool number = k % 2 == 1;
        registerGrid->Add(new wxStaticText(this, wxID_ANY, fieldLabels[k]), wxSizerFlags().CenterVertical());
        m_modbusFields[k] =
            new myTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(number ? numberWidth : -1, -1), wxTE_READONLY);
        registerGrid->Add(m_modbusFields[k]);
    }
    SetIntValidator(m_modbusFields[1], 1, 255, nullptr);
    SetIntValidator(m_modbusFields[3], 0, 65535, nullptr);
    modbusBox->Add(registerGrid, wxSizerFlags().Border(wxALL, 4));
    m_change = new wxButton(this, wxID_ANY, _("Change..."));
    m_change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChange(); });
    modbusBox->Add(m_change, wxSizerFlags().Border(wxALL, 4));
    top->Add(modbusBox, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, 8));

    auto* homingBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Homing Options"));
    const wxString homingLabels[] = {_("Homing whenever required after drive disabled/enabled"),
                                     _("Homing only once after power up"),
                                     _("No homing, battery buffered absolute encoder")};
    for (int k = 0; k < 3; ++k) {
        m_homingButtons[k] = new wxRadioButton(this, wxID_ANY, homingLabels[k], wxDefaultPosition, wxDefaultSize,
                                               k == 0 ? wxRB_GROUP : 0);
        homingBox->Add(m_homingButtons[k], wxSizerFlags().Border(wxALL, 3));
        m_homingButtons[k]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_homingMode = ReadHomingMode(); });
    }
    top->Add(homingBox, wxSizerFlags().Expand().Border(wxALL, 8));

    auto* buttons = new wxStdDialogButtonSizer();
    // No handler is bound to this button here; the caller runs ApplySettings once the dialog has
    // been accepted.
    m_save = new wxButton(this, wxID_OK, _("Save"));
    buttons->AddButton(m_save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Expand().Border(wxALL, 8));
    SetSizerAndFit(top);

    m_change->Disable();
    UpdateControls();
}

void AxisOptionsDialog::BindModbus(IoMapping& mapping, Modbus& modbus, ParaFile& modbusFile)
{
    // Just the addresses are kept, so the three objects must outlive their use by this dialog.
    m_mapping = &mapping;
    m_modbus = &modbus;
    m_modbusFile = &modbusFile;
    UpdateControls();
}

void AxisOptionsDialog::SetAxis(int axis, const wxString& label)
{
    m_axis = axis;
    m_axisLabel->ChangeValue(label);
    // Without a bound Modbus object the axis falls back to no register and mode 0.
    m_register = m_modbus != nullptr ? m_modbus->GetAxisRegister(axis) : nullptr;
    const int stored = m_modbus != nullptr ? m_modbus->GetAxisStepMode(axis) : 0;
    m_stepMode = AxisOptionsRules::ShownStepMode(stored, m_register != nullptr);
    // Homing comes from the store's current parameters and does not depend on the axis.
    m_homingMode = m_store.Current()->axes->AbsEncType;
    UpdateControls();
}

// Guards the pointers set by BindModbus: OnChange dereferences them only after this returned true.
bool AxisOptionsDialog::CanChooseRegister() const
{
    return m_modbus != nullptr && m_mapping != nullptr && m_modbus->GetNumDevices() > 0;
}

int AxisOptionsDialog::ReadStepMode() const
{
    // Mode 0 is the fallback, also when neither of the other buttons is set.
    return m_stepButtons[1]->GetValue() ? 1 : m_stepButtons[2]->GetValue() ? 2 : 0;
}

int AxisOptionsDialog::ReadHomingMode() const
{
    return m_homingButtons[1]->GetValue() ? 1 : m_homingButtons[2]->GetValue() ? 2 : 0;
}

void AxisOptionsDialog::UpdateControls()
{
    // A Modbus mode chosen here stays shown while its register is picked.
    const int shown = AxisOptionsRules::ShownStepMode(m_stepMode, true);
    // An axis that already has a register keeps its Modbus modes selectable even when the device
    // list is empty.
    const bool modbusModes = CanChooseRegister() || m_register != nullptr;
    m_stepButtons[1]->Enable(modbusModes);
    m_stepButtons[2]->Enable(modbusModes);
    m_stepButtons[shown]->SetValue(true);
    if (shown != 0 && m_register != nullptr && m_modbus != nullptr) {
        // A register may have no device; its name field is then left empty.
        const ModbusDevice* device = m_register->GetDevice();
        m_modbusFields[0]->ChangeValue(wxString::FromUTF8(device != nullptr ? device->GetName() : std::string()));
        m_modbusFields[1]->ChangeValue(m_modbus->FormatNumber(m_register->GetDeviceAddress(), 2));
        m_modbusFields[2]->ChangeValue(wxString::FromUTF8(m_register->GetName()));
        m_modbusFields[3]->ChangeValue(m_modbus->FormatNumber(m_register->GetRegisterNumber(), 4));
    }
    m_change->Enable(shown != 0 && CanChooseRegister());
    m_homingButtons[AxisOptionsRules::ShownHoming(m_homingMode)]->SetValue(true);
    // Save follows the rule by which ApplySettings decides whether the mode is kept, here applied
    // to the mode on show.
    m_save->Enable(AxisOptionsRules::CanSave(shown, m_register != nullptr));
}

void AxisOptionsDialog::OnChange()
{
    if (!CanChooseRegister())
        return;
    // The picker works on a local pointer, so a cancelled choice leaves the axis' register as it
    // was.
    ModbusRegister* chosen = m_register;
    if (!IoAssignDialog::PickModbusRegister(this, *m_mapping, *m_modbus, chosen))
        return;
    m_register = chosen;
    UpdateControls();
}

// The text in "what" must hold exactly one %s, which takes the file name.
void AxisOptionsDialog::ReportWriteFailure(const wxString& what, const ParaFile& file) const
{
    wxMessageBox(wxString::Format(what, wxString::FromUTF8(file.GetName())), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                 nullptr);
}

bool AxisOptionsDialog::ApplySettings()
{
    // The buttons are read again because setting a radio button from code sends no event, so the
    // members could lag behind them.
    m_stepMode = ReadStepMode();
    m_homingMode = ReadHomingMode();
    // Starting from a copy of the current parameters lets the homing mode change while the other
    // copied values go back as they were.
    AxisParameters params;
    params.CopyValuesFrom(*m_store.Current()->axes);
    params.AbsEncType = m_homingMode;
    bool written = m_store.ApplyAxisParameters(params, m_file);
    if (!written)
        ReportWriteFailure(_("The axis parameters could not be written to %s.\nThe previous file was kept."), m_file);
    // Without a Modbus binding the step mode is not stored, and the result tells just about the
    // axis parameters.
    if (m_modbus == nullptr || m_modbusFile == nullptr)
        return written;
    // A Modbus mode is only kept with its register; the register itself is
    // kept in the incremental mode too.
    m_modbus->SetAxisRegister(m_axis, m_register);
    m_modbus->SetAxisStepMode(m_axis, AxisOptionsRules::CanSave(m_stepMode, m_register != nullptr) ? m_stepMode : 0);
    // This save also runs when the axis parameters could not be written. The two files are
    // independent, and a failure of either makes the result false.
    if (!m_modbus->SaveTable(*m_modbusFile)) {
        ReportWriteFailure(_("The MODBUS table could not be written to %s.\nThe previous file was kept."),
                           *m_modbusFile);
        written = false;
    }
    return written;
}
