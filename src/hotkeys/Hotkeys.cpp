/*
 * Keeps the table that links each catalogue action to the keys, hardware inputs, remote keys and
 * function buttons that trigger it. Loading, importing and interactive assignment all add bindings
 * through AssignKey, which keeps a key from belonging to two actions. Key, button and remote
 * events are looked up in the table by Dispatch, while hardware inputs are polled for changes that
 * the caller hands back to DispatchHardKey; both paths end in RunAction, which calls the
 * catalogue. A hand wheel object is created on demand from the first suitable binding and is
 * passed along with each action. Without a main window set in m_frame, nothing runs.
 */
#include "hotkeys/Hotkeys.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "hotkeys/HandWheelFactory.h"
#include "hotkeys/HandWheelKeys.h"
#include "hotkeys/HandsetInputs.h"
#include "hotkeys/HotkeyCatalog.h"
#include "hotkeys/HotkeyHost.h"
#include "hotkeys/HotkeyPrompt.h"
#include "interpreter/TextCatalog.h"
#include "io/BackEndSignals.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <algorithm>

namespace {

// Save writes this number. Load sends 3 to LoadCurrent, and 1 and 2 to LoadOld.
constexpr int kCurrentVersion = 3;
constexpr const char* WrongFormatText =
    TextMark("The given import file for Hotkeys has a wrong or too old format.\nNo conversiation is possible.");
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = 340;
constexpr int kKeyF24 = 363;

// Bits of the per-action kind mask of the old layouts.
constexpr int kOldKeyboard = 2;
constexpr int kOldHardware = 4;
constexpr int kOldRemote = 8;
constexpr int kOldFunctionButton = 16;

// Tells a missing key from one that is present but unreadable: LoadCurrent ends at the first
// missing record but only skips a damaged one.
bool HasIndexedKey(ParaFile& file, const char* stem, int index)
{
    return file.FindKey(Parameters::MakeIndexedKey(stem, index)) >= 0;
}

// Leaves value untouched when the read fails, so the caller's preset stays in force. LoadOld
// relies on this: a missing key code remains 0 and is treated as an empty entry.
bool ReadIndexedInt(ParaFile& file, const char* stem, int index, int& value)
{
    int32_t v = 0;
    if (!Parameters::GetIndexedInt(file, stem, index, v))
        return false;
    value = v;
    return true;
}

} // namespace

// Builds one table row per catalogue entry in catalogue order, so a row's index is the action
// number stored in the files. Each row keeps a pointer to its entry, so the catalogue's storage
// has to outlive this object.
Hotkeys::Hotkeys(HotkeyPrompt& prompt, const JogSettingsSource& settings) : m_prompt(prompt), m_settings(settings)
{
    m_actions.reserve(HotkeyCatalog::kCount);
    for (const HotkeyCatalogEntry& entry : HotkeyCatalog::Entries()) {
        HotkeyAction action;
        action.m_name = TextCatalog::Translate(entry.name);
        action.m_entry = &entry;
        action.m_param = entry.param;
        action.m_handwheel = entry.handwheel;
        action.m_moving = entry.moving;
        m_actions.push_back(std::move(action));
    }
}

Hotkeys::~Hotkeys() = default;

std::string Hotkeys::GetActionName(int action) const
{
    return ValidAction(action) ? m_actions[action].m_name : std::string();
}

// A user macro shows the title from its own file, which only the main window can supply; until
// m_frame is set, the translated catalogue name stands in.
std::string Hotkeys::GetActionLabel(int action) const
{
    if (!ValidAction(action))
        return {};
    const HotkeyAction& a = m_actions[action];
    if (a.m_param < 0 || m_frame == nullptr)
        return a.m_name;
    return m_frame->GetUserMacroTitle(a.m_param);
}

int Hotkeys::GetActionParam(int action) const
{
    return ValidAction(action) ? m_actions[action].m_param : -1;
}

bool Hotkeys::IsHandwheelAction(int action) const
{
    return ValidAction(action) && m_actions[action].m_handwheel;
}

bool Hotkeys::IsMovingAction(int action) const
{
    return ValidAction(action) && m_actions[action].m_moving;
}

bool Hotkeys::HasReleaseAction(int action) const
{
    return ValidAction(action) && HotkeyCatalog::HasReleaseAction(*m_actions[action].m_entry);
}

bool Hotkeys::HasBinding(int action) const
{
    return GetBindingCount(action) > 0;
}

int Hotkeys::GetBindingCount(int action) const
{
    return ValidAction(action) ? static_cast<int>(m_actions[action].m_bindings.size()) : 0;
}

// An invalid action has a binding count of 0, so the one range check covers both arguments. On
// failure out is left as it was.
bool Hotkeys::GetBinding(int action, int index, HotkeyBinding& out) const
{
    if (index < 0 || index >= GetBindingCount(action))
        return false;
    out = m_actions[action].m_bindings[index];
    return true;
}

// Linear search in action order that stops at the first match. One match is enough because
// AssignKey removes a key from its previous action before giving it to another. On failure action
// and index are not written, which is why callers preset them to -1.
bool Hotkeys::FindBinding(const HotkeyBinding& key, int& action, int& index) const
{
    for (int a = 0; a < GetActionCount(); ++a) {
        const auto& list = m_actions[a].m_bindings;
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            if (list[i].SameKey(key)) {
                action = a;
                index = i;
                return true;
            }
        }
    }
    return false;
}

int Hotkeys::FindFunctionButtonAction(int button) const
{
    int action = -1;
    int index = -1;
    return FindBinding(HotkeyBinding::FunctionButton(button), action, index) ? action : -1;
}

// Returns true when the key ends up on the action, including when it was there already. It returns
// false for an invalid action, a refused function button or a declined reassignment, and the table
// is then unchanged. Loading comes through here too, so a file that conflicts with an existing
// binding also raises the question.
bool Hotkeys::AssignKey(int action, const HotkeyBinding& binding)
{
    if (!ValidAction(action))
        return false;
    HotkeyAction& target = m_actions[action];
    // A function button never sends a release, so nothing would stop the motion.
    if (binding.m_type == static_cast<int>(HotkeyType::FunctionButton) && target.m_moving) {
        LogMessage(LogUserActions | LogWarning, "#HOTKEYS function button %d refused for moving action %d (%s)",
                   binding.m_key, action, target.m_name.c_str());
        return false;
    }
    int other = -1;
    int otherIndex = -1;
    if (FindBinding(binding, other, otherIndex)) {
        // Assigning the same key to the same action again must not add a second copy.
        if (other == action)
            return true;
        // The arguments fill the placeholders in order: the present owner's name and number, then
        // the new action's number and name. Number and name swap places between the two pairs, so
        // a changed text has to keep that order.
        const std::string text = TextCatalog::Fill(
            TextCatalog::Translate("This hotkey is already being used by %s(%s).\nDo you want to clear the existing "
                                   "assignment and assign to this function?\nNew function(%s): %s"),
            {m_actions[other].m_name, std::to_string(other), std::to_string(action), target.m_name});
        if (!m_prompt.AskYesNo(TextCatalog::Translate("Re-assign hotkeys"), text))
            return false;
        // Erasing touches only the other action's binding list, not m_actions itself, so the
        // reference target stays valid.
        RemoveBinding(other, otherIndex);
    }
    target.m_bindings.push_back(binding);
    if (target.m_handwheel)
        CreateHandWheel(binding.m_sigNum);
    return true;
}

// Bindings after the removed one move down by one index, so a caller removing several from one
// action should work from the highest index to the lowest.
void Hotkeys::RemoveBinding(int action, int index)
{
    if (index < 0 || index >= GetBindingCount(action))
        return;
    auto& list = m_actions[action].m_bindings;
    list.erase(list.begin() + index);
}

void Hotkeys::ClearAction(int action)
{
    if (ValidAction(action))
        m_actions[action].m_bindings.clear();
}

void Hotkeys::ClearAll()
{
    for (HotkeyAction& a : m_actions)
        a.m_bindings.clear();
}

void Hotkeys::RemoveBindingsOfType(HotkeyType type)
{
    for (HotkeyAction& a : m_actions)
        std::erase_if(a.m_bindings, [type](const HotkeyBinding& b) { return b.m_type == static_cast<int>(type); });
}

// Only stores the pointers. Bindings made before this call found no factory and so created no hand
// wheel; CreateHandWheelOfBindings catches up on them.
void Hotkeys::SetHandWheelFactory(HandWheelFactory* factory, const HandsetInputs* inputs)
{
    m_handWheelFactory = factory;
    m_handsetInputs = inputs;
}

// Creates at most one hand wheel: once m_handWheel is set, later calls return at once. Signal
// number -1 means no hardware input, and an input that belongs to no hand-set module is ignored.
void Hotkeys::CreateHandWheel(int sigNum)
{
    if (m_handWheel || sigNum == -1 || m_handWheelFactory == nullptr || m_handsetInputs == nullptr)
        return;
    DravelModule* module = m_handsetInputs->HandsetOfInput(sigNum);
    if (module == nullptr)
        return;
    m_handWheel = m_handWheelFactory->Create(m_frame, *module);
    // A hand wheel created while hot-keys are switched off has to start disabled as well, since
    // SetEnabled ran before it existed.
    if (m_handWheel && !m_enabled)
        m_handWheel->SetEnabled(false);
}

void Hotkeys::CreateHandWheelOfBindings()
{
    for (const HotkeyAction& a : m_actions) {
        if (!a.m_handwheel)
            continue;
        for (const HotkeyBinding& b : a.m_bindings)
            if (b.m_type == static_cast<int>(HotkeyType::HardwareSignal))
                CreateHandWheel(b.m_sigNum);
    }
}

void Hotkeys::SetEnabled(bool on)
{
    m_enabled = on;
    if (m_handWheel)
        m_handWheel->SetEnabled(on);
}

// Writes one numbered record per binding, not per action. With two bindings on action 5 and one on
// action 9, records 0 and 1 carry HK_Actnum 5 and record 2 carries 9. The numbers must have no
// gaps, because LoadCurrent stops at the first missing one. Without clearFirst, records left from
// a longer table would stay behind the new ones and be read as part of it.
bool Hotkeys::Save(bool clearFirst, ParaFile& file)
{
    if (clearFirst)
        file.Clear();
    Parameters::SetInt(file, "HK_File_Version", kCurrentVersion);
    int n = 0;
    for (int a = 0; a < GetActionCount(); ++a) {
        for (const HotkeyBinding& b : m_actions[a].m_bindings) {
            Parameters::SetIndexedInt(file, "HK_Actnum", n, a);
            Parameters::SetIndexedInt(file, "HK_Type", n, b.m_type);
            switch (static_cast<HotkeyType>(b.m_type)) {
            case HotkeyType::Keyboard:
                Parameters::SetRawString(file, Parameters::MakeIndexedKey("HK_Char", n), b.m_char);
                Parameters::SetIndexedInt(file, "HK_Code", n, b.m_code);
                Parameters::SetIndexedInt(file, "HK_Mod", n, b.m_mod);
                break;
            case HotkeyType::HardwareSignal:
                Parameters::SetIndexedInt(file, "HK_SigNum", n, b.m_sigNum);
                break;
            case HotkeyType::UsbRemote:
            case HotkeyType::FunctionButton:
                Parameters::SetIndexedInt(file, "HK_Key", n, b.m_key);
                break;
            }
            ++n;
        }
    }
    return file.Write();
}

// Picks the layout, clears or keeps the present table and reads the bindings in. False means the
// file was rejected before anything changed; true does not promise that every record was usable,
// as damaged ones are skipped.
bool Hotkeys::Load(ParaFile& file, bool functionButtonsOnly, const Files& files)
{
    ParaFile* source = &file;
    int32_t version = 0;
    const bool versionMissing = !Parameters::GetInt(file, "HK_File_Version", version);
    // With no version number the file counts as version 2. If it is the hot-key file itself and
    // also lacks ExtraFile, it counts as version 1, whose entries are read from the GUI settings
    // file instead.
    if (versionMissing) {
        version = 2;
        if (&file == files.hotkeys && file.FindKey("ExtraFile") < 0) {
            version = 1;
            source = files.guiSettings;
        }
    }
    // Check the version before touching the table: a rejected file keeps the
    // current bindings and nothing is written.
    if (version == 0) {
        m_prompt.Notify(TextCatalog::Translate(WrongFormatText));
        return false;
    }
    if (version < 1 || version > kCurrentVersion || source == nullptr)
        return false;

    // The preset false applies when the key is missing, so a file replaces the table unless it
    // asks to be merged.
    bool keep = false;
    Parameters::GetBool(*source, "KeepExisting", keep);
    if (!keep)
        ClearAll();
    if (version == kCurrentVersion)
        LoadCurrent(*source, functionButtonsOnly);
    else
        LoadOld(*source, functionButtonsOnly);

    // Rewritten in the current form; the table read holds when that fails.
    if (!functionButtonsOnly && (versionMissing || keep) && files.hotkeys != nullptr && !Save(true, *files.hotkeys))
        LogMessage(LogAlways | LogWarning, "hot-key file %s not rewritten in the current form",
                   files.hotkeys->GetName().c_str());
    return true;
}

// Returns false only when writing the hot-key file fails. A rejected section still returns true,
// as there was nothing to write, and so does a null files.hotkeys.
bool Hotkeys::ImportSection(ParaFile& section, const Files& files)
{
    int32_t version = 0;
    if (Parameters::GetInt(section, "HK_File_Version", version) && (version < 1 || version > kCurrentVersion)) {
        // Too new is as unreadable as too old: the operator learns why nothing came.
        m_prompt.Notify(TextCatalog::Translate(WrongFormatText));
        return true;
    }
    // Written here once, whatever the layout; the section is no table file.
    if (!Load(section, false, Files{}))
        return true;
    return files.hotkeys == nullptr || Save(true, *files.hotkeys);
}

// A damaged record is logged and skipped while the numbering goes on, so one bad entry does not
// cost the rest. Action numbers outside the catalogue are turned away by AssignKey.
void Hotkeys::LoadCurrent(ParaFile& file, bool functionButtonsOnly)
{
    for (int n = 0; HasIndexedKey(file, "HK_Actnum", n); ++n) {
        int action = -1;
        int type = 0;
        if (!ReadIndexedInt(file, "HK_Actnum", n, action) || !ReadIndexedInt(file, "HK_Type", n, type)) {
            LogMessage(LogUserActions | LogWarning, "#HOTKEYS record %d skipped: no action or type", n);
            continue;
        }
        HotkeyBinding b;
        b.m_type = type;
        bool complete = true;
        switch (static_cast<HotkeyType>(type)) {
        case HotkeyType::Keyboard:
            if (functionButtonsOnly)
                continue;
            complete = Parameters::GetIndexedString(file, "HK_Char", n, b.m_char) &&
                       ReadIndexedInt(file, "HK_Code", n, b.m_code) && ReadIndexedInt(file, "HK_Mod", n, b.m_mod);
            break;
        case HotkeyType::HardwareSignal:
            if (functionButtonsOnly)
                continue;
            complete = ReadIndexedInt(file, "HK_SigNum", n, b.m_sigNum);
            break;
        case HotkeyType::UsbRemote:
            if (functionButtonsOnly)
                continue;
            complete = ReadIndexedInt(file, "HK_Key", n, b.m_key);
            break;
        case HotkeyType::FunctionButton:
            complete = ReadIndexedInt(file, "HK_Key", n, b.m_key);
            break;
        default:
            if (functionButtonsOnly)
                continue;
            break;
        }
        if (!complete) {
            LogMessage(LogUserActions | LogWarning, "#HOTKEYS record %d skipped: a key is missing", n);
            continue;
        }
        AssignKey(action, b);
    }
}

// In the old layouts the index in the key name is the action number itself, with at most one
// binding of each kind per action. A mask of 6, for example, is 2 + 4: the action has both a
// keyboard key and a hardware input.
void Hotkeys::LoadOld(ParaFile& file, bool functionButtonsOnly)
{
    for (int i = 0; i <= HotkeyCatalog::kLastOldAction; ++i) {
        int mask = 0;
        if (!ReadIndexedInt(file, "HK_SignalType", i, mask)) {
            int hard = 0;
            // Entries without a mask may still have the simpler hard-or-keyboard flag, which is
            // turned into the matching mask bit here.
            if (!ReadIndexedInt(file, "Hotkey_IsHard", i, hard))
                continue;
            mask = hard != 0 ? kOldHardware : kOldKeyboard;
        }
        // Loading function buttons only skips the other kinds, not the action.
        if ((mask & kOldKeyboard) != 0 && !functionButtonsOnly) {
            HotkeyBinding b = HotkeyBinding::Keyboard(0, 0);
            // The single & makes all three reads run even if an earlier one fails.
            const bool complete = ReadIndexedInt(file, "Hotkey_Code", i, b.m_code) &
                                  ReadIndexedInt(file, "Hotkey_Mask", i, b.m_mod) &
                                  Parameters::GetIndexedString(file, "Hotkey_Char", i, b.m_char);
            if (b.m_code == 0)
                continue; // an empty keyboard entry ends the action in this layout
            if (complete)
                AssignKey(i, b);
        }
        int value = 0;
        if ((mask & kOldHardware) != 0 && !functionButtonsOnly && ReadIndexedInt(file, "HotHkey_Code", i, value))
            AssignKey(i, HotkeyBinding::Hardware(value));
        if ((mask & kOldRemote) != 0 && !functionButtonsOnly && ReadIndexedInt(file, "HotRkey_Code", i, value))
            AssignKey(i, HotkeyBinding::Remote(value));
        if ((mask & kOldFunctionButton) != 0 && ReadIndexedInt(file, "HotFunctionKey", i, value))
            AssignKey(i, HotkeyBinding::FunctionButton(value));
    }
}

// Only Escape (27) and codes 340 to 363 count as non-text. The key filter leaves every other key
// to a focused text field, so code 341 still triggers its hot-key there while 65 does not.
bool Hotkeys::IsTextEntryKey(int code)
{
    return code != kKeyEscape && !(code >= kKeyF1 && code <= kKeyF24);
}

// The result tells the key filter whether to consume the event. The enabled state is not checked
// here; the filter does that before calling.
bool Hotkeys::DispatchKey(int code, int mod, KeyPhase phase)
{
    const bool handled = Dispatch(HotkeyBinding::Keyboard(code, mod), phase);
    if (handled)
        LogMessage(LogUserActions | LogVerbose, "DispatchEvent ### %s",
                   phase == KeyPhase::Pressed ? "CHAR_HOOK" : "KEY_UP");
    return handled;
}

bool Hotkeys::DispatchFunctionButton(int button, bool pressed)
{
    return Dispatch(HotkeyBinding::FunctionButton(button), pressed ? KeyPhase::Pressed : KeyPhase::Released);
}

bool Hotkeys::DispatchRemoteKey(int key, bool pressed)
{
    return Dispatch(HotkeyBinding::Remote(key), pressed ? KeyPhase::Pressed : KeyPhase::Released);
}

// Reports only inputs whose state differs from the one remembered in the binding, so a held input
// yields one press and later one release. Nothing runs here: the caller passes each change to
// DispatchHardKey. While disabled, the remembered states are not updated, and the first poll after
// enabling compares against them.
std::vector<HardKeyChange> Hotkeys::PollHardwareInputs(const BackEndSignals& inputs)
{
    std::vector<HardKeyChange> changes;
    if (!m_enabled)
        return changes;
    for (int a = 0; a < GetActionCount(); ++a) {
        // Taken by reference because the new state has to be stored in the table itself; with a
        // copy, the same change would be reported at every poll.
        for (HotkeyBinding& b : m_actions[a].m_bindings) {
            if (b.m_type != static_cast<int>(HotkeyType::HardwareSignal))
                continue;
            const bool state = inputs.GetInput(b.m_sigNum);
            if (state == b.m_state)
                continue;
            b.m_state = state;
            changes.push_back({a, state ? KeyPhase::Pressed : KeyPhase::Released});
        }
    }
    return changes;
}

// RunAction indexes the table without a check, so the action number is validated here.
void Hotkeys::DispatchHardKey(const HardKeyChange& change)
{
    if (ValidAction(change.m_action))
        RunAction(change.m_action, change.m_phase);
}

// Returns true once a bound action has been run, whether or not that action does anything in this
// phase. An unbound key or a missing main window gives false, leaving the event to others.
bool Hotkeys::Dispatch(const HotkeyBinding& key, KeyPhase phase)
{
    int action = -1;
    int index = -1;
    if (m_frame == nullptr || !FindBinding(key, action, index))
        return false;
    RunAction(action, phase);
    return true;
}

void Hotkeys::RunAction(int action, KeyPhase phase)
{
    if (m_frame == nullptr)
        return;
    const HotkeyAction& a = m_actions[action];
    // Hand wheel mode is ended before a moving action runs, on release as well as on press.
    if (a.m_moving)
        m_frame->EndHandwheelMode();
    HotkeyCatalog::Run(*a.m_entry, phase, {m_frame, m_handWheel.get(), &m_settings});
}
