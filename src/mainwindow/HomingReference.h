#pragma once

struct SettingsSnapshot;

// Whether a change of the machine configuration can move where the axes'
// zero lies (steps per unit, direction, home switch and home position,
// which axis is on which channel, the machine kind): then the machine must
// be homed again. Feeds, jog lists, texts and the like leave a homed
// machine homed.
namespace HomingReference {
bool ZeroMayMove(const SettingsSnapshot& before, const SettingsSnapshot& after);
} // namespace HomingReference
