/*
 * Lets the operator choose and order the controller modules and puts the choice into effect.
 * m_selection holds the detected and connected entries and what is selected; the handlers change
 * it and then call ShowLists, which redraws both boxes and the buttons from it. A scan runs on the
 * worker of m_pump and comes back through the timer, Pump and ScanDone. Opening and closing
 * modules goes through AwaitWorker, which shares that pump. The constructor notes the starting
 * configuration in m_apply; ShowAndApply runs the dialog and then either applies the choice
 * through m_apply or restores.
 */
#include "realmachine/gui/HardwareDialog.h"

#include "driver/IoModule.h"
#include "driver/ModuleKind.h"
#include "driver/ModuleState.h"
#include "io/IoMapping.h"
#include "io/ModuleDirectory.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "realmachine/SafetyOverride.h"
#include "realmachine/gui/EstopTestDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/SingleLine.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstring>
#include <exception>
#include <optional>

namespace {

constexpr int kPumpMillis = 50;
constexpr int kIdentifyMillis = 100;

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// A record's text field has a fixed size and may lack a closing zero. strnlen stops at size, so a
// field filled to its last byte comes back whole without reading beyond it.
std::string Fixed(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

MacAddress MacOf(const ModuleInfoRecord& record)
{
    MacAddress mac;
    mac.Set(record.mac);
    return mac;
}

bool IsUsableState(int32_t state)
{
    // The unsigned comparison checks both ends at once: a negative state such as -1 turns into
    // 4294967295 and fails.
    return static_cast<uint32_t>(state) <= static_cast<uint32_t>(STAT_CONNECTED);
}

wxString ObsoleteText(const std::string& required, const ModuleInfoRecord& record)
{
    return wxString::Format(_("This module has an obsolete Firmware version\nPlease perform an update, "
                              "first.\nRequired version: %s\nCurrent version: %s"),
                            Utf8(required), Utf8(Fixed(record.sw, sizeof record.sw)));
}

} // namespace

// Builds the window, fills the connected list and notes the starting configuration before the
// first scan begins. m_apply receives the opening of the modules as a callback through
// AwaitWorker, so that it runs on the worker while the GUI keeps handling events.
HardwareDialog::HardwareDialog(wxWindow* parent, wxWindowID id, Services services)
    : wxDialog(parent, id, _("Select Controller Hardware"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP),
      m_services(std::move(services)), m_selection([this](const ModuleInfoRecord& r) { return Label(r); }),
      m_apply(m_services.store, m_services.parameterFile, m_services.mappingFile, m_services.mapping,
              [this] { return AwaitWorker([this] { return m_services.modules.OpenModules(m_services.mapping); }); }),
      m_timer(this), m_identifyTimer(this)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->AddGrowableRow(1);
    const wxSize listSize = ConvertDialogToPixels(wxSize(160, 80));

    auto* detectedBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Detected Hardware (not used)"));
    m_detectedList = new wxListBox(detectedBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, listSize, 0, nullptr,
                                   wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX1");
    detectedBox->Add(m_detectedList, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_status = new wxStaticText(detectedBox->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                0, "ID_STATICTEXT1");
    detectedBox->Add(m_status, wxSizerFlags().Expand().Border(wxALL, 5));
    grid->Add(detectedBox, wxSizerFlags(1).Expand().Border(wxALL, 5));

    // The name given here is the key by which Button() finds the control later, so it must match
    // the strings used in StartScan, ScanDone and UpdateButtons.
    auto button = [panel](const char* name, const wxString& label, bool enabled) {
        auto* b = new wxButton(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        b->Enable(enabled);
        return b;
    };
    auto* upper = new wxBoxSizer(wxVERTICAL);
    auto* scan = button("ID_BUTTON1", _("Scan Network"), true);
    auto* identify = button("ID_BUTTON3", _("Identify"), false);
    auto* test = button("ID_BUTTON7", _("Test"), false);
    auto* update = button("ID_BUTTON8", _("Update"), false);
    auto* rename = button("ID_BUTTON9", _("Rename"), false);
    auto* connect = button("ID_BUTTON2", _("Connect"), false);
    for (wxButton* b : {scan, identify, test, update, rename, connect})
        upper->Add(b, wxSizerFlags().Expand().Border(wxALL, 5));
    grid->Add(upper);

    auto* connectedBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Connected Hardware (in use)"));
    m_connectedList = new wxListBox(connectedBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, listSize, 0, nullptr,
                                    wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX2");
    connectedBox->Add(m_connectedList, wxSizerFlags(1).Expand().Border(wxALL, 5));
    grid->Add(connectedBox, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* lower = new wxBoxSizer(wxVERTICAL);
    auto* up = button("ID_BUTTON4", _("Up"), false);
    auto* down = button("ID_BUTTON5", _("Down"), false);
    auto* disconnect = button("ID_BUTTON6", _("Disconnect"), false);
    for (wxButton* b : {up, down, disconnect})
        lower->Add(b, wxSizerFlags().Expand().Border(wxALL, 5));
    m_demo = new wxCheckBox(panel, wxID_ANY, _("Demo mode"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "ID_CHECKBOX1");
    lower->Add(m_demo, wxSizerFlags().Border(wxALL, 5));
    grid->Add(lower);
    panel->SetSizer(grid);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    // Selecting in one list clears the other, because the buttons and SelectedRecord work on a
    // single entry. SetSelection sends no event, so the two handlers do not trigger each other.
    m_detectedList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        m_selection.SelectDetected(e.GetSelection());
        m_connectedList->SetSelection(wxNOT_FOUND);
        UpdateButtons();
    });
    m_connectedList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        m_selection.SelectConnected(e.GetSelection());
        m_detectedList->SetSelection(wxNOT_FOUND);
        UpdateButtons();
    });
    scan->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartScan(true); });
    identify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnIdentify(); });
    test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); });
    update->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdate(); });
    rename->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); });
    connect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConnect(); });
    up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_selection.Up())
            ShowLists();
    });
    down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_selection.Down())
            ShowLists();
    });
    disconnect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDisconnect(); });
    // Both timers belong to the dialog, so their events arrive here and are told apart by id. The
    // identify timer repeats SendNop on the handle chosen in OnIdentify; the other one fetches
    // scan results.
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
        if (e.GetTimer().GetId() == m_identifyTimer.GetId())
            m_services.modules.SendNop(m_identifyHandle);
        else
            Pump();
    });

    FillConnectedList();
    // Noted before the operator can change anything. front() is read only when the configuration
    // is valid; otherwise a default address and kind 0 are passed.
    m_validAtOpen = m_selection.ConfigValid();
    const auto& connected = m_selection.Connected();
    m_apply.Open(m_validAtOpen, m_validAtOpen ? MacOf(connected.front().record) : MacAddress(),
                 m_validAtOpen ? connected.front().kind : 0);
    ShowLists();
    // The operator did not ask for this scan, so an empty result brings up no warning box.
    StartScan(false);
}

HardwareDialog::~HardwareDialog()
{
    // The timers stop first so that no further event starts work here. Wait then lets a job in
    // flight finish while the members it uses still exist.
    m_timer.Stop();
    m_identifyTimer.Stop();
    m_pump.Wait();
}

wxButton* HardwareDialog::Button(const char* name) const
{
    // Searches the whole window by name and gives null when there is no such button. The callers
    // use the result directly, so a control renamed in the constructor has to be renamed there
    // too.
    return dynamic_cast<wxButton*>(FindWindow(name));
}

std::string HardwareDialog::Label(const ModuleInfoRecord& record) const
{
    return m_services.mapping.GetModuleLabel(record);
}

// required receives the firmware version that ObsoleteText shows; it may be null when only the
// kind matters.
int HardwareDialog::KindOf(const ModuleInfoRecord& record, std::string* required) const
{
    std::string need;
    const int kind = m_services.modules.Kind(record, need);
    if (required != nullptr)
        *required = need;
    return kind;
}

// Rebuilds the connected entries in the order of the mapping. A module the directory has no record
// of stays listed with a problem text. One with too old firmware is reported and left out, and so
// it is also missing from the choice that ShowAndApply builds.
void HardwareDialog::FillConnectedList()
{
    m_selection.ClearConnected();
    IoMapping& mapping = m_services.mapping;
    for (IoModule* module = mapping.FirstModule(); module != nullptr; module = mapping.NextModule(module)) {
        // The stand-in of a start without modules is no hardware to choose.
        if (!module->HasAddress())
            continue;
        ModuleInfoRecord record;
        if (!m_services.modules.RecordOf(*module, record)) {
            // A fresh record stands in for the missing one. It must carry the module's address,
            // because ShowAndApply identifies the chosen modules by the address in their records.
            record = ModuleInfoRecord();
            const std::string unknown = _("unknown module").utf8_string();
            // Copies at most one byte less than the field holds, so a long translation leaves the
            // last byte of the fresh record alone.
            std::strncpy(record.name, unknown.c_str(), sizeof(record.name) - 1);
            module->m_mac.CopyTo(record.mac);
            record.state = STAT_DOWN;
            m_selection.AddConnected(record, MODULE_NOT_ACCEPTED, IoModule::MakeDisplayName(record));
            continue;
        }
        std::string required;
        const int kind = KindOf(record, &required);
        if (kind == MODULE_FIRMWARE_TOO_OLD) {
            // Handle 0 is taken to mean that there is nothing to close.
            if (record.handle != 0)
                CloseModule(record.handle);
            wxMessageBox(ObsoleteText(required, record), Utf8(Label(record)), wxOK, this);
            continue;
        }
        // An empty problem text makes ShowLists show the entry's normal text instead of the
        // "(problem: ...)" form.
        m_selection.AddConnected(record, kind, IsUsableState(record.state) ? "" : IoModule::MakeDisplayName(record));
    }
}

// A call during a running scan does nothing, so the warnWhenEmpty of the scan already under way is
// the one that counts.
void HardwareDialog::StartScan(bool warnWhenEmpty)
{
    if (m_scanning)
        return;
    m_scanning = true;
    m_status->SetLabel(_("Scanning..."));
    // A control disabled with the keyboard leaves the box without one, and
    // Esc would reach nothing: the keyboard waits on Cancel meanwhile.
    m_scanHadKeyboard = FindFocus() == Button("ID_BUTTON1");
    if (wxWindow* cancel = FindWindow(wxID_CANCEL); m_scanHadKeyboard && cancel)
        cancel->SetFocus();
    Button("ID_BUTTON1")->Disable();
    ModuleDirectory& modules = m_services.modules;
    // The job captures the directory and no widget, since it runs on the worker. The second
    // function touches the window and therefore runs on the GUI thread, when the pump is drained.
    m_pump.Start([&modules] { return modules.ScanFree(); },
                 [this, warnWhenEmpty](std::shared_future<std::vector<ModuleInfoRecord>> found) {
                     ScanDone(found.get(), warnWhenEmpty);
                 });
    m_timer.Start(kPumpMillis);
}

void HardwareDialog::Pump()
{
    m_pump.Drain();
}

// Runs work on the pump's worker and returns its result like a plain call, while a nested event
// loop keeps events flowing. The completion callback stores the result or the exception and leaves
// the loop, so the locals it captures are still alive. A scan may finish inside this call and
// rebuild the lists, so callers must copy what they need from m_selection beforehand. Result
// cannot be void, because it is held in a std::optional.
template <typename Work> std::invoke_result_t<Work> HardwareDialog::AwaitWorker(Work work)
{
    using Result = std::invoke_result_t<Work>;
    std::optional<Result> result;
    std::exception_ptr failure;
    wxBusyCursor busy;
    // Keeps the operator from starting another action while this one is awaited.
    wxWindowDisabler disabled;
    wxEventLoop loop;
    bool started = false;
    auto start = [&] {
        // A running scan holds the worker; the call starts once it has finished.
        started = m_pump.Start(work, [&](std::shared_future<Result> done) {
            try {
                result = done.get();
            } catch (...) {
                failure = std::current_exception();
            }
            loop.Exit();
        });
    };
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Only this loop may be left: a message box of a finished scan may run inside it.
        if (wxEventLoopBase::GetActive() != &loop)
            return;
        // Draining first may deliver a finished scan and free the worker, so that the waiting call
        // can start within the same tick.
        m_pump.Drain();
        if (!started)
            start();
    });
    start();
    tick.Start(kPumpMillis);
    loop.Run();
    tick.Stop();
    // Rethrown only after the loop has ended, so that the exception reaches the caller instead of
    // passing through the event handling.
    if (failure)
        std::rethrow_exception(failure);
    return *result;
}

bool HardwareDialog::OpenModule(uint32_t handle)
{
    return AwaitWorker([this, handle] { return m_services.modules.Open(handle); });
}

void HardwareDialog::CloseModule(uint32_t handle)
{
    AwaitWorker([this, handle] {
        m_services.modules.Close(handle);
        // The value means nothing; AwaitWorker just needs a result to store.
        return true;
    });
}

// Takes over a scan result on the GUI thread, either from Pump or from the drain inside
// AwaitWorker. The kind of each module is worked out here, and BeginScan has to come before the
// first AddFound.
void HardwareDialog::ScanDone(const std::vector<ModuleInfoRecord>& found, bool warnWhenEmpty)
{
    m_timer.Stop();
    m_scanning = false;
    Button("ID_BUTTON1")->Enable();
    // Comes after Enable, since a disabled button cannot take the keyboard. Without the flag the
    // focus stays wherever the operator has moved it.
    if (m_scanHadKeyboard)
        Button("ID_BUTTON1")->SetFocus();
    m_selection.BeginScan();
    for (const ModuleInfoRecord& record : found)
        m_selection.AddFound(record, KindOf(record));
    const int count = m_selection.FoundCount();
    if (count == 0)
        m_status->SetLabel(_("No hardware found: demo mode"));
    else if (count == 1)
        m_status->SetLabel(_("1 module found"));
    else
        m_status->SetLabel(wxString::Format(_("%d modules found"), count));
    // The status line grows with its text instead of clipping it.
    m_status->InvalidateBestSize();
    Layout();
    ShowLists();
    if (warnWhenEmpty && m_selection.Detected().empty())
        ShowDontAnoyMsgBox(
            _("No devices found. If you are sure that hardware modules are powered and\nconnected please also "
              "check:\n1. Is the right type of cable used? (crossover cable required if and only\n  if no switch/hub "
              "is used and the PC doesn't support auto-crossover)\n2. Is the correct driver for the network "
              "interface installed, activated and \n  NOT in power-down/standby mode? (green LED at the RJ45-socket "
              "stays off)"),
            _("Network problem"), 0, wxOK, this);
}

// Brings both boxes and the buttons in line with m_selection and has to follow each change to its
// entries. Set replaces the lines and loses the box's selection, so the selection is put back
// afterwards. A line's position is also its index in m_selection, which the list handlers rely on.
void HardwareDialog::ShowLists()
{
    wxArrayString detected;
    // The placeholder line is the program's own text, every other a module's.
    for (const std::string& line : m_selection.DetectedLines())
        detected.Add(m_selection.Detected().empty() && line == HardwareSelection::kNoneFound
                         ? wxGetTranslation(HardwareSelection::kNoneFound)
                         : Utf8(line));
    m_detectedList->Set(detected);
    m_detectedList->Enable(m_selection.DetectedListEnabled());
    wxArrayString connected;
    for (const HardwareEntry& e : m_selection.Connected())
        connected.Add(e.problem.empty() ? Utf8(e.text) : wxString::Format(_("(problem: %s)"), Utf8(e.problem)));
    m_connectedList->Set(connected);
    m_detectedList->SetSelection(m_selection.DetectedSelection() >= 0 ? m_selection.DetectedSelection() : wxNOT_FOUND);
    m_connectedList->SetSelection(m_selection.ConnectedSelection() >= 0 ? m_selection.ConnectedSelection()
                                                                        : wxNOT_FOUND);
    UpdateButtons();
}

// The rules for the buttons lie in m_selection.Buttons(); this only carries them over to the
// controls and keeps the demo box in step with the list.
void HardwareDialog::UpdateButtons()
{
    const HardwareButtons b = m_selection.Buttons();
    Button("ID_BUTTON3")->Enable(b.identify);
    Button("ID_BUTTON2")->Enable(b.connect);
    Button("ID_BUTTON8")->Enable(b.update);
    Button("ID_BUTTON7")->Enable(b.test);
    Button("ID_BUTTON9")->Enable(b.rename);
    Button("ID_BUTTON4")->Enable(b.up);
    Button("ID_BUTTON5")->Enable(b.down);
    Button("ID_BUTTON6")->Enable(b.disconnect);
    // Without a usable list the machine can only run without hardware.
    const bool valid = m_selection.ConfigValid();
    // The box's enabled state tells whether the list was valid the last time. With an empty list
    // the box is ticked and greyed. Once a controller is connected, it is still greyed here, so
    // the forced tick is removed and the box enabled. On later calls it is enabled already, and
    // the operator's own tick stays. Enable must therefore come last.
    if (!valid)
        m_demo->SetValue(true);
    else if (!m_demo->IsEnabled())
        m_demo->SetValue(false);
    m_demo->Enable(valid);
}

void HardwareDialog::OnIdentify()
{
    if (m_selection.DetectedSelection() < 0)
        return;
    // Copied, because OpenModule runs an event loop in which a finished scan may replace the entry
    // behind the pointer.
    const ModuleInfoRecord record = *m_selection.SelectedRecord();
    // Only a free module is opened here. A connected one can be addressed as it is, and in any
    // other state the text is shown without blinking.
    const bool opened = record.state == STAT_FREE && OpenModule(record.handle);
    const bool live = opened || record.state == STAT_CONNECTED;
    wxString text =
        wxString::Format(_("Name: %s\nHardware: %s\nSoftware: %s\nMAC No: %s"),
                         Utf8(Fixed(record.name, sizeof record.name)), Utf8(Fixed(record.hw, sizeof record.hw)),
                         Utf8(Fixed(record.sw, sizeof record.sw)), Utf8(MacOf(record).ToString()));
    if (live) {
        // The handle must be set before the timer starts, as the timer's handler sends to it. The
        // timer goes on firing while the message box below is open.
        m_identifyHandle = record.handle;
        m_identifyTimer.Start(kIdentifyMillis);
        text += _("\n\nModule can be identified by fast blinking.");
    }
    wxMessageBox(text, _("Identify Module"), wxOK, this);
    if (live)
        m_identifyTimer.Stop();
    // Closes only what this method opened, so a module that was connected before stays connected.
    if (opened)
        CloseModule(record.handle);
}

void HardwareDialog::OnTest()
{
    if (m_selection.DetectedSelection() < 0)
        return;
    const HardwareEntry& entry = m_selection.Detected()[static_cast<size_t>(m_selection.DetectedSelection())];
    // testModule is an optional service, so it may be empty and must be checked before the call.
    if (!m_selection.Buttons().test || !m_services.testModule)
        return;
    // Record and kind are copied for the same reason as in OnIdentify: entry is a reference into a
    // list that may be rebuilt while the module opens.
    const ModuleInfoRecord record = entry.record;
    const int kind = entry.kind;
    const bool opened = record.state == STAT_FREE && OpenModule(record.handle);
    if (opened || record.state == STAT_CONNECTED)
        m_services.testModule(this, record.handle, kind);
    if (opened)
        CloseModule(record.handle);
}

void HardwareDialog::OnUpdate()
{
    if (m_selection.DetectedSelection() < 0)
        return;
    KivUpdate update(this, wxID_ANY, m_services.clock, m_services.updateFolder, m_services.firmwareTargets);
    update.SetModuleRecord(*m_selection.SelectedRecord());
    // The listed record still describes the firmware from before the update, so the network is
    // scanned again. Other results leave the list as it is.
    if (update.ShowModal() == KivUpdate::kUpdated)
        StartScan(false);
}

// Works for an entry of either list. The new name is stored in the mapping at once, not when the
// dialog is saved.
void HardwareDialog::OnRename()
{
    const ModuleInfoRecord* record = m_selection.SelectedRecord();
    if (record == nullptr)
        return;
    const std::string alias = m_services.mapping.GetAlias(*record);
    SingleLine prompt(this);
    prompt.m_prompt->SetLabel(_("Enter name for module"));
    // ChangeValue fills the field without sending a text event.
    prompt.m_text->ChangeValue(Utf8(alias));
    prompt.Fit();
    if (prompt.ShowModal() != wxID_OK)
        return;
    const std::string name = prompt.m_text->GetValue().utf8_string();
    // An unchanged name is not stored again. An emptied field counts as a change and stores an
    // empty alias.
    if (name != alias)
        m_services.mapping.SetAlias(*record, name);
    m_selection.RefreshSelectedText();
    ShowLists();
}

void HardwareDialog::OnConnect()
{
    if (m_selection.DetectedSelection() < 0)
        return;
    std::string required;
    // Copied, since Connect alters the lists and the record is needed afterwards for the message
    // about old firmware.
    const ModuleInfoRecord record = *m_selection.SelectedRecord();
    const int kind = KindOf(record, &required);
    // Connect decides whether the name prompt appears, and it runs while Connect is still at work.
    // Leaving the prompt with Cancel only skips the alias; it does not call off the connection.
    const ConnectOutcome outcome = m_selection.Connect(kind, [this](const ModuleInfoRecord& r) {
        SingleLine prompt(this);
        prompt.m_prompt->SetLabel(
            _("When connecting more than one module it is\nrecommended to assign a unique name to each."));
        prompt.Fit();
        if (prompt.ShowModal() == wxID_OK)
            m_services.mapping.SetAlias(r, prompt.m_text->GetValue().utf8_string());
    });
    switch (outcome) {
    case ConnectOutcome::Obsolete:
        wxMessageBox(ObsoleteText(required, record), _("Connect module"), wxOK, this);
        break;
    case ConnectOutcome::NeedsAxisControllerFirst:
        wxMessageBox(_("Please select an axis controller as primary module,\nfirst. You can add extension modules "
                       "later."),
                     _("Connect module"), wxOK, this);
        break;
    case ConnectOutcome::NotAccepted:
        wxMessageBox(_("This module cannot be used with this machine."), _("Connect module"), wxOK, this);
        break;
    // The remaining outcomes need no message; the redrawn lists show the result.
    default:
        break;
    }
    ShowLists();
}

void HardwareDialog::OnDisconnect()
{
    if (m_selection.ConnectedSelection() < 0)
        return;
    // The question appears only when m_selection asks for a confirmation. Anything but OK leaves
    // the list untouched.
    if (m_selection.DisconnectNeedsConfirm() &&
        wxMessageBox(_("After removing the axis controller (primary\nmodule) the machine will no longer work.\nThe "
                       "program will switch to DEMO mode."),
                     _("Disconnect module"), wxOK | wxCANCEL, this) != wxOK)
        return;
    m_selection.Disconnect();
    ShowLists();
}

// Passes only when the press step and then the release step pass. A failed or cancelled press ends
// the test without asking for the release. Without an estopProbe service the dialog gets a default
// EstopProbe.
bool HardwareDialog::RunEstopTest()
{
    const auto settings = m_services.store.Current()->general;
    EstopTestDialog test(this, wxID_ANY, m_services.estopProbe ? m_services.estopProbe() : EstopProbe(),
                         SafetyOverride(settings->SafetyOverrideHash), settings->RedundantCircuit != 0);
    // Each step counts afresh, so no pause between them is needed.
    return test.RunStep(true) && test.RunStep(false);
}

// Returns true when the new selection is in use, even if it could not be saved; m_saved tells the
// two apart. Cancel and a failed emergency stop test both go back through Restore.
bool HardwareDialog::ShowAndApply()
{
    if (ShowModal() != wxID_OK) {
        m_apply.Restore();
        return false;
    }
    // The controls still exist after ShowModal has returned, so the demo box can be read here. The
    // addresses keep the order of the list, whose first entry is the primary module.
    HardwareChoice choice;
    for (const HardwareEntry& e : m_selection.Connected())
        choice.modules.push_back(MacOf(e.record));
    choice.configValid = m_selection.ConfigValid();
    choice.demoTicked = m_demo->IsChecked();
    choice.primaryKind = m_selection.Connected().empty() ? 0 : m_selection.Connected().front().kind;

    wxBusyCursor busy;
    // Begin comes before the test and Finish after it, so the emergency stop is tried on the newly
    // chosen controller and nothing is finished until it has passed.
    const HardwareApply::Stage stage = m_apply.Begin(choice);
    if (stage == HardwareApply::Stage::ModulesFailed)
        return false;
    if (stage == HardwareApply::Stage::NeedsTest && !RunEstopTest()) {
        m_apply.Restore();
        return false;
    }
    const std::vector<std::string> failed = m_apply.Finish();
    // Finish returns what could not be saved; an empty list means that everything was.
    m_saved = failed.empty();
    if (!m_saved)
        ShowSaveFailure(this, failed, _("The new hardware selection is in use until the program ends."));
    // Shown last, after the change has taken effect. It is a notice with an OK button only and
    // does not alter the result.
    if (m_apply.TypeChangeWarning())
        wxMessageBox(_("The type of hardware module has changed\nto a board with considerably more or less\ninput and "
                       "output pins. This means that some\nof the existing pin assignments could be lost.\nIt is "
                       "recommended to (re-)load a default\nconfiguration that matches the board.\nPlease go to File - "
                       "Import settings...\nand press the 'Defaults' button to check\nthe available options.\n"),
                     _("Hardware Type change"), wxOK, this);
    return true;
}
