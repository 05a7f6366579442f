/*
 * Shows the Modbus devices and their registers in two linked lists and turns button clicks into
 * changes of the model. Most changes run through the editor, which calls back into the dialog for
 * forms and questions and returns an outcome that decides which lists are refilled. The selected
 * device row filters the register list, so refilling the devices refills the registers too. Both
 * row members mirror the list selections and must be updated through the two RowChanged methods,
 * which also set the buttons.
 */
#include "modbus/gui/ModbusDialog.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusEditSession.h"
#include "modbus/ModbusRegister.h"
#include "modbus/gui/DeviceDialog.h"
#include "modbus/gui/RegisterDialog.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// wxTRANSLATE only marks the text for the catalogue; the lookup happens in Ask, when the locale is
// set up, and not during static initialisation.
const char* const kCaption = wxTRANSLATE("MODBUS Register");

// Returns the ID of the button pressed, so callers compare with the one answer that means consent
// and treat the rest as refusal.
int Ask(wxWindow* parent, const wxString& text, long buttons)
{
    wxMessageDialog box(parent, text, wxGetTranslation(kCaption), buttons);
    return box.ShowModal();
}

// Single selection lets one row index describe the whole selection of a list.
wxListCtrl* MakeList(wxWindow* parent, const wxSize& minSize)
{
    auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    list->SetMinSize(minSize);
    return list;
}

} // namespace

// The editor keeps three callbacks that capture this: the register form, the question about moving
// all registers of a device, and the warning about a duplicate. They use the dialog as parent
// window, so the editor must not outlive it; as a member it cannot.
ModbusDialog::ModbusDialog(wxWindow* parent, Modbus& modbus, ParaFile& table, wxWindowID id)
    : BaseDialog(parent, id, _("MODBUS Configuration"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_modbus(modbus), m_table(table),
      m_editor(
          modbus, [this](ModbusEditor::FormMode mode, ModbusRegisterForm& v) { return RunRegisterDialog(mode, v); },
          [this] {
              return Ask(this, _("Do you like to change the address\nof all registers of the same device?"),
                         wxYES_NO) == wxID_YES;
          },
          [this] {
              return Ask(this,
                         _("A register with the same address and\nnumber already exists. Please change one\nof "
                           "them to avoid conflicts. (Cancel\ndiscards all changes)"),
                         wxOK | wxCANCEL) == wxID_OK;
          })
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* comm = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Communication Settings"));
    wxWindow* box = comm->GetStaticBox();
    auto* grid = new wxFlexGridSizer(6, 5, 5);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Data rate")), wxSizerFlags().CenterVertical());
    m_baud = new wxChoice(box, wxID_ANY);
    // The position in the choice is the index into kBaudRates, which BaudIndex and BaudFromIndex
    // rely on, so the entries must be appended in table order.
    for (const int rate : ModbusEditor::kBaudRates)
        m_baud->Append(wxString::Format("%d", rate));
    m_baud->SetSelection(ModbusEditor::BaudIndex(modbus.GetBaudrate()));
    grid->Add(m_baud);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Bd")), wxSizerFlags().CenterVertical());
    const wxSize gap = ConvertDialogToPixels(wxSize(30, 10));
    grid->Add(gap.x, gap.y);
    grid->Add(new wxStaticText(box, wxID_ANY, _("Display numbers")), wxSizerFlags().CenterVertical());
    m_hex = new wxCheckBox(box, wxID_ANY, _("hexadecimal"));
    m_hex->SetValue(modbus.IsDisplayHex());
    grid->Add(m_hex, wxSizerFlags().CenterVertical());
    grid->Add(new wxStaticText(box, wxID_ANY, _("Timeout")), wxSizerFlags().CenterVertical());
    m_timeout = new myTextCtrl(box, wxID_ANY, wxString::Format("%d", modbus.GetTimeout()), wxDefaultPosition,
                               ConvertDialogToPixels(wxSize(42, 14)), wxTE_RIGHT);
    SetIntValidator(m_timeout, 10, 2000, nullptr);
    grid->Add(m_timeout);
    grid->Add(new wxStaticText(box, wxID_ANY, _("ms")), wxSizerFlags().CenterVertical());
    comm->Add(grid, wxSizerFlags().Border(wxALL, 5));
    top->Add(comm, wxSizerFlags().Expand().Border(wxALL, 5));

    // Builds one group with a list and three buttons and hands the created controls back through
    // the reference parameters. The weight shares out spare height: with 2 for devices and 3 for
    // registers, 100 extra pixels split into 40 and 60.
    auto addGroup = [&](const wxString& title, int weight, const wxSize& listSize, wxListCtrl*& list,
                        wxButton*(&buttons)[3], const wxString(&labels)[3]) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, this, title);
        list = MakeList(group->GetStaticBox(), ConvertDialogToPixels(listSize));
        group->Add(list, wxSizerFlags(1).Expand().Border(wxALL, 5));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new wxButton(group->GetStaticBox(), wxID_ANY, labels[i]);
            row->Add(buttons[i], wxSizerFlags().Border(wxRIGHT, 5));
        }
        group->Add(row, wxSizerFlags().Border(wxALL, 5));
        top->Add(group, wxSizerFlags(weight).Expand().Border(wxALL, 5));
    };
    const wxString deviceLabels[3] = {_("Edit"), _("Copy"), _("Remove")};
    const wxString registerLabels[3] = {_("Edit"), _("Add"), _("Remove")};
    addGroup(_("Device List"), 2, wxSize(400, 50), m_devices, m_deviceButtons, deviceLabels);
    addGroup(_("Holding Registers"), 3, wxSize(400, 100), m_registers, m_registerButtons, registerLabels);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);

    // The display mode goes into the model first because the list texts come from its
    // FormatNumber. The refill also clears both selections.
    m_hex->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_modbus.SetDisplayHex(m_hex->GetValue());
        FillDeviceList();
    });
    m_devices->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { DeviceRowChanged(e.GetIndex()); });
    m_devices->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { DeviceRowChanged(-1); });
    m_registers->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { RegisterRowChanged(e.GetIndex()); });
    m_registers->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { RegisterRowChanged(-1); });
    m_deviceButtons[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditDevice(); });
    m_deviceButtons[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyDevice(); });
    m_deviceButtons[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveDevice(); });
    m_registerButtons[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditRegister(); });
    m_registerButtons[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddRegister(); });
    m_registerButtons[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveRegister(); });

    // Has to follow the creation of lists and buttons, since filling also enables or disables the
    // buttons.
    FillDeviceList();
    Centre();
}

bool ModbusDialog::Edit(wxWindow* parent, Modbus& modbus, ParaFile& table, const ModbusExchangeOff::Switch& exchange)
{
    // The dialog lives inside the callback, so it is already gone when the session carries on
    // after it. The returned value tells the session whether the operator confirmed.
    return ModbusEditSession(modbus, table).Run(exchange, [&] {
        ModbusDialog dialog(parent, modbus, table);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // The model keeps what the operator confirmed even when the file cannot take it.
        if (!dialog.ApplySettings())
            ShowSaveFailure(parent, {table.GetName()}, _("The Modbus settings are in use until the program ends."));
        return true;
    });
}

// The settings reach the model before the table is written, so a false result means only that
// saving failed, not that the values were refused.
bool ModbusDialog::ApplySettings()
{
    m_modbus.SetBaudrate(ModbusEditor::BaudFromIndex(m_baud->GetSelection()));
    m_modbus.SetTimeout(static_cast<int>(NumberValidator::ValueOf(m_timeout, m_modbus.GetTimeout())));
    m_modbus.SetDisplayHex(m_hex->GetValue());
    return m_modbus.SaveTable(m_table);
}

void ModbusDialog::FillDeviceList()
{
    // ClearAll removes the columns as well as the rows, so they are appended again on each fill.
    m_devices->ClearAll();
    m_devices->AppendColumn(_("Adr"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(20, 0)).x);
    m_devices->AppendColumn(_("Name"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(100, 0)).x);
    long row = 0;
    for (const ModbusDevice* d = m_modbus.GetNextDevice(nullptr); d != nullptr; d = m_modbus.GetNextDevice(d)) {
        m_devices->InsertItem(row, m_modbus.FormatNumber(d->GetAddress(), 2));
        m_devices->SetItem(row, 1, wxString::FromUTF8(d->GetName()));
        // The address is stored as item data so that lookups do not depend on the text, which
        // changes between decimal and hexadecimal.
        m_devices->SetItemData(row, d->GetAddress());
        ++row;
    }
    m_deviceRow = -2; // force the refill below
    DeviceRowChanged(-1);
}

void ModbusDialog::FillRegisterList()
{
    m_registers->ClearAll();
    const int widths[] = {20, 36, 24, 32, 100, 200};
    const wxString titles[] = {_("Adr"), _("Number"), _("R/W"), _("Interval"), _("Device"), _("Description")};
    for (int i = 0; i < 6; ++i)
        m_registers->AppendColumn(titles[i], wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(widths[i], 0)).x);
    const int device = SelectedDeviceAddress();
    long row = 0;
    for (const ModbusRegister* r = m_modbus.GetNextRegister(nullptr); r != nullptr; r = m_modbus.GetNextRegister(r)) {
        // Address 0 stands for no selected device and lets all registers through; with device 5
        // selected, only registers of address 5 get a row.
        if (device != 0 && r->GetDeviceAddress() != device)
            continue;
        m_registers->InsertItem(row, m_modbus.FormatNumber(r->GetDeviceAddress(), 2));
        m_registers->SetItem(row, 1, m_modbus.FormatNumber(r->GetRegisterNumber(), 4));
        m_registers->SetItem(row, 2, r->IsWrite() ? "W" : "R");
        m_registers->SetItem(row, 3, wxString::Format("%d", r->GetPollInterval()));
        m_registers->SetItem(row, 4, wxString::FromUTF8(r->GetDevice()->GetName()));
        m_registers->SetItem(row, 5, wxString::FromUTF8(r->GetName()));
        m_registers->SetItemData(row, static_cast<long>(r->GetKey()));
        ++row;
    }
    // -2 equals neither a real row nor -1, so the call below gets past the equality test and
    // disables Edit and Remove.
    m_registerRow = -2;
    RegisterRowChanged(-1);
}

// The early return matters because one selection can arrive twice, from the list event and from
// SelectDevice; without it the register list would be rebuilt again and lose its selection.
void ModbusDialog::DeviceRowChanged(int row)
{
    if (row == m_deviceRow)
        return;
    m_deviceRow = row;
    for (wxButton* button : m_deviceButtons)
        button->Enable(row >= 0);
    FillRegisterList();
}

// Add stays enabled without a row because it needs no existing register.
void ModbusDialog::RegisterRowChanged(int row)
{
    if (row == m_registerRow)
        return;
    m_registerRow = row;
    m_registerButtons[0]->Enable(row >= 0);
    m_registerButtons[2]->Enable(row >= 0);
}

// Finds the row by the address in the item data. If address 5 sits in row 2, selecting that row
// raises the list event, and the direct call at the end then finds row 2 already recorded. An
// unknown address or one not above 0 gives -1, which deselects the current row and shows all
// registers.
void ModbusDialog::SelectDevice(int address)
{
    const long row = address > 0 ? m_devices->FindItem(-1, static_cast<wxUIntPtr>(address)) : -1;
    if (row >= 0) {
        m_devices->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else if (m_deviceRow >= 0) {
        m_devices->SetItemState(m_deviceRow, 0, wxLIST_STATE_SELECTED);
    }
    DeviceRowChanged(static_cast<int>(row));
}

void ModbusDialog::SelectRegisterRow(int row)
{
    // Valid rows run from 0 to the count minus 1; with three rows, 3 is recorded as -1, no
    // selection.
    if (row >= 0 && row < m_registers->GetItemCount())
        m_registers->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    else
        row = -1;
    RegisterRowChanged(row);
}

// Returns 0 without a selection, which FillRegisterList takes as no filter.
int ModbusDialog::SelectedDeviceAddress() const
{
    return m_deviceRow >= 0 ? static_cast<int>(m_devices->GetItemData(m_deviceRow)) : 0;
}

// The key was cast to long when stored; casting back to uint32_t restores its 32 bits even where a
// 32-bit long turned negative.
uint32_t ModbusDialog::SelectedRegisterKey() const
{
    return m_registerRow >= 0 ? static_cast<uint32_t>(m_registers->GetItemData(m_registerRow)) : 0;
}

bool ModbusDialog::RunRegisterDialog(ModbusEditor::FormMode mode, ModbusRegisterForm& values)
{
    RegisterDialog dialog(this, m_modbus);
    if (mode == ModbusEditor::FormMode::Edit)
        dialog.SetTitle(_("Edit MODBUS Register"));
    else if (mode == ModbusEditor::FormMode::Add)
        dialog.SetTitle(_("Add MODBUS Register"));
    dialog.SetValues(values);
    // On Cancel GetValues is not called, so the form passed in stays as it was.
    return dialog.ShowModal() == wxID_OK && dialog.GetValues(values);
}

void ModbusDialog::ShowOutcome(const ModbusEditor::Outcome& outcome)
{
    if (!outcome.changed)
        return;
    // Refilling the devices drops the selection and rebuilds the registers, so the device is
    // selected only afterwards. Otherwise the device selection, and with it the filter, stays in
    // place.
    if (outcome.devicesChanged) {
        FillDeviceList();
        SelectDevice(outcome.selectDevice);
    } else {
        FillRegisterList();
    }
}

void ModbusDialog::AddRegister()
{
    // Without a selected row the editor receives key 0.
    ShowOutcome(m_editor.AddRegister(SelectedRegisterKey()));
}

void ModbusDialog::EditRegister()
{
    if (m_registerRow >= 0)
        ShowOutcome(m_editor.EditRegister(SelectedRegisterKey()));
}

void ModbusDialog::RemoveRegister()
{
    if (m_registerRow < 0)
        return;
    // The count is compared because removing a register may take its device with it; then both
    // lists are rebuilt, otherwise deleting one row is enough.
    const int devices = m_modbus.GetNumDevices();
    m_modbus.RemoveRegisterByKey(SelectedRegisterKey());
    if (m_modbus.GetNumDevices() != devices) {
        FillDeviceList();
        return;
    }
    m_registers->DeleteItem(m_registerRow);
    // Later rows have moved up, so the old index would now point to a different register.
    m_registerRow = -2;
    RegisterRowChanged(-1);
}

void ModbusDialog::EditDevice()
{
    // Without a selection this looks up address 0; a null result ends the edit before the form
    // opens.
    const ModbusDevice* device = m_modbus.FindDevice(SelectedDeviceAddress());
    if (device == nullptr)
        return;
    DeviceDialog dialog(this, m_modbus);
    dialog.SetValues(device->GetAddress(), device->GetName());
    int address = 0;
    std::string name;
    // The form changes nothing itself: the editor gets the old address to find the device, plus
    // the new address and name.
    if (dialog.ShowModal() == wxID_OK && dialog.GetValues(address, name))
        ShowOutcome(m_editor.EditDevice(device->GetAddress(), address, name));
}

void ModbusDialog::CopyDevice()
{
    ShowOutcome(m_editor.CopyDevice(SelectedDeviceAddress()));
}

void ModbusDialog::RemoveDevice()
{
    const ModbusDevice* device = m_modbus.FindDevice(SelectedDeviceAddress());
    if (device == nullptr)
        return;
    m_modbus.RemoveDevice(device);
    // The pointer is not used after the removal. The refill leaves no device selected, so the
    // registers of all remaining devices are shown.
    FillDeviceList();
}
