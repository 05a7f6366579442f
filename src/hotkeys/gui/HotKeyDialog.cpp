/*
 * Edits the hotkey table in place: the operator selects an action, then supplies a key, hardware
 * input, remote key or function button. All four sources end alike: build a HotkeyBinding, let
 * ReleaseHolder settle a clash, call AssignKey, then have UpdateView redraw from the table. List
 * rows double as action and binding numbers, so lists and table must stay in step. Remote reports
 * pass through the event queue before they touch controls. Because edits reach the table at once,
 * Finish has to run with the dialog's result to store them or reload the file.
 */
#include "hotkeys/gui/HotKeyDialog.h"

#include "foundation/LogMessage.h"
#include "handwheel/RCEvent.h"
#include "handwheel/USB_HandWheel.h"
#include "hotkeys/HardwareSignals.h"

#include "hotkeys/HotkeyPrompt.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>

#include <gtk/gtk.h>

namespace {

// Runs parallel to kModifierNames and to the m_mods check boxes: index i means the same modifier
// in all three, so a change of order must be made in both arrays.
constexpr int kModifierBits[4] = {kModShift, kModCtrl, kModAlt, kModMeta};
// wxTRANSLATE only marks these for the message catalogue; the lookup happens where a name is
// shown.
const char* const kModifierNames[4] = {wxTRANSLATE("Shift"), wxTRANSLATE("Ctrl"), wxTRANSLATE("Alt"),
                                       wxTRANSLATE("Meta")};

std::string Tr(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}

// The translated text itself serves as the format, so each translation has to keep exactly one %s
// for the inserted name.
std::string Format(const char* format, const std::string& s)
{
    return wxString::Format(wxGetTranslation(format), wxString::FromUTF8(s)).utf8_string();
}

struct NamedKey {
    int code;
    const char* name;
};

// Key names: the file keeps the English name, the window shows it in the
// operator's language ("key" keeps them apart from the same words elsewhere).
constexpr NamedKey kNamedKeys[] = {
    {WXK_BACK, wxTRANSLATE_IN_CONTEXT("key", "Backspace")},
    {WXK_TAB, wxTRANSLATE_IN_CONTEXT("key", "Tab")},
    {WXK_RETURN, wxTRANSLATE_IN_CONTEXT("key", "Return")},
    {WXK_ESCAPE, wxTRANSLATE_IN_CONTEXT("key", "Esc")},
    {WXK_DELETE, wxTRANSLATE_IN_CONTEXT("key", "Delete")},
    {WXK_PAUSE, wxTRANSLATE_IN_CONTEXT("key", "Pause")},
    {WXK_END, wxTRANSLATE_IN_CONTEXT("key", "End")},
    {WXK_HOME, wxTRANSLATE_IN_CONTEXT("key", "Home")},
    {WXK_LEFT, wxTRANSLATE_IN_CONTEXT("key", "Left")},
    {WXK_UP, wxTRANSLATE_IN_CONTEXT("key", "Up")},
    {WXK_RIGHT, wxTRANSLATE_IN_CONTEXT("key", "Right")},
    {WXK_DOWN, wxTRANSLATE_IN_CONTEXT("key", "Down")},
    {WXK_PRINT, wxTRANSLATE_IN_CONTEXT("key", "Print")},
    {WXK_INSERT, wxTRANSLATE_IN_CONTEXT("key", "Insert")},
    {WXK_SCROLL, wxTRANSLATE_IN_CONTEXT("key", "Scroll Lock")},
    {WXK_PAGEUP, wxTRANSLATE_IN_CONTEXT("key", "Page Up")},
    {WXK_PAGEDOWN, wxTRANSLATE_IN_CONTEXT("key", "Page Down")},
    {WXK_MULTIPLY, wxTRANSLATE_IN_CONTEXT("key", "Numpad *")},
    {WXK_ADD, wxTRANSLATE_IN_CONTEXT("key", "Numpad +")},
    {WXK_SUBTRACT, wxTRANSLATE_IN_CONTEXT("key", "Numpad -")},
    {WXK_DECIMAL, wxTRANSLATE_IN_CONTEXT("key", "Numpad .")},
    {WXK_DIVIDE, wxTRANSLATE_IN_CONTEXT("key", "Numpad /")},
};

// Returns the untranslated table name, or null for a code without an entry; callers then try the
// numpad digits and their other fallbacks.
const char* NameOfKey(int code)
{
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code)
            return k.name;
    return nullptr;
}

// What the window shows for a key's stored text: a named key by its name in
// the operator's language, whatever language stored it; a character as stored.
std::string ShownKeyText(int code, const std::string& stored)
{
    // A leading quote marks text that KeyText built from a character, so it is shown unchanged and
    // the code is not looked up.
    if (!stored.empty() && stored.front() == '"')
        return stored;
    if (const char* name = NameOfKey(code))
        return wxGetTranslation(name, "", "key").utf8_string();
    // The digit is the distance from WXK_NUMPAD0: a code 7 above it shows as the translated form
    // of "Numpad 7".
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return wxString::Format(wxGetTranslation(wxTRANSLATE_IN_CONTEXT("key", "Numpad %d"), "", "key"),
                                code - WXK_NUMPAD0)
            .utf8_string();
    // Reached by the function keys among others: "F5" has no table entry and is shown just as it
    // was stored.
    return stored;
}

// A notebook page holding a framed grid; returns the grid, and the frame in `boxSizer`.
wxFlexGridSizer* AddBoxPage(wxNotebook* book, const wxString& page, const wxString& box, wxPanel*& panel,
                            wxSizer*& boxSizer, int columns = 2)
{
    // The page is created first because the static box and the caller's controls need it as their
    // parent; it comes back through the `panel` reference.
    panel = new wxPanel(book);
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, panel, box);
    auto* grid = new wxFlexGridSizer(columns, 5, 5);
    frame->Add(grid, wxSizerFlags().Expand().Border(wxALL, 5));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(frame, wxSizerFlags().Expand().Border(wxALL, 5));
    panel->SetSizer(outer);
    book->AddPage(panel, page);
    // Handing out the frame lets a caller add a button below the grid but still inside the same
    // box.
    boxSizer = frame;
    return grid;
}

// The width that shows all the notebook's tabs side by side, in the desktop
// theme's own measure: a notebook that scrolls its tabs asks for the width of
// one tab only, and one that does not asks for all of them.
int AllTabsWidth(wxNotebook* book)
{
    GtkNotebook* notebook = GTK_NOTEBOOK(book->GetHandle());
    // Scrolling is off only while measuring, so that the preferred width counts all tabs instead
    // of one.
    gtk_notebook_set_scrollable(notebook, FALSE);
    int width = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(notebook), &width, nullptr);
    // Scrolling ends up on whatever it was before the call, so tabs stay reachable if the notebook
    // gets narrower than the measured width.
    gtk_notebook_set_scrollable(notebook, TRUE);
    return width;
}

} // namespace

// Builds the pages first, then sizes the notebook, fills the action list, binds the handlers and
// finally registers with the device. The table, the prompt and the device are borrowed and must
// outlive the dialog.
HotKeyDialog::HotKeyDialog(wxWindow* parent, Hotkeys& table, HotkeyPrompt& prompt, USB_HandWheel* device)
    : BaseDialog(parent, wxID_ANY, _("Hotkey Configuration"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_table(table), m_prompt(prompt)
{
    auto* main = new wxPanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* col1 = new wxBoxSizer(wxVERTICAL);
    col1->Add(new wxStaticText(main, wxID_ANY, _("Action")), wxSizerFlags().Border(wxALL, 5));
    m_actions =
        new wxCheckListBox(main, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(220, -1)), 0, nullptr, wxLB_SINGLE);
    col1->Add(m_actions, wxSizerFlags(1).Expand().Border(wxALL, 5));
    row->Add(col1, wxSizerFlags().Expand());

    auto* col2 = new wxBoxSizer(wxVERTICAL);
    col2->Add(new wxStaticText(main, wxID_ANY, _("Signal assignments:")), wxSizerFlags().Border(wxALL, 5));
    m_assignments = new wxListBox(main, wxID_ANY, wxDefaultPosition, wxSize(250, -1), 0, nullptr, wxLB_SINGLE);
    col2->Add(m_assignments, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* clearRow = new wxBoxSizer(wxHORIZONTAL);
    auto* clearSignal = new wxButton(main, wxID_ANY, _("Clear signal"));
    auto* clearAction = new wxButton(main, wxID_ANY, _("Clear all signals"));
    clearRow->Add(clearSignal, wxSizerFlags().Border(wxALL, 5));
    clearRow->Add(clearAction, wxSizerFlags().Border(wxALL, 5));
    col2->Add(clearRow);
    row->Add(col2, wxSizerFlags().Expand());

    m_notebook = new wxNotebook(main, wxID_ANY);
    wxPanel* page = nullptr;
    wxSizer* box = nullptr;

    // Keyboard
    wxFlexGridSizer* grid = AddBoxPage(m_notebook, _("Keyboard"), _("Keyboard"), page, box);
    // An empty cell under the label column pushes Teach into the second column, in line with the
    // fields below it.
    grid->AddSpacer(0);
    m_teach = new wxToggleButton(page, wxID_ANY, _("Teach"));
    grid->Add(m_teach, wxSizerFlags().Border(wxALL, 5));
    grid->Add(new wxStaticText(page, wxID_ANY, _("Key code")), wxSizerFlags().CenterVertical());
    // Shows the taught key; a binding is made by Teach, never from typed text.
    m_keyCode = new myTextCtrl(page, wxID_ANY, "0", wxDefaultPosition, wxSize(70, -1), wxTE_RIGHT | wxTE_READONLY);
    grid->Add(m_keyCode);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Character")), wxSizerFlags().CenterVertical());
    m_character = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(70, -1), wxTE_CENTRE);
    m_character->Disable();
    grid->Add(m_character);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Modifiers")));
    auto* mods = new wxBoxSizer(wxVERTICAL);
    // Box i is created for modifier i, which is what lets ShowModifiers and ModifierBox work by
    // index.
    for (int i = 0; i < 4; ++i) {
        m_mods[i] = new wxCheckBox(page, wxID_ANY, wxGetTranslation(kModifierNames[i]));
        mods->Add(m_mods[i]);
    }
    grid->Add(mods);
    auto* clearKeyboard = new wxButton(page, wxID_ANY, _("Clear all assignments"));
    box->Add(clearKeyboard, wxSizerFlags().Border(wxALL, 5));

    // Hardware
    grid = AddBoxPage(m_notebook, _("Hardware"), _("Hardware"), page, box);
    // The number is only chosen through "Pick signal".
    grid->AddSpacer(0);
    auto* pick = new wxButton(page, wxID_ANY, _("Pick signal"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "ID_BUTTON1");
    grid->Add(pick);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Signal no.")), wxSizerFlags().CenterVertical());
    m_signalNo = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(70, -1), wxTE_RIGHT | wxTE_READONLY);
    grid->Add(m_signalNo);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Signal Name")), wxSizerFlags().CenterVertical());
    m_signalName = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_signalName->Disable();
    grid->Add(m_signalName);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Module")), wxSizerFlags().CenterVertical());
    m_signalModule = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxSize(70, -1), wxTE_READONLY | wxTE_RIGHT);
    m_signalModule->Disable();
    grid->Add(m_signalModule);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Signal Pin")), wxSizerFlags().CenterVertical());
    m_signalPin = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxTE_RIGHT);
    m_signalPin->Disable();
    grid->Add(m_signalPin);
    pick->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickSignal(); });
    auto* clearHardware = new wxButton(page, wxID_ANY, _("Clear all assignments"));
    box->Add(clearHardware, wxSizerFlags().Border(wxALL, 5));

    // Remote control: no device is attached yet, so Teach stays off.
    grid = AddBoxPage(m_notebook, _("USB Remote Control"), _("Remote Control"), page, box);
    grid->AddGrowableCol(0);
    grid->AddSpacer(0);
    m_remoteTeach = new wxToggleButton(page, wxID_ANY, _("Teach"));
    m_remoteTeach->Disable();
    grid->Add(m_remoteTeach, wxSizerFlags().Border(wxALL, 5));
    grid->Add(new wxStaticText(page, wxID_ANY, _("Key code:")), wxSizerFlags().CenterVertical());
    m_remoteKey = new myTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_remoteKey->Disable();
    grid->Add(m_remoteKey);
    grid->Add(new wxStaticText(page, wxID_ANY, _("Status:")));
    m_remoteStatus = new wxStaticText(page, wxID_ANY, _("disconnected"));
    grid->Add(m_remoteStatus);
    auto* clearRemote = new wxButton(page, wxID_ANY, _("Clear all assignments"));
    box->Add(clearRemote, wxSizerFlags().Border(wxALL, 5));

    // Function buttons
    grid = AddBoxPage(m_notebook, _("Function buttons"), _("Function buttons"), page, box, 3);
    // The numbers start at 1 because the same n goes into the button's label and into the
    // HotkeyBinding.
    for (int n = 1; n <= 3; ++n) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format(_("F%d-Button"), n)),
                  wxSizerFlags().CenterVertical());
        auto* assign = new wxButton(page, wxID_ANY, _("(Re-)Assign"));
        auto* clear = new wxButton(page, wxID_ANY, _("Clear"));
        grid->Add(assign);
        grid->Add(clear);
        // n is captured by value: the handler runs long after the loop variable is gone.
        assign->Bind(wxEVT_BUTTON, [this, n](wxCommandEvent&) { AssignFunctionButton(n); });
        clear->Bind(wxEVT_BUTTON, [this, n](wxCommandEvent&) { ClearFunctionButton(n); });
    }

    // Every tab shows at the default size, none behind scroll arrows; a set
    // minimum replaces the pages' own width, so that counts too.
    m_notebook->SetMinSize(wxSize(std::max({FromDIP(250), AllTabsWidth(m_notebook), m_notebook->GetBestSize().x}), -1));
    row->Add(m_notebook, wxSizerFlags(1).Expand().Border(wxALL, 5));
    main->SetSizer(row);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(main, wxSizerFlags(1).Expand());
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, _("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    SetSizerAndFit(top);

    // Row i is action i. SelectedAction returns the row as the action number, so sorting or
    // filtering this list would direct edits to the wrong action.
    for (int i = 0; i < m_table.GetActionCount(); ++i)
        m_actions->Append(wxString::FromUTF8(m_table.GetActionLabel(i)));
    // Has to follow the loop above, because UpdateView rewrites and checks rows that must already
    // exist.
    UpdateView();

    // The char hook runs before the focused control handles the key, so Teach can also catch keys
    // such as Tab or Return that a control or the dialog would otherwise use itself.
    Bind(wxEVT_CHAR_HOOK, &HotKeyDialog::OnCharHook, this);
    m_actions->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { SelectAction(e.GetSelection()); });
    // The check marks only show which actions have keys: undo the user's click.
    m_actions->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
        const auto item = static_cast<unsigned>(e.GetInt());
        // Check() sends no check event of its own, so undoing the click here does not call this
        // handler again.
        m_actions->Check(item, !m_actions->IsChecked(item));
    });
    m_assignments->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { SelectAssignment(e.GetSelection()); });
    clearSignal->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearSignal(); });
    clearAction->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearActionSignals(); });
    m_teach->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) {
        if (SelectedAction() < 0)
            m_prompt.Notify(Tr("Please select an action and a signal, first."));
        else if (m_teach->GetValue())
            ShowModifiers(0);
    });
    clearKeyboard->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAllOfType(HotkeyType::Keyboard); });
    clearHardware->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAllOfType(HotkeyType::HardwareSignal); });
    clearRemote->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAllOfType(HotkeyType::UsbRemote); });

    // Without a device the remote page keeps its initial state: Teach disabled and the status
    // "disconnected".
    if (device != nullptr) {
        m_device = device;
        // Registration comes before IsConnected is read, so that a change of state between the two
        // can still arrive as a report.
        m_device->AddListener(this);
        m_device->SetListenerEnabled(true, this);
        // Teach is offered also while the device is away: a status report
        // follows when it comes back.
        m_remoteTeach->Enable();
        if (m_device->IsConnected())
            m_remoteStatus->SetLabel(_("connected"));
    }
}

// The device is not owned; the dialog only takes itself off the listener list, so the device must
// still exist at this point.
HotKeyDialog::~HotKeyDialog()
{
    // After this no report is posted any more; queued ones die with the dialog.
    if (m_device != nullptr)
        m_device->RemoveListener(static_cast<RCEventSink*>(this));
}

// Copies the report into a CallAfter, so the caller's object may go away at once and OnRemoteEvent
// runs from the GUI event loop, where controls may be touched whichever thread delivered it.
void HotKeyDialog::QueueRCEvent(const RCEvent& event)
{
    CallAfter([this, event] { OnRemoteEvent(event); });
}

// Status reports update the page at any time, while key reports matter only with Teach on. A
// taught key passes the action checks and then ReleaseHolder before the table changes.
void HotKeyDialog::OnRemoteEvent(const RCEvent& event)
{
    constexpr int RemoteLog = LogUserActions | LogDebug;
    if (event.id == RCEvent::Status) {
        m_remoteStatus->SetLabel(event.connected ? _("connected") : _("disconnected"));
        LogMessage(RemoteLog, "Hotkey-Assign: RC_STATUS_EVENT=%d", event.connected ? 1 : 0);
        m_remoteTeach->Enable(event.connected);
        Refresh();
        return;
    }
    if (event.id != RCEvent::Data)
        return;
    LogMessage(RemoteLog, "Hotkey-Assign: RC_DATA_EVENT");
    if (!event.IsKeyEvent())
        return;
    if (!m_remoteTeach->GetValue()) {
        LogMessage(RemoteLog, "Hotkey-Assign: Hint>>Teachbutton not pressed");
        return;
    }
    // Teach is one-shot. It is released before any question opens, so a further key that arrives
    // meanwhile stops at the check above.
    m_remoteTeach->SetValue(false);
    if (!event.keyDown)
        return;
    // The selection is read when the key arrives, not when Teach was pressed, so the operator may
    // still change the action in between.
    m_action = SelectedAction();
    LogMessage(RemoteLog, "Hotkey-Assign: Get-Up Key Action=%d", m_action);
    if (m_action < 0) {
        m_prompt.Notify(Tr("Please select an action before assign a signal."));
        return;
    }
    // Checked before ReleaseHolder, so a refused action does not cost the present holder its key.
    if (m_table.IsHandwheelAction(m_action)) {
        m_prompt.Notify(Tr("This type of actions you can't assign."));
        return;
    }
    m_remoteKey->ChangeValue(wxString::Format("%d", event.keyCode));
    LogMessage(RemoteLog, "Hotkey-Assign: RemCode=%d", event.keyCode);
    const HotkeyBinding key = HotkeyBinding::Remote(event.keyCode);
    // This lookup only feeds the log line; ReleaseHolder searches again for itself.
    int holder = -1;
    int index = -1;
    if (m_table.FindBinding(key, holder, index))
        LogMessage(RemoteLog, "Hotkey-Assign: Was assigned to: actnum=%d, Signum=%d", holder, index);
    if (!ReleaseHolder(key, wxTRANSLATE("This key is already assigned to: %s.\nDo you want to assign anyway?"))) {
        LogMessage(RemoteLog, "Hotkey-Assign: Client pressed NO to reassign");
        return;
    }
    m_table.AssignKey(m_action, key);
    LogMessage(RemoteLog, "Hotkey-Assign: SetSignal");
    UpdateView();
    LogMessage(RemoteLog, "Hotkey-Assign: UpdateView");
}

// Expects a single modifier bit. A combined mask equals none of the four entries and gives null,
// as does an unknown bit.
wxCheckBox* HotKeyDialog::ModifierBox(int bit) const
{
    for (int i = 0; i < 4; ++i)
        if (kModifierBits[i] == bit)
            return m_mods[i];
    return nullptr;
}

// Builds the text stored with a binding. A character from 1 to 255 wins and is put in quotes, so
// unicode 65 gives "A" with the quotes included; ShownKeyText relies on them. Without such a
// character the code is tried as a named key, a numpad digit, then F1 to F12.
std::string HotKeyDialog::KeyText(int code, int unicode)
{
    if (unicode >= 1 && unicode <= 255)
        return "\"" + wxString(static_cast<wxChar>(unicode)).utf8_string() + "\"";
    if (const char* name = NameOfKey(code))
        return name;
    // The pattern is marked for translation but not translated, which keeps the stored text
    // English; ShownKeyText translates it from the code when it is shown.
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return wxString::Format(wxTRANSLATE_IN_CONTEXT("key", "Numpad %d"), code - WXK_NUMPAD0).utf8_string();
    // The offset is zero-based, so WXK_F1 + 4 becomes "F5".
    if (code >= WXK_F1 && code <= WXK_F12)
        return "F" + std::to_string(code - WXK_F1 + 1);
    // Keys above F12 end here too. The binding still carries their code and modifiers, which are
    // passed apart from this text.
    return "?";
}

// The table already holds the edits when the dialog closes. OK writes them out; with any other
// result the file is read again, in full rather than just the function buttons, to bring back the
// stored layout.
void HotKeyDialog::Finish(int result, Hotkeys& table, ParaFile& file, const Hotkeys::Files& files)
{
    if (result == wxID_OK)
        table.Save(true, file);
    else
        table.Load(file, false, files);
}

// Gives -1 when nothing is selected, which callers must test before they use the value as an
// action number.
int HotKeyDialog::SelectedAction() const
{
    return m_actions->GetSelection();
}

// Turns the next key into a binding for the selected action while Teach is on. The fields show the
// key before ReleaseHolder asks, so the operator sees what the question is about.
void HotKeyDialog::OnCharHook(wxKeyEvent& event)
{
    // With Teach off, keys must still reach the focused control, so the event is passed on by
    // default. Skip(false) at the end stops an assigned key from also acting, as Return would on a
    // button.
    event.Skip();
    if (!m_teach->GetValue())
        return;
    m_action = SelectedAction();
    if (m_action < 0)
        return;
    const int code = event.GetKeyCode();
    const int mod = event.GetModifiers();
    // A modifier on its own is just previewed in the boxes. Teach stays on, so the main key of a
    // combination can follow: for Ctrl+A the Ctrl press returns here and the A press makes the
    // binding.
    if (code == WXK_SHIFT || code == WXK_ALT || code == WXK_CONTROL) {
        ShowModifiers(mod);
        return;
    }
    const std::string text = KeyText(code, static_cast<int>(event.GetUnicodeKey()));
    // This also releases Teach, which limits one press of the button to one taught key.
    ShowKeyboardBinding(code, mod, text);
    const HotkeyBinding key = HotkeyBinding::Keyboard(code, mod, text);
    if (!ReleaseHolder(key, wxTRANSLATE("This key is already assigned to: %s.\nDo you want to assign anyway?")))
        return;
    m_table.AssignKey(m_action, key);
    UpdateView();
    event.Skip(false);
}

// Keeps the rule that a key triggers at most one action. True means the key is free, either from
// the start or because the operator agreed to take it from its holder, and the caller may assign
// it. False means the operator declined and the table is unchanged. `question` needs one %s for
// the holder's label.
bool HotKeyDialog::ReleaseHolder(const HotkeyBinding& key, const char* question)
{
    int holder = -1;
    int index = -1;
    if (!m_table.FindBinding(key, holder, index))
        return true;
    if (!m_prompt.AskYesNo("", Format(question, m_table.GetActionLabel(holder))))
        return false;
    m_table.RemoveBinding(holder, index);
    return true;
}

void HotKeyDialog::SelectAction(int action)
{
    // The list's own event arrives with the row already selected; the test matters for a call that
    // names another action.
    if (m_actions->GetSelection() != action)
        m_actions->SetSelection(action);
    // Must come before UpdateView, which fills in just the fields of the first binding and would
    // otherwise leave values of the previous action in the others.
    ClearFields();
    UpdateView();
}

void HotKeyDialog::SelectAssignment(int row)
{
    // The row can be used as the binding index because UpdateView appends rows in index order. b
    // is read only after GetBinding succeeds, so a row without a binding changes nothing.
    HotkeyBinding b;
    if (m_table.GetBinding(SelectedAction(), row, b) && b.m_type == static_cast<int>(HotkeyType::Keyboard))
        ShowKeyboardBinding(b.m_code, b.m_mod, b.m_char);
}

void HotKeyDialog::ClearSignal()
{
    const int action = SelectedAction();
    const int row = m_assignments->GetSelection();
    // Both numbers are needed: the action selects the set of bindings, and the row is the index
    // within it.
    if (action < 0 || row < 0) {
        m_prompt.Notify(Tr("Please select an action and a signal, first."));
        return;
    }
    m_table.RemoveBinding(action, row);
    // Rebuilding the rows after the removal makes them match the binding indices again; a stale
    // row could name a different binding at the next click.
    UpdateView();
}

void HotKeyDialog::ClearActionSignals()
{
    const int action = SelectedAction();
    if (action < 0) {
        m_prompt.Notify(Tr("Please select an action, first."));
        return;
    }
    m_table.ClearAction(action);
    UpdateView();
}

// Works on the whole table, not on the selected action, hence the question first.
void HotKeyDialog::ClearAllOfType(HotkeyType type)
{
    // The keyboard wording is the fallback for types not tested below. The present callers pass
    // Keyboard, HardwareSignal or UsbRemote; a further type would need its own question.
    const char* question = wxTRANSLATE("You will clear all assignments for the whole keyboard.\nProceed anyway?");
    if (type == HotkeyType::HardwareSignal)
        question = wxTRANSLATE("You will clear all assignments for all hardware inputs.\nProceed anyway?");
    else if (type == HotkeyType::UsbRemote)
        question = wxTRANSLATE("You will clear all assignments for all remote devices.\nProceed anyway?");
    if (!m_prompt.AskYesNo("", Tr(question)))
        return;
    m_table.RemoveBindingsOfType(type);
    UpdateView();
}

void HotKeyDialog::AssignFunctionButton(int button)
{
    m_action = SelectedAction();
    if (m_action < 0) {
        m_prompt.Notify(Tr("Please select an action, first."));
        return;
    }
    // Tested before ReleaseHolder, so a refused moving action leaves the button's present
    // assignment alone.
    if (m_table.IsMovingAction(m_action)) {
        m_prompt.Notify(Tr("The selected action is a moving command.\nThis type of actions can not be assigned to a "
                           "function button."));
        return;
    }
    const HotkeyBinding key = HotkeyBinding::FunctionButton(button);
    if (!ReleaseHolder(key, wxTRANSLATE("This button is already assigned to: %s.\nDo you want to assign anyway?")))
        return;
    m_table.AssignKey(m_action, key);
    UpdateView();
}

// Finds the holder through the button's own binding, so it does not depend on the selected action.
// A button without an assignment is left as it is.
void HotKeyDialog::ClearFunctionButton(int button)
{
    int holder = -1;
    int index = -1;
    if (!m_table.FindBinding(HotkeyBinding::FunctionButton(button), holder, index))
        return;
    m_table.RemoveBinding(holder, index);
    UpdateView();
}

// The long form for the assignment list. A keyboard binding with code 65, modifiers 0 and the
// quoted text "A" reads Keyboard: "A" (65, 0) in English.
std::string HotKeyDialog::RowText(const HotkeyBinding& b) const
{
    wxString text;
    switch (static_cast<HotkeyType>(b.m_type)) {
    case HotkeyType::Keyboard:
        text = wxString::Format(_("Keyboard: %s (%d, %d)"), wxString::FromUTF8(ShownKeyText(b.m_code, b.m_char)),
                                b.m_code, b.m_mod);
        break;
    case HotkeyType::HardwareSignal:
        // No signal source and an empty description are treated alike: both fall through to the
        // plain signal number.
        if (const std::string named = m_signals ? m_signals->RowText(b.m_sigNum) : std::string(); !named.empty())
            text = wxString::FromUTF8(named);
        else
            text = wxString::Format(_("Hardware Signal: %d"), b.m_sigNum);
        break;
    case HotkeyType::UsbRemote:
        text = wxString::Format(_("USB-Remote: %d"), b.m_key);
        break;
    case HotkeyType::FunctionButton:
        text = wxString::Format(_("Function Button: %d"), b.m_key);
        break;
    }
    return text.utf8_string();
}

// The short form for the action list. Modifiers come in the order of kModifierBits, whatever order
// they were pressed in: Ctrl and Shift with a quoted "A" give Shift+Ctrl+"A" in English.
std::string HotKeyDialog::KeyName(const HotkeyBinding& b) const
{
    switch (static_cast<HotkeyType>(b.m_type)) {
    case HotkeyType::Keyboard: {
        std::string name;
        for (int i = 0; i < 4; ++i)
            if ((b.m_mod & kModifierBits[i]) != 0)
                name += wxGetTranslation(kModifierNames[i]).utf8_string() + "+";
        return name + ShownKeyText(b.m_code, b.m_char);
    }
    case HotkeyType::HardwareSignal:
        return wxString::Format(_("Signal %d"), b.m_sigNum).utf8_string();
    case HotkeyType::UsbRemote:
        return wxString::Format(_("Remote %d"), b.m_key).utf8_string();
    case HotkeyType::FunctionButton:
        return wxString::Format(_("F%d-Button"), b.m_key).utf8_string();
    }
    // Reached when m_type matches none of the cases, so the name is then empty.
    return {};
}

// Redraws both lists from the table and must be called after each change to it. It also shows the
// selected action's first binding in the fields and opens the matching page for a keyboard or
// hardware binding.
void HotKeyDialog::UpdateView()
{
    // Each action names its keys, so the list shows them all without a click.
    for (int i = 0; i < m_table.GetActionCount(); ++i) {
        std::string keys;
        HotkeyBinding b;
        // GetBinding returning false at the end of the bindings stops the loop. Two bindings named
        // "A" and Signal 7 give a row ending in ["A", Signal 7].
        for (int j = 0; m_table.GetBinding(i, j, b); ++j)
            keys += (j == 0 ? "" : ", ") + KeyName(b);
        wxString row = wxString::FromUTF8(m_table.GetActionLabel(i));
        if (!keys.empty())
            row += "  [" + wxString::FromUTF8(keys) + "]";
        // The text is compared first so that rows whose keys did not change are not set again.
        if (m_actions->GetString(static_cast<unsigned>(i)) != row)
            m_actions->SetString(static_cast<unsigned>(i), row);
        m_actions->Check(static_cast<unsigned>(i), m_table.HasBinding(i));
    }
    m_assignments->Clear();
    const int action = SelectedAction();
    // With no action selected the assignment list stays empty and the fields and page are left
    // alone.
    if (action < 0)
        return;
    HotkeyBinding b;
    for (int j = 0; m_table.GetBinding(action, j, b); ++j) {
        m_assignments->Append(wxString::FromUTF8(RowText(b)));
        // All bindings get a row, but just the first is selected and drives the fields; otherwise
        // each later one would overwrite what the first had shown.
        if (j != 0)
            continue;
        m_assignments->SetSelection(0);
        if (b.m_type == static_cast<int>(HotkeyType::Keyboard)) {
            ShowKeyboardBinding(b.m_code, b.m_mod, b.m_char);
            m_notebook->SetSelection(KeyboardPage);
        } else if (b.m_type == static_cast<int>(HotkeyType::HardwareSignal)) {
            // A signal that cannot be described, for instance because m_signals is not set, still
            // shows its number.
            if (!ShowSignal(b.m_sigNum))
                m_signalNo->ChangeValue(wxString::Format("%d", b.m_sigNum));
            m_notebook->SetSelection(HardwarePage);
        }
    }
}

void HotKeyDialog::ClearFields()
{
    // ChangeValue is used because, unlike SetValue, it sends no text event for a change made by
    // the program.
    for (myTextCtrl* field :
         {m_keyCode, m_character, m_signalNo, m_signalName, m_signalModule, m_signalPin, m_remoteKey})
        field->ChangeValue("");
    ShowModifiers(0);
}

// Sets all four boxes, so boxes outside the mask are cleared: kModCtrl | kModAlt ticks the second
// and third and clears the first and last.
void HotKeyDialog::ShowModifiers(int mod)
{
    for (int i = 0; i < 4; ++i)
        m_mods[i]->SetValue((mod & kModifierBits[i]) != 0);
}

// Besides filling the fields this ends teaching. That applies to each caller, so selecting an
// action whose first binding is a keyboard key also releases Teach.
void HotKeyDialog::ShowKeyboardBinding(int code, int mod, const std::string& text)
{
    m_keyCode->ChangeValue(wxString::Format("%d", code));
    m_character->ChangeValue(wxString::FromUTF8(ShownKeyText(code, text)));
    ShowModifiers(mod);
    m_teach->SetValue(false);
}

// False means that there is no signal source or no description for the number; no field has been
// touched then. The four fields are written together, so they describe the same signal.
bool HotKeyDialog::ShowSignal(int number)
{
    if (m_signals == nullptr)
        return false;
    const std::optional<HardwareSignals::Shown> shown = m_signals->Describe(number);
    if (!shown)
        return false;
    m_signalNo->ChangeValue(wxString::Format("%d", number));
    m_signalName->ChangeValue(wxString::FromUTF8(shown->name));
    m_signalModule->ChangeValue(wxString::FromUTF8(shown->module));
    m_signalPin->ChangeValue(wxString::FromUTF8(shown->pin));
    return true;
}

void HotKeyDialog::PickSignal()
{
    m_action = SelectedAction();
    if (m_action < 0) {
        m_prompt.Notify(Tr("Please select an action, first."));
        return;
    }
    // A missing signal source becomes an empty list, which ends in the same message as a machine
    // without mapped inputs.
    const std::vector<HardwareSignals::Choice> choices =
        m_signals ? m_signals->Choices() : std::vector<HardwareSignals::Choice>();
    if (choices.empty()) {
        m_prompt.Notify(Tr("No input is mapped: map the machine's inputs in the configuration first."));
        return;
    }
    std::vector<std::string> rows;
    for (const HardwareSignals::Choice& c : choices)
        rows.push_back(c.text);
    int picked = -1;
    // A chooser set in m_chooseSignal replaces the standard dialog. It gets the same rows and has
    // to return a row index, negative for no choice.
    if (m_chooseSignal) {
        picked = m_chooseSignal(rows);
    } else {
        wxArrayString items;
        for (const std::string& r : rows)
            items.Add(wxString::FromUTF8(r));
        picked = wxGetSingleChoiceIndex(_("Select a hardware input as hotkey"), _("Hardware Hotkey"), items, 0, this);
    }
    // A cancelled dialog gives -1. The upper bound matters for a replaced chooser, whose result
    // would otherwise index past the end of choices.
    if (picked < 0 || picked >= static_cast<int>(choices.size()))
        return;
    // The picked value is a position in the list, not a signal number: picking row 2 may mean
    // signal 17.
    const int number = choices[static_cast<std::size_t>(picked)].number;
    // The mapping may have changed while the choice was open.
    if (!ShowSignal(number))
        return;
    // The binding stores the signal number alone; name, module and pin are looked up again when
    // shown, so they follow the current mapping.
    const HotkeyBinding key = HotkeyBinding::Hardware(number);
    if (!ReleaseHolder(key, wxTRANSLATE("This input is already assigned to: %s.\nDo you want to assign anyway?")))
        return;
    m_table.AssignKey(m_action, key);
    UpdateView();
}
