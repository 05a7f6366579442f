#pragma once

// Where the key filter hands keys: the hot-key table, once one exists.
class HotkeyTarget {
public:
    enum class Transition { Down, Up };

    virtual ~HotkeyTarget() = default;
    virtual bool IsEnabled() const = 0;
    // True while a stop has something to end: the machine moves, or a
    // program or an MDI line is under way.
    virtual bool MachineWorking() const = 0;
    // True when a hot key took the key; then no window receives it.
    // `modifiers` are the toolkit's bits (Alt 1, Ctrl 2, Shift 4, Meta 8).
    virtual bool Dispatch(Transition transition, int keyCode, int modifiers) = 0;
};
