/*
 * Builds a two-column form for one Modbus register and converts between its controls and a
 * ModbusRegisterForm. The constructor creates the fields and attaches range validators, SetValues
 * fills the controls with text prepared by ModbusRegisterFields, and GetValues parses them back.
 * On OK, TransferDataFromWindow makes a trial run of GetValues, so a form that cannot be read is
 * not accepted. The fields are child windows of the panel, which wxWidgets destroys with the
 * dialog, so the raw member pointers are not deleted here.
 */
#include "modbus/gui/RegisterDialog.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusRegisterFields.h"
#include "modbus/gui/FinishFormDialog.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

RegisterDialog::RegisterDialog(wxWindow* parent, const Modbus& modbus, wxWindowID id)
    : BaseDialog(parent, id, wxEmptyString, NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_modbus(modbus)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    const wxSize fieldSize = ConvertDialogToPixels(wxSize(100, 14));
    auto addField = [&](const wxString& label, long style, const wxString& unit = wxString()) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label), wxSizerFlags().CenterVertical());
        auto* field = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize, style);
        // The grid has two cells per row, so a field with a unit shares its cell through a nested
        // row sizer; a third item would shift the later rows.
        if (unit.empty()) {
            grid->Add(field, wxSizerFlags().Expand());
            return field;
        }
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(field, wxSizerFlags(1).Expand());
        row->Add(new wxStaticText(panel, wxID_ANY, unit, wxDefaultPosition, wxDefaultSize, 0, "unit"),
                 wxSizerFlags().CenterVertical().Border(wxLEFT, 4));
        grid->Add(row, wxSizerFlags().Expand());
        return field;
    };
    auto addChoice = [&](const wxString& label, const wxString& first, const wxString& second) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label), wxSizerFlags().CenterVertical());
        auto* choice = new wxChoice(panel, wxID_ANY);
        choice->Append(first);
        choice->Append(second);
        // A new wxChoice has no selection and reports -1, which GetValues would take as write or
        // 32 bit, since it tests for != 0.
        choice->SetSelection(0);
        grid->Add(choice, wxSizerFlags().Expand());
        return choice;
    };
    m_deviceName = addField(_("Device name"), 0);
    m_address = addField(_("Device address"), wxTE_RIGHT);
    m_registerName = addField(_("Register name"), 0);
    m_number = addField(_("Register number"), wxTE_RIGHT);
    m_interval = addField(_("Poll interval"), wxTE_RIGHT, _("ms"));
    m_access = addChoice(_("Access"), _("read"), _("write"));
    m_size = addChoice(_("Size"), _("16 bit"), _("32 bit"));

    // Address and number follow the display base, while the interval is always decimal. A function
    // pointer carries no default arguments, so the empty string is passed explicitly.
    const auto setValidator = modbus.IsDisplayHex() ? SetHexValidator : SetIntValidator;
    setValidator(m_address, 1, 255, nullptr, wxString());
    setValidator(m_number, 0, 65535, nullptr, wxString());
    SetIntValidator(m_interval, 0, Modbus::kMaxInterval, nullptr);

    FinishFormDialog(*this, panel, grid);
}

void RegisterDialog::SetValues(const ModbusRegisterForm& values)
{
    const ModbusRegisterFields fields = ModbusRegisterFields::FromForm(m_modbus, values);
    m_deviceName->ChangeValue(wxString::FromUTF8(fields.deviceName));
    m_address->ChangeValue(fields.deviceAddress);
    m_registerName->ChangeValue(wxString::FromUTF8(fields.registerName));
    m_number->ChangeValue(fields.number);
    m_interval->ChangeValue(fields.interval);
    // The indices rely on the order of the addChoice entries: 0 is read or 16 bit, 1 is write or
    // 32 bit.
    m_access->SetSelection(fields.write ? 1 : 0);
    m_size->SetSelection(fields.is32 ? 1 : 0);
}

bool RegisterDialog::GetValues(ModbusRegisterForm& values) const
{
    // The three numbers are read into locals first, so a refused interval cannot leave a
    // half-written form behind.
    double address = 0, number = 0, interval = 0;
    if (!NumberValidator::ReadNumber(m_address, &address) || !NumberValidator::ReadNumber(m_number, &number) ||
        !NumberValidator::ReadNumber(m_interval, &interval))
        return false;
    values.deviceName = m_deviceName->GetValue().utf8_string();
    values.deviceAddress = static_cast<int>(address);
    values.registerName = m_registerName->GetValue().utf8_string();
    values.number = static_cast<int>(number);
    values.interval = static_cast<int>(interval);
    values.write = m_access->GetSelection() != 0;
    values.is32 = m_size->GetSelection() != 0;
    return true;
}

bool RegisterDialog::TransferDataFromWindow()
{
    if (!BaseDialog::TransferDataFromWindow())
        return false;
    ModbusRegisterForm probe;
    return GetValues(probe);
}
