/*
 * Builds a small form for a device's name and address and converts between its fields and plain
 * values. The model is only consulted for its display base, which picks the address validator and
 * formats the address. The caller fills the form with SetValues and reads it with GetValues after
 * OK; nothing is written to the model here.
 */
#include "modbus/gui/DeviceDialog.h"

#include "modbus/Modbus.h"
#include "modbus/gui/FinishFormDialog.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

DeviceDialog::DeviceDialog(wxWindow* parent, const Modbus& modbus, wxWindowID id)
    : BaseDialog(parent, id, _("Edit Device"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_modbus(modbus)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    const wxSize fieldSize = ConvertDialogToPixels(wxSize(100, 14));
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Device name")), wxSizerFlags().CenterVertical());
    m_name = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize);
    grid->Add(m_name, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Device address")), wxSizerFlags().CenterVertical());
    m_address = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize, wxTE_RIGHT);
    grid->Add(m_address, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Interface")), wxSizerFlags().CenterVertical());
    m_interface = new wxChoice(panel, wxID_ANY);
    m_interface->Append(_("RTU (RS485)"));
    m_interface->Append(_("TCP/IP"));
    m_interface->SetSelection(0);
    m_interface->Disable();
    grid->Add(m_interface, wxSizerFlags().Expand());
    (modbus.IsDisplayHex() ? SetHexValidator : SetIntValidator)(m_address, 1, 255, nullptr, wxString());

    FinishFormDialog(*this, panel, grid);
}

void DeviceDialog::SetValues(int address, const std::string& name)
{
    m_name->ChangeValue(wxString::FromUTF8(name));
    // The text follows the same display base that chose the validator in the constructor, so that
    // setting must not change while the dialog is open.
    m_address->ChangeValue(m_modbus.FormatNumber(address, 2));
}

bool DeviceDialog::GetValues(int& address, std::string& name) const
{
    // The number is read into a local first, which is what leaves both outputs untouched on
    // failure.
    double value = 0;
    if (!NumberValidator::ReadNumber(m_address, &value))
        return false;
    address = static_cast<int>(value);
    name = m_name->GetValue().utf8_string();
    return true;
}

bool DeviceDialog::TransferDataFromWindow()
{
    int address = 0;
    std::string name;
    // The values read are thrown away; only success counts, because returning false keeps the
    // dialog open on OK.
    return BaseDialog::TransferDataFromWindow() && GetValues(address, name);
}
