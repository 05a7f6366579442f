#pragma once

#include "driver/DravelModule.h"
#include "hotkeys/HandWheelFactory.h"
#include "hotkeys/HandWheelKeys.h"
#include "hotkeys/HandsetInputs.h"
#include "hotkeys/HotkeyHost.h"
#include "hotkeys/HotkeyPrompt.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/JogSettingsSource.h"
#include "io/BackEndSignals.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hktest {

// The number of the action with this name; a test failure when there is none.
inline int ActionNamed(const Hotkeys& table, const std::string& name)
{
    for (int i = 0; i < table.GetActionCount(); ++i)
        if (table.GetActionName(i) == name)
            return i;
    // This failure does not stop the test: the caller goes on with -1 and must not use it as an
    // action number.
    ADD_FAILURE() << "no action " << name;
    return -1;
}

// Records every main-window call as one line of text.
class RecordingHost : public HotkeyHost {
public:
    std::vector<std::string> calls;
    // Keyed by the index passed to GetUserMacroTitle, which is not the action number: the label of
    // action 100 comes from entry 2, that of action 120 from entry 10.
    std::map<int, std::string> macroTitles;

    void Hotkey_JogStart(int ch, bool pos, int speed, int ch2, bool pos2) override
    {
        // Each channel is followed by its direction, as in "JogStart 0+ speed -1 second -1-". The
        // second sign is printed even when the second channel is -1.
        Add("JogStart " + std::to_string(ch) + (pos ? "+" : "-") + " speed " + std::to_string(speed) + " second " +
            std::to_string(ch2) + (pos2 ? "+" : "-"));
    }
    void Hotkey_JogStop() override { Add("JogStop"); }
    void FeedHoldOrAbort() override { Add("FeedHoldOrAbort"); }
    void FeedResume() override { Add("FeedResume"); }
    void ToggleMFunction(int m) override { Add("ToggleMFunction " + std::to_string(m)); }
    void PressStartButton() override { Add("PressStartButton"); }
    void HotkeyRewind() override { Add("HotkeyRewind"); }
    void IncreaseFeedOverride() override { Add("IncreaseFeedOverride"); }
    void DecreaseFeedOverride() override { Add("DecreaseFeedOverride"); }
    void OpenMdiFromHotkey() override { Add("OpenMdiFromHotkey"); }
    void ResetAxis(int a) override { Add("ResetAxis " + std::to_string(a)); }
    void IncreaseJogSpeed() override { Add("IncreaseJogSpeed"); }
    void DecreaseJogSpeed() override { Add("DecreaseJogSpeed"); }
    void Homing(int a) override { Add("Homing " + std::to_string(a)); }
    void SetJogSpeedIndex(int i) override { Add("SetJogSpeedIndex " + std::to_string(i)); }
    void SelectJogSpeed(int i) override { Add("SelectJogSpeed " + std::to_string(i)); }
    void SelectJogStep(int i) override { Add("SelectJogStep " + std::to_string(i)); }
    void MoveToZero(int a) override { Add("MoveToZero " + std::to_string(a)); }
    void MoveToZeroPos() override { Add("MoveToZeroPos"); }
    void OnParkPosButton() override { Add("OnParkPosButton"); }
    void OnStartButton() override { Add("OnStartButton"); }
    void OnStopButton() override { Add("OnStopButton"); }
    void InvokeUserMacro(int n) override { Add("InvokeUserMacro " + std::to_string(n)); }
    void ToggleThc() override { Add("ToggleThc"); }
    void SetThcEnabled(bool on) override { Add(std::string("SetThcEnabled ") + (on ? "1" : "0")); }
    void IncreaseThcOverride() override { Add("IncreaseThcOverride"); }
    void DecreaseThcOverride() override { Add("DecreaseThcOverride"); }
    void MoveToCamera(int c) override { Add("MoveToCamera " + std::to_string(c)); }
    void SetOffsetToCamera() override { Add("SetOffsetToCamera"); }
    void IncreaseSpindleOverride() override { Add("IncreaseSpindleOverride"); }
    void DecreaseSpindleOverride() override { Add("DecreaseSpindleOverride"); }
    void SelectCoordSystem(int i) override { Add("SelectCoordSystem " + std::to_string(i)); }
    void UnlockDoor() override { Add("UnlockDoor"); }
    void EndHandwheelMode() override { Add("EndHandwheelMode"); }
    std::string GetUserMacroTitle(int index) const override
    {
        // Uses find because operator[] is not available in a const method. An index without a
        // title yields an empty string.
        auto it = macroTitles.find(index);
        return it == macroTitles.end() ? std::string() : it->second;
    }

    void Add(std::string s) { calls.push_back(std::move(s)); }
    // Hands over the log and leaves it empty, so the next comparison sees only calls made after
    // this one.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

// Answers questions from a script and keeps what was asked.
class ScriptedPrompt : public HotkeyPrompt {
public:
    // Consumed from the front, one per question.
    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> notices;

    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        // Recorded before the answer is looked up, so a question without a scripted answer still
        // counts. Caption and text are joined by '|'.
        questions.push_back(caption + "|" + text);
        // With the script used up the answer is No, so a test that expects no question sees the
        // assignment refused rather than silently carried out.
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Notify(const std::string& text) override { notices.push_back(text); }
};

// Supplies the same jog settings on every read unless a test changes the public value.
class FixedJogSettings : public JogSettingsSource {
public:
    HotkeyJogSettings value;
    FixedJogSettings()
    {
        // Maps each index to itself, so the channel number in a recorded JogStart can be read
        // directly as the configured index.
        for (int k = 0; k < 6; ++k)
            value.channel[k] = k;
        // The four speeds all differ, so a recorded number shows which setting was picked.
        value.slowLin = 1;
        value.fastLin = 4;
        value.slowRot = 2;
        value.fastRot = 3;
    }
    HotkeyJogSettings Read() const override { return value; }
};

// Writes each call as a word into a log it does not own.
class RecordingHandWheel : public HandWheelKeys {
public:
    // A reference to the creator's vector, so that vector must still exist whenever the wheel is
    // called.
    std::vector<std::string>& log;
    explicit RecordingHandWheel(std::vector<std::string>& l) : log(l) {}
    void SetEnabled(bool on) override { log.push_back(std::string("SetEnabled ") + (on ? "1" : "0")); }
    void OnDoorKey() override { log.push_back("Door"); }
    void OnCoolantKey() override { log.push_back("Coolant"); }
    void OnAxisKey() override { log.push_back("Axis"); }
    void OnZeroKey() override { log.push_back("Zero"); }
    void OnSpeedKey() override { log.push_back("Speed"); }
    void OnStartKey() override { log.push_back("Start"); }
    void OnFeedKey() override { log.push_back("Feed"); }
    void OnSpindleKey() override { log.push_back("Spindle"); }
    // The one key callback with an argument, logged as "Enable 1" or "Enable 0".
    void OnEnableKey(bool p) override { log.push_back(std::string("Enable ") + (p ? "1" : "0")); }
    void OnPanicKey() override { log.push_back("Panic"); }
    void OnOriginKey() override { log.push_back("Origin"); }
    void OnParkKey() override { log.push_back("Park"); }
    void OnMeasureKey() override { log.push_back("Measure"); }
    void OnHomeKey() override { log.push_back("Home"); }
};

// Input signals listed in `handset` sit on the one fake hand-set module.
class FakeHandsetInputs : public HandsetInputs {
public:
    // May be changed between calls, which lets a test make an input join the hand-set after it was
    // bound.
    std::vector<int> handset;
    // Mutable because the const lookup below returns a non-const pointer to it. Its address is
    // what tests compare.
    mutable DravelModule module{0};
    DravelModule* HandsetOfInput(int sig) const override
    {
        for (int s : handset)
            if (s == sig)
                return &module;
        // Null says that the input belongs to no hand-set.
        return nullptr;
    }
};

// Counts the wheels it makes and remembers the arguments of the latest request. The pointers are
// kept for comparison only; the wheel itself belongs to the caller.
class RecordingFactory : public HandWheelFactory {
public:
    // Shared by all wheels from this factory, so it also stays readable after a wheel is
    // destroyed.
    std::vector<std::string> wheelLog;
    int created = 0;
    DravelModule* lastModule = nullptr;
    HotkeyHost* lastHost = nullptr;
    std::unique_ptr<HandWheelKeys> Create(HotkeyHost* host, DravelModule& module) override
    {
        ++created;
        lastModule = &module;
        lastHost = host;
        return std::make_unique<RecordingHandWheel>(wheelLog);
    }
};

// Input levels come from the map; outputs always read as off and writes to them are dropped.
class FakeInputs : public BackEndSignals {
public:
    std::map<int, bool> state;
    bool GetInput(int s) const override
    {
        auto it = state.find(s);
        // A signal that was never set reads as off, and asking for it adds no entry.
        return it != state.end() && it->second;
    }
    bool GetOutputState(int) const override { return false; }
    void SetOutputUnbuffered(int, bool) override {}
};

} // namespace hktest
