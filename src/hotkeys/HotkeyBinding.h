#pragma once

#include <string>

// The kind of a binding; the numbers are what the hot-key file stores.
enum class HotkeyType : int { Keyboard = 1, HardwareSignal = 2, UsbRemote = 3, FunctionButton = 4 };

// Keyboard modifier bits as stored in bindings and in the file.
inline constexpr int kModAlt = 1;
inline constexpr int kModCtrl = 2;
inline constexpr int kModShift = 4;
inline constexpr int kModMeta = 8;

// One key assigned to an action.
struct HotkeyBinding {
    int m_type = 0;
    std::string m_char;   // keyboard: shown only, never matched
    int m_code = 0;       // keyboard key code
    int m_mod = 0;        // keyboard modifier bits
    int m_sigNum = -1;    // hardware input signal
    bool m_state = false; // hardware: state at the last poll, not stored
    int m_key = 0;        // remote key code or function-button number

    static HotkeyBinding Keyboard(int code, int mod, std::string text = {});
    static HotkeyBinding Hardware(int sigNum);
    static HotkeyBinding Remote(int key);
    static HotkeyBinding FunctionButton(int button);

    // Same kind and identity (the key text and poll state play no part).
    bool SameKey(const HotkeyBinding& other) const;
    // Every stored field equal.
    bool operator==(const HotkeyBinding& other) const;
};
