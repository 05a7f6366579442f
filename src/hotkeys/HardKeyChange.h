#pragma once

#include "hotkeys/KeyPhase.h"

// A hardware input bound as a hot key changed state at a poll.
struct HardKeyChange {
    int m_action = -1;
    KeyPhase m_phase = KeyPhase::Pressed;
    bool operator==(const HardKeyChange&) const = default;
};
