#pragma once

#include "handwheel/RCEventSink.h"
#include "hotkeys/Hotkeys.h"
#include "widgets/gui/BaseDialog.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class HardwareSignals;
class HotkeyPrompt;
class USB_HandWheel;
struct RCEvent;
class ParaFile;
class myTextCtrl;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxKeyEvent;
class wxListBox;
class wxNotebook;
class wxStaticText;
class wxToggleButton;

// Edits the hot-key table in place: every assignment and removal changes the
// table at once; the caller saves it or reloads it when the dialog closes.
class HotKeyDialog : public BaseDialog, private RCEventSink {
public:
    enum Page { KeyboardPage = 0, HardwarePage, RemotePage, FunctionButtonPage };

    // device: the USB remote or hand-wheel the main window found (not owned);
    // the dialog listens to it while open to teach its keys.
    HotKeyDialog(wxWindow* parent, Hotkeys& table, HotkeyPrompt& prompt, USB_HandWheel* device = nullptr);
    ~HotKeyDialog() override;

    // The text stored for a key: the character in quotes when it has one, else
    // the key's English name (shown in the operator's language), "?" for a key
    // without one.
    static std::string KeyText(int code, int unicode);

    // Keeps the dialog's work on "Save", throws it away (reloading the file) otherwise.
    static void Finish(int result, Hotkeys& table, ParaFile& file, const Hotkeys::Files& files);

    // Picks one of rows (the mapped inputs); the index, or -1 for none.
    using SignalChooser = std::function<int(const std::vector<std::string>& rows)>;
    // The mapped inputs "Pick signal" offers and the rows name; without
    // them the hardware page shows only signal numbers. Not owned.
    void SetHardwareSignals(const HardwareSignals* signals) { m_signals = signals; }
    void SetSignalChooser(SignalChooser choose) { m_chooseSignal = std::move(choose); }

    wxCheckListBox* ActionList() const { return m_actions; }
    wxListBox* AssignmentList() const { return m_assignments; }
    wxNotebook* Notebook() const { return m_notebook; }
    wxToggleButton* KeyboardTeach() const { return m_teach; }
    myTextCtrl* KeyCodeField() const { return m_keyCode; }
    myTextCtrl* CharacterField() const { return m_character; }
    wxCheckBox* ModifierBox(int bit) const;
    wxToggleButton* RemoteTeach() const { return m_remoteTeach; }
    wxStaticText* RemoteStatus() const { return m_remoteStatus; }

    // The handlers, reachable for tests.
    void OnCharHook(wxKeyEvent& event);
    void SelectAction(int action);
    void SelectAssignment(int row);
    void ClearSignal();
    void ClearActionSignals();
    void ClearAllOfType(HotkeyType type);
    void AssignFunctionButton(int button);
    void PickSignal();
    // A report of the device, on the GUI thread: teaches a remote key or
    // shows the connection state.
    void OnRemoteEvent(const RCEvent& event);
    myTextCtrl* RemoteKeyField() const { return m_remoteKey; }
    // Fills the hardware fields; false (nothing changed) for an input that
    // does not exist.
    bool ShowSignal(int number);
    myTextCtrl* SignalModuleField() const { return m_signalModule; }
    myTextCtrl* SignalPinField() const { return m_signalPin; }
    myTextCtrl* SignalNameField() const { return m_signalName; }
    myTextCtrl* SignalNumberField() const { return m_signalNo; }
    void ClearFunctionButton(int button);

private:
    // Reader thread: hands the report to the GUI thread.
    void QueueRCEvent(const RCEvent& event) override;
    void UpdateView();
    void ClearFields();
    void ShowModifiers(int mod);
    void ShowKeyboardBinding(int code, int mod, const std::string& text);
    int SelectedAction() const;
    // Asks before `key` leaves the action holding it; false when the user keeps it there.
    bool ReleaseHolder(const HotkeyBinding& key, const char* question);
    std::string RowText(const HotkeyBinding& b) const;
    // The short name of a binding beside its action in the action list.
    std::string KeyName(const HotkeyBinding& b) const;

    Hotkeys& m_table;
    HotkeyPrompt& m_prompt;
    int m_action = -1;
    wxCheckListBox* m_actions = nullptr;
    wxListBox* m_assignments = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxToggleButton* m_teach = nullptr;
    myTextCtrl* m_keyCode = nullptr;
    myTextCtrl* m_character = nullptr;
    std::array<wxCheckBox*, 4> m_mods{}; // Shift, Ctrl, Alt, Meta
    myTextCtrl* m_signalNo = nullptr;
    myTextCtrl* m_signalName = nullptr;
    myTextCtrl* m_signalModule = nullptr;
    myTextCtrl* m_signalPin = nullptr;
    const HardwareSignals* m_signals = nullptr;
    SignalChooser m_chooseSignal;
    USB_HandWheel* m_device = nullptr;
    wxToggleButton* m_remoteTeach = nullptr;
    myTextCtrl* m_remoteKey = nullptr;
    wxStaticText* m_remoteStatus = nullptr;
};
