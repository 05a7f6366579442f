/*
 * Lets the user tie an input signal, an output signal or a Modbus register choice to a source and
 * one of its pins, nets or bits. EditInput, EditOutput and SelectModbusRegister each fill the
 * source list, translate the current assignment into a selection, fill the pin lists, run the
 * dialog modally and translate the selection back. List rows are matched by index to
 * m_sourceTable, m_pinTable and m_registerTable, so a list and its table must change together.
 * While inputs of a module are shown, a timer keeps their check marks at the live state; checking
 * a module output switches it at once.
 */
#include "modbus/gui/IoAssignDialog.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModuleBase.h"
#include "foundation/NumberText.h"
#include "io/InputSignal.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"
#include "widgets/gui/NumberValidator.h"
#include "widgets/gui/ValidatorSetup.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kRefreshMillis = 100;
// For this signal EditInput disables both the source list and the pin list, so its assignment can
// be viewed but not changed.
constexpr int kEstopSignal = 1;

// Used both as the list entry and as the text SelectPin searches for; if the two differed, a net
// would find no source row.
wxString LogicArrayText()
{
    return _("Internal logic array");
}

wxString Hint()
{
    return _("Checkboxes show current state of in/output.\nClick on the name to select a pin.");
}

wxTextCtrl* RightField(wxWindow* parent, const char* name)
{
    return new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                          wxDefaultValidator, name);
}

} // namespace

IoAssignDialog::IoAssignDialog(wxWindow* parent, Services services)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_services(std::move(services)), m_timer(this)
{
    // OK checks the number fields inside the panel too.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(6, 5, 5);
    grid->AddGrowableCol(3);
    auto label = [panel](const wxString& text) { return new wxStaticText(panel, wxID_ANY, text); };
    m_number = RightField(panel, "ID_TEXTCTRL1");
    SetIntValidator(m_number, 100, 2047, nullptr);
    m_type = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                          "ID_CHOICE1");
    m_type->Append(_("digital 0/1"));
    m_type->Append(_("analog/range"));
    m_type->SetSelection(0);
    m_activeLow = new wxCheckBox(panel, wxID_ANY, _("active Low"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_CHECKBOX1");
    m_activeLow->SetToolTip(_("Outputs can not be inverted due to security laws."));
    grid->Add(label(_("Signal #")), wxSizerFlags().CenterVertical());
    grid->Add(m_number);
    grid->Add(label(_("Type")), wxSizerFlags().CenterVertical());
    grid->Add(m_type);
    grid->Add(m_activeLow, wxSizerFlags().CenterVertical());
    grid->AddSpacer(0);
    m_description = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "ID_TEXTCTRL2");
    m_description->SetMinSize(ConvertDialogToPixels(wxSize(150, -1)));
    m_estop = new wxCheckBox(panel, wxID_ANY, _("cleared on Estop"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_CHECKBOX2");
    // The box only displays a state: EditOutput sets it from the safety level, EditInput hides it,
    // and it is not read back.
    m_estop->SetValue(true);
    m_estop->Disable();
    grid->Add(label(_("Description")), wxSizerFlags().CenterVertical());
    grid->Add(m_description, wxSizerFlags().Expand());
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(m_estop, wxSizerFlags().CenterVertical());
    grid->AddSpacer(0);
    top->Add(grid, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* ranges = new wxBoxSizer(wxHORIZONTAL);
    m_valueFrom = RightField(panel, "ID_TEXTCTRL3");
    m_valueTo = RightField(panel, "ID_TEXTCTRL4");
    m_regFrom = RightField(panel, "ID_TEXTCTRL6");
    m_regTo = RightField(panel, "ID_TEXTCTRL5");
    SetFloatValidator(m_valueFrom, -999999, 999999, nullptr);
    SetFloatValidator(m_valueTo, 0, 999999, nullptr, _("Value Range to"));
    SetIntValidator(m_regFrom, 0, 65535, nullptr);
    SetIntValidator(m_regTo, 0, 65535, nullptr, _("Register Range to"));
    auto* rangeGrid = new wxFlexGridSizer(4, 5, 5);
    // Both fields of a row start disabled; UpdateRangeControls enables them once the signal has a
    // range.
    for (auto [text, from, to] : {std::tuple{_("Value Range from"), m_valueFrom, m_valueTo},
                                  std::tuple{_("Register Range from"), m_regFrom, m_regTo}}) {
        from->SetMinSize(ConvertDialogToPixels(wxSize(50, -1)));
        to->SetMinSize(ConvertDialogToPixels(wxSize(50, -1)));
        from->Disable();
        to->Disable();
        rangeGrid->Add(label(text), wxSizerFlags().CenterVertical());
        rangeGrid->Add(from);
        rangeGrid->Add(label(_("to")), wxSizerFlags().CenterVertical());
        rangeGrid->Add(to);
    }
    ranges->Add(rangeGrid);
    ranges->Add(new wxStaticText(panel, wxID_ANY, Hint(), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT11"),
                wxSizerFlags(1).Border(wxLEFT, 10));
    top->Add(ranges, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* lists = new wxFlexGridSizer(3, 5, 5);
    for (int c = 0; c < 3; ++c)
        lists->AddGrowableCol(static_cast<size_t>(c));
    lists->AddGrowableRow(1);
    lists->Add(label(_("Module")));
    lists->Add(label(_("Register")));
    m_pinHeader = label(_("Pin"));
    lists->Add(m_pinHeader);
    m_sources = new wxListBox(panel, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(150, 100)), 0, nullptr,
                              wxLB_SINGLE | wxLB_HSCROLL, wxDefaultValidator, "ID_LISTBOX2");
    m_registers = new wxListBox(panel, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(80, 100)), 0, nullptr,
                                wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX1");
    m_pins = new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(80, 100)), 0, nullptr,
                                0, wxDefaultValidator, "ID_CHECKLISTBOX2");
    m_pins->SetToolTip(Hint());
    for (wxWindow* list : std::initializer_list<wxWindow*>{m_sources, m_registers, m_pins}) {
        list->SetMaxSize(wxSize(300, -1));
        lists->Add(list, wxSizerFlags(1).Expand());
    }
    top->Add(lists, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(top);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(outer);

    // Selection 1 is the analog entry, so the order in which the two types were appended matters
    // here and in SetRange.
    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_hasRange = m_type->GetSelection() == 1;
        UpdateRangeControls();
    });
    // When m_showAlways is set, FillInputPins puts the constant entry in row 0, so only that row
    // needs a new text. The check marks follow at the next timer tick.
    m_activeLow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (m_showAlways && m_pins->GetCount() > 0)
            m_pins->SetString(0, m_activeLow->IsChecked() ? _("always on") : _("always off"));
    });
    m_sources->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { OnModuleSelected(e.GetSelection()); });
    m_registers->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { ChooseRegister(e.GetSelection()); });
    // This event comes from toggling a check box, not from clicking a name. Check called from code
    // does not raise it, so RefreshStates can update marks without ending up in OnPinChecked.
    m_pins->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) { OnPinChecked(e.GetInt()); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshStates(); });
    UpdateRangeControls();
    m_timer.Start(kRefreshMillis);
}

IoAssignDialog::~IoAssignDialog()
{
    m_timer.Stop();
}

int IoAssignDialog::NumberInField() const
{
    return static_cast<int>(NumberValidator::ValueOf(m_number, 0));
}

// Null means no valid row is selected, or the row is the logic array, a Modbus device, or a module
// that is not an IoModuleBase. Callers have to test for it.
IoModuleBase* IoAssignDialog::SelectedModule() const
{
    if (m_sourceIndex < 0 || m_sourceIndex >= static_cast<int>(m_sourceTable.size()))
        return nullptr;
    return m_sourceTable[static_cast<size_t>(m_sourceIndex)].module;
}

const ModbusDevice* IoAssignDialog::SelectedDevice() const
{
    if (m_sourceIndex < 0 || m_sourceIndex >= static_cast<int>(m_sourceTable.size()))
        return nullptr;
    return m_sourceTable[static_cast<size_t>(m_sourceIndex)].device;
}

// m_isOutput and m_registerMode must be set before this runs: the logic array is offered for
// inputs only, and register mode leaves just the Modbus devices. Each Append is paired with one
// table entry, even when the cast to IoModuleBase gives null, because the row number is the index
// into the table.
void IoAssignDialog::FillModuleList()
{
    m_sources->Clear();
    m_sourceTable.clear();
    IoMapping& mapping = m_services.mapping;
    if (!m_registerMode) {
        for (IoModule* module = mapping.FirstModule(); module != nullptr; module = mapping.NextModule(module)) {
            m_sources->Append(wxString::FromUTF8(module->m_label));
            m_sourceTable.push_back({dynamic_cast<IoModuleBase*>(module), nullptr, false});
        }
        if (!m_isOutput && m_services.logic != nullptr && !m_services.logic->IsEmpty()) {
            m_sources->Append(LogicArrayText());
            m_sourceTable.push_back({nullptr, nullptr, true});
        }
    }
    if (Modbus* modbus = m_services.modbus) {
        for (const ModbusDevice* d = modbus->GetNextDevice(nullptr); d != nullptr; d = modbus->GetNextDevice(d)) {
            m_sources->Append(wxString::Format(_("MODBUS: %s #%s"), wxString::FromUTF8(d->GetName()),
                                               wxString::FromUTF8(modbus->FormatNumber(d->GetAddress(), 2))));
            m_sourceTable.push_back({nullptr, d, false});
        }
    }
}

// Translates an assignment into source row, source kind and pin, so the source list must be filled
// first. An unassigned pin, or one whose module is not found, ends with kind None and no row
// selected. m_bit and m_register change only for a Modbus pin.
void IoAssignDialog::SelectPin(const IoPin& pin)
{
    m_pin = 0;
    m_sourceKind = SourceKind::None;
    m_sources->SetSelection(wxNOT_FOUND);
    if (pin.IsNet()) {
        m_sources->SetStringSelection(LogicArrayText());
        m_pin = pin.GetNet();
        m_sourceKind = SourceKind::Net;
    } else if (pin.IsModulePin() && pin.IsAssigned()) {
        if (IoModuleBase* module = m_services.mapping.FindModuleOfPin(pin.GetPin())) {
            for (size_t i = 0; i < m_sourceTable.size(); ++i)
                if (m_sourceTable[i].module == module) {
                    m_sources->SetSelection(static_cast<int>(i));
                    break;
                }
            // m_pin counts from the module's base: with base 100, pin 105 becomes 5, and the edit
            // methods add the base again to get 105.
            m_pin = pin.GetPin() - module->GetBasePin();
            m_sourceKind = SourceKind::ModulePin;
        }
    } else if (pin.IsModbus()) {
        for (size_t i = 0; i < m_sourceTable.size(); ++i)
            if (m_sourceTable[i].device != nullptr && m_sourceTable[i].device->GetAddress() == pin.GetDevice())
                m_sources->SetSelection(static_cast<int>(i));
        m_sourceKind = SourceKind::Modbus;
        m_bit = pin.GetBit();
        m_register = pin.GetRegister();
    }
    // Selecting a row from code raises no event, so OnModuleSelected does not run and the index is
    // fetched here. It is -1 when nothing matched, which ClearPinLists and the edit methods take
    // as having no source.
    m_sourceIndex = m_sources->GetSelection();
}

// Lists the selected device's registers of one direction and the bits 0 to 15. m_pinTable stays
// empty, because here the row number is the bit number itself. m_registerTable holds pointers to
// registers of the model, so none of them may be deleted while the list is in use.
void IoAssignDialog::FillModbus(bool write)
{
    const ModbusDevice* device = SelectedDevice();
    int select = -1;
    if (Modbus* modbus = m_services.modbus) {
        for (const ModbusRegister* r = modbus->GetNextRegister(nullptr); r != nullptr; r = modbus->GetNextRegister(r)) {
            if (r->GetDevice() != device || r->IsWrite() != write)
                continue;
            // The table size before the append is the row this register is about to get; the third
            // match, for example, finds size 2 and lands in row 2.
            if (r->GetRegisterNumber() == m_register)
                select = static_cast<int>(m_registerTable.size());
            m_registers->Append(wxString::Format("#%s %s",
                                                 wxString::FromUTF8(modbus->FormatNumber(r->GetRegisterNumber(), 4)),
                                                 wxString::FromUTF8(r->GetName())));
            m_registerTable.push_back(r);
        }
    }
    if (select >= 0)
        m_registers->SetSelection(select);
    for (int bit = 0; bit < 16; ++bit)
        m_pins->Append(wxString::Format("%d", bit));
    if (m_bit >= 0 && m_bit < 16)
        m_pins->SetSelection(m_bit);
    m_pinHeader->SetLabel(_("Bit"));
}

// Empties both lists together with their tables so that no old row number can point into new data.
// False tells the callers that no source is selected and the lists should stay empty.
bool IoAssignDialog::ClearPinLists()
{
    m_pins->Clear();
    m_registers->Clear();
    m_pinTable.clear();
    m_registerTable.clear();
    return m_sourceIndex >= 0;
}

// Fills the pin list for the current source kind and preselects the row that matches m_pin. For a
// module, the signal number in the field decides through SuitsInputSignal which free pins are
// offered, so m_number must be set before the call. m_showAlways, m_sourceKind and m_sourceIndex
// must be current too.
void IoAssignDialog::FillInputPins()
{
    if (!ClearPinLists())
        return;
    int select = -1;
    if (m_showAlways) {
        // Pin 0 stands for the constant entry. It takes row 0, so the first suitable real pin
        // follows in row 1, and choosing it assigns the module's base pin plus 0.
        m_pins->Append(m_activeLow->IsChecked() ? _("always on") : _("always off"));
        m_pinTable.push_back(0);
        if (m_pin == 0)
            select = 0;
    }
    switch (m_sourceKind) {
    case SourceKind::ModulePin:
        if (IoModuleBase* module = SelectedModule()) {
            const int number = NumberInField();
            // The walk starts from -1, passes the last pin to get the next, and ends at the first
            // result below 1. Skipped pins get no table entry, so rows and pin numbers may drift
            // apart: if pins 1 and 3 suit, without a constant entry, pin 3 sits in row 1.
            for (int p = module->NextFreeInputPin(-1); p >= 1; p = module->NextFreeInputPin(p)) {
                if (!module->SuitsInputSignal(number, p))
                    continue;
                if (p == m_pin)
                    select = static_cast<int>(m_pinTable.size());
                m_pins->Append(wxString::FromUTF8(module->PinName(p)));
                m_pinTable.push_back(p);
            }
        }
        m_pinHeader->SetLabel(_("Pin"));
        break;
    case SourceKind::Net:
        if (const LogicArray* logic = m_services.logic)
            for (int n = logic->NextNetNumber(-1); n >= 1; n = logic->NextNetNumber(n)) {
                if (n == m_pin)
                    select = static_cast<int>(m_pinTable.size());
                m_pins->Append(wxString::FromUTF8(IoPin::NetPin(n).GetText(nullptr)));
                m_pinTable.push_back(n);
            }
        m_pinHeader->SetLabel(_("Net"));
        break;
    case SourceKind::Modbus:
        FillModbus(false);
        // Modbus bits have no live state here, and RefreshStates acts on module pins only, so
        // leaving early loses nothing.
        return;
    case SourceKind::None:
        break;
    }
    if (select >= 0)
        m_pins->SetSelection(select);
    RefreshStates();
}

// Offers write registers for a Modbus device and suitable free output pins for a module; another
// source kind leaves the lists empty. The check marks show the output bits as they were when the
// list was filled, since RefreshStates leaves outputs alone.
void IoAssignDialog::FillOutputPins()
{
    if (!ClearPinLists())
        return;
    if (m_sourceKind == SourceKind::Modbus) {
        FillModbus(true);
        return;
    }
    IoModuleBase* module = m_sourceKind == SourceKind::ModulePin ? SelectedModule() : nullptr;
    if (module == nullptr)
        return;
    int select = -1;
    const int number = NumberInField();
    for (int p = module->NextFreeOutputPin(-1); p >= 1; p = module->NextFreeOutputPin(p)) {
        if (!module->SuitsOutputSignal(number, p))
            continue;
        if (p == m_pin)
            select = static_cast<int>(m_pinTable.size());
        const unsigned row = m_pins->Append(wxString::FromUTF8(module->PinName(p)));
        m_pins->Check(row, module->IsOutputBitSet(module->OutputBitOfPin(p)));
        m_pinTable.push_back(p);
    }
    if (select >= 0)
        m_pins->SetSelection(select);
    m_pinHeader->SetLabel(_("Pin"));
}

// Without a selected row m_pin keeps its value, so the pin found by SelectPin survives an OK in
// which the user picked nothing new.
void IoAssignDialog::TakeSelectedPin()
{
    const int row = m_pins->GetSelection();
    if (row >= 0 && row < static_cast<int>(m_pinTable.size()))
        m_pin = m_pinTable[static_cast<size_t>(row)];
}

// Shows the stored limits for an analog signal and fixed texts for a digital one, without changing
// the stored members. Switching the type to digital and back therefore restores the limits last
// stored and drops text typed since. Active low can be ticked only for an input without a range.
void IoAssignDialog::UpdateRangeControls()
{
    for (wxTextCtrl* f : {m_valueFrom, m_valueTo, m_regFrom, m_regTo})
        f->Enable(m_hasRange);
    if (m_hasRange) {
        m_valueFrom->ChangeValue(wxString::FromUTF8(Utils::FormatNumber(m_valueMin, 9, true)));
        m_valueTo->ChangeValue(wxString::FromUTF8(Utils::FormatNumber(m_valueMax, 9, true)));
        m_regFrom->ChangeValue(wxString::Format("%d", m_regMin));
        m_regTo->ChangeValue(wxString::Format("%d", m_regMax));
        m_activeLow->SetValue(false);
    } else {
        // ReadRanges reads these fields after OK, so a digital signal hands back the range 0 to 1
        // on both sides.
        m_valueFrom->ChangeValue("0.0");
        m_valueTo->ChangeValue("1.0");
        m_regFrom->ChangeValue("0");
        m_regTo->ChangeValue("1");
    }
    m_activeLow->Enable(!m_isOutput && !m_hasRange);
    if (m_isOutput)
        m_activeLow->SetValue(false);
}

// Call it before EditInput, which looks at m_hasRange to decide whether active low and the pin
// list are available. For a digital signal the limits passed in are ignored and replaced by 0 and
// 1.
void IoAssignDialog::SetRange(bool hasRange, double valueMin, double valueMax, int regMin, int regMax)
{
    m_hasRange = hasRange;
    m_valueMin = hasRange ? valueMin : 0.0;
    m_valueMax = hasRange ? valueMax : 1.0;
    m_regMin = hasRange ? regMin : 0;
    m_regMax = hasRange ? regMax : 1;
    m_type->SetSelection(hasRange ? 1 : 0);
    UpdateRangeControls();
}

// The members follow the fields only after EditInput or EditOutput returned true; until then this
// gives the limits set before.
void IoAssignDialog::GetRange(double& valueMin, double& valueMax, int& regMin, int& regMax) const
{
    valueMin = m_valueMin;
    valueMax = m_valueMax;
    regMin = m_regMin;
    regMax = m_regMax;
}

void IoAssignDialog::ReadRanges()
{
    m_valueMin = NumberValidator::ValueOf(m_valueFrom, m_valueMin);
    m_valueMax = NumberValidator::ValueOf(m_valueTo, m_valueMax);
    m_regMin = static_cast<int>(NumberValidator::ValueOf(m_regFrom, m_regMin));
    m_regMax = static_cast<int>(NumberValidator::ValueOf(m_regTo, m_regMax));
}

// The arguments are written only after OK with a source selected, so on false the caller's values
// are unchanged. The order of the setup matters: SelectPin searches the table built by
// FillModuleList, m_showAlways depends on the kind SelectPin finds, and FillInputPins uses all of
// these along with the number and active low fields.
bool IoAssignDialog::EditInput(bool isNew, int& number, IoPin& pin, std::string& name, bool& invert)
{
    SetTitle(isNew ? _("Add new input signal") : _("Assign input pin"));
    m_isOutput = false;
    FillModuleList();
    m_number->ChangeValue(wxString::Format("%d", number));
    m_number->Enable(isNew);
    m_description->ChangeValue(wxString::FromUTF8(name));
    m_activeLow->SetValue(invert && !m_hasRange);
    m_activeLow->Enable(!m_hasRange);
    m_estop->Hide();
    m_needsMainModule = InputSignal::NeedsMainModule(number);
    SelectPin(pin);
    m_isEstop = number == kEstopSignal;
    m_showAlways = !m_isEstop && m_sourceKind == SourceKind::ModulePin;
    m_sources->Enable(!m_isEstop);
    m_pins->Enable(!m_isEstop && !m_hasRange);
    FillInputPins();
    Layout();
    if (ShowModal() != wxID_OK || m_sourceIndex < 0)
        return false;

    number = NumberInField();
    switch (m_sourceKind) {
    case SourceKind::ModulePin:
        // The selected name decides, not the check mark, which for an input only mirrors its
        // state.
        TakeSelectedPin();
        if (IoModuleBase* module = SelectedModule())
            pin = IoPin::ModulePin(m_pin + module->GetBasePin());
        break;
    case SourceKind::Net:
        TakeSelectedPin();
        pin = IoPin::NetPin(m_pin);
        break;
    case SourceKind::Modbus:
        m_bit = m_pins->GetSelection();
        if (const ModbusDevice* device = SelectedDevice())
            pin = IoPin::ModbusBit(device->GetAddress(), m_register, m_bit);
        break;
    case SourceKind::None:
        break;
    }
    name = m_description->GetValue().utf8_string();
    invert = m_activeLow->IsChecked();
    ReadRanges();
    return true;
}

// Works like EditInput but without inversion, constant entry or nets. The number can be edited
// only for a new signal in the custom range. The arguments stay unchanged on cancel or when no
// source is selected.
bool IoAssignDialog::EditOutput(bool isNew, int& number, IoPin& pin, std::string& name, int32_t safetyLevel)
{
    SetTitle(isNew ? _("Add new output signal") : _("Assign output pin"));
    m_isOutput = true;
    FillModuleList();
    m_number->ChangeValue(wxString::Format("%d", number));
    m_number->Enable(isNew && IoMapping::IsCustomSignal(number));
    m_description->ChangeValue(wxString::FromUTF8(name));
    m_activeLow->SetValue(false);
    m_activeLow->Disable();
    // Bit 0 of the safety level clears the box: level 2 shows it ticked, level 3 unticked.
    m_estop->SetValue((safetyLevel & 1) == 0);
    m_showAlways = false;
    m_needsMainModule = false;
    SelectPin(pin);
    FillOutputPins();
    Layout();
    if (ShowModal() != wxID_OK || m_sourceIndex < 0)
        return false;

    number = NumberInField();
    if (m_sourceKind == SourceKind::ModulePin) {
        TakeSelectedPin();
        if (IoModuleBase* module = SelectedModule())
            pin = IoPin::ModulePin(m_pin + module->GetBasePin());
    } else if (m_sourceKind == SourceKind::Modbus) {
        m_bit = m_pins->GetSelection();
        const ModbusDevice* device = SelectedDevice();
        // Without a register or a device the result is a default IoPin instead of a Modbus bit
        // with a negative register number.
        pin = m_register < 0 || device == nullptr ? IoPin() : IoPin::ModbusBit(device->GetAddress(), m_register, m_bit);
    }
    name = m_description->GetValue().utf8_string();
    ReadRanges();
    return true;
}

// Uses the input side of the dialog with only Modbus devices as sources, so just read registers
// are offered. reg supplies the preselection and receives the result; it is untouched on cancel
// but becomes null if the lookup fails. m_registerMode stays set afterwards, so a signal edit
// needs a dialog of its own.
bool IoAssignDialog::SelectModbusRegister(ModbusRegister*& reg)
{
    SetTitle(_("Select MODBUS register"));
    m_isOutput = false;
    m_registerMode = true;
    FillModuleList();
    m_number->Disable();
    m_description->Disable();
    m_activeLow->SetValue(false);
    m_activeLow->Disable();
    m_estop->SetValue(false);
    m_showAlways = false;
    m_needsMainModule = false;
    m_pins->Disable();
    // Bit 0 only completes the pin value; the bit list is disabled and the choice of bit is not
    // used.
    SelectPin(reg != nullptr ? IoPin::ModbusBit(reg->GetDeviceAddress(), reg->GetRegisterNumber(), 0) : IoPin());
    FillInputPins();
    Layout();
    if (ShowModal() != wxID_OK || SelectedDevice() == nullptr || m_sourceKind != SourceKind::Modbus ||
        m_services.modbus == nullptr)
        return false;
    // The register is looked up again by device and number, with the write flag off to match the
    // list that FillInputPins built.
    reg = m_services.modbus->FindRegister(ModbusRegister::MakeKey(SelectedDevice()->GetAddress(), m_register, false));
    return reg != nullptr;
}

bool IoAssignDialog::PickModbusRegister(wxWindow* parent, IoMapping& mapping, Modbus& modbus, ModbusRegister*& reg)
{
    // Neither a logic array nor a driver is needed, because register mode lists no nets and
    // switches no outputs.
    Services services{mapping, &modbus, nullptr, nullptr};
    IoAssignDialog dialog(parent, std::move(services));
    return dialog.SelectModbusRegister(reg);
}

// Runs for a click in the source list and for ChooseSource. An invalid row only drops the source
// index and leaves the lists as they are. Kind and index have to be set before the pin lists are
// filled, because the fill methods read them.
void IoAssignDialog::OnModuleSelected(int selection)
{
    if (selection < 0 || selection >= static_cast<int>(m_sourceTable.size())) {
        m_sourceIndex = -1;
        return;
    }
    const Source& source = m_sourceTable[static_cast<size_t>(selection)];
    if (source.device != nullptr)
        m_sourceKind = SourceKind::Modbus;
    else if (source.logic)
        m_sourceKind = SourceKind::Net;
    else if (source.module != nullptr)
        m_sourceKind = SourceKind::ModulePin;
    else
        m_sourceKind = SourceKind::None;
    // A pin number means nothing on another source. For an input on a module this preselects the
    // constant entry, which is pin 0.
    m_pin = 0;
    m_sourceIndex = selection;
    if (m_isOutput) {
        FillOutputPins();
        return;
    }
    // The number is read again because it can be edited for a new signal, and it decides both the
    // constant entry and which pins suit.
    m_isEstop = NumberInField() == kEstopSignal;
    m_showAlways = !m_isEstop && m_sourceKind == SourceKind::ModulePin;
    FillInputPins();
    // Latency: home switches and probes belong on the primary module.
    if (selection > 0 && m_needsMainModule)
        wxMessageBox(_("It is recommended to connect home switches and\nmeasurement probes to the main module to "
                       "ensure\nminimum latency. Using extension modules for this\nsignals can result in imprecise "
                       "measuremnts due\nto network transmission delays."),
                     _("Assign input pin"), wxOK | wxCENTRE);
}

// Selecting from code raises no event, so the handler is called directly to get the same effect as
// a click.
void IoAssignDialog::ChooseSource(int index)
{
    m_sources->SetSelection(index);
    OnModuleSelected(index);
}

// No handler is needed here, as the selected row is read only after OK.
void IoAssignDialog::ChoosePin(int row)
{
    m_pins->SetSelection(row);
}

// Serves as the click handler and as a call from code, so the selection is set only if it differs.
// The register's number is kept rather than its pointer, and the edit methods combine it with the
// device address.
void IoAssignDialog::ChooseRegister(int row)
{
    if (m_registers->GetSelection() != row)
        m_registers->SetSelection(row);
    if (m_sourceKind == SourceKind::Modbus && row >= 0 && row < static_cast<int>(m_registerTable.size()))
        m_register = m_registerTable[static_cast<size_t>(row)]->GetRegisterNumber();
}

void IoAssignDialog::CheckPin(int row, bool on)
{
    m_pins->Check(static_cast<unsigned>(row), on);
    OnPinChecked(row);
}

// For Modbus the row is the bit, and this has to come before the range check because m_pinTable is
// empty then. On a module output the new check state goes to the hardware path; for an input the
// user is told to click the name instead, and the next timer tick restores a module pin's mark.
void IoAssignDialog::OnPinChecked(int row)
{
    if (m_sourceKind == SourceKind::Modbus) {
        m_bit = row;
        return;
    }
    if (row < 0 || row >= static_cast<int>(m_pinTable.size()))
        return;
    m_pin = m_pinTable[static_cast<size_t>(row)];
    IoModuleBase* module = SelectedModule();
    if (m_isOutput && m_sourceKind == SourceKind::ModulePin && module != nullptr && m_pin != 0) {
        SwitchOutput(*module, m_pin, m_pins->IsChecked(static_cast<unsigned>(row)));
        return;
    }
    if (!m_isOutput)
        wxMessageBox(Hint(), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Takes effect while the dialog is still open, and cancelling does not switch the output back. A
// pin without an output bit gives a negative number and is ignored.
void IoAssignDialog::SwitchOutput(IoModuleBase& module, int pin, bool on)
{
    const int bit = module.OutputBitOfPin(pin);
    if (bit < 0)
        return;
    // One atomic bit change, then straight to the module.
    module.SetOutputBit(bit, on);
    // Without a driver only the module's own output bit changes.
    if (m_services.driver != nullptr)
        m_services.driver->UBufOutput(module.m_handle, bit, on);
}

// Called by the timer and at the end of FillInputPins. Outputs, nets and Modbus bits are left
// alone, so the user's own check marks on them stay.
void IoAssignDialog::RefreshStates()
{
    if (m_isOutput || m_sourceKind != SourceKind::ModulePin)
        return;
    IoModuleBase* module = SelectedModule();
    if (module == nullptr)
        return;
    const bool activeLow = m_activeLow->IsChecked();
    for (size_t row = 0; row < m_pinTable.size() && row < m_pins->GetCount(); ++row) {
        const int p = m_pinTable[row];
        // A mark shows the signal as seen after inversion: a set bit is checked normally and
        // unchecked when active low, and a clear bit the other way round. Pin 0 has no bit to
        // read, so its mark equals the active low box, matching its text of always on or always
        // off.
        bool shown = activeLow;
        if (p != 0 && module->IsInputBitSet(module->InputBitOfPin(p)))
            shown = !shown;
        // Only rows whose state differs are touched, so steady inputs cause no list updates at
        // each tick.
        if (m_pins->IsChecked(static_cast<unsigned>(row)) != shown)
            m_pins->Check(static_cast<unsigned>(row), shown);
    }
}
