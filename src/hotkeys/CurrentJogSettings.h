#pragma once

#include "hotkeys/JogSettingsSource.h"

// The current axis parameters and axis mapping snapshots.
class CurrentJogSettings : public JogSettingsSource {
public:
    HotkeyJogSettings Read() const override;
};
