#pragma once

#include "hotkeys/KeyPhase.h"

#include <cstddef>
#include <span>

class HandWheelKeys;
class HotkeyHost;
class JogSettingsSource;

// What an action does; the arguments are in the catalogue entry.
enum class HotkeyOp {
    JogAxis,
    JogAxisSlow,
    JogAxisFast, // arg slot, arg2 direction (+1 / -1)
    JogDiag,
    JogDiagSlow,
    JogDiagFast, // arg X direction, arg2 Y direction
    FeedHold,
    FeedResume,
    ToggleM,
    PressStart,
    Rewind,
    IncFeed,
    DecFeed,
    OpenMdi,
    ResetAxis,
    IncJogSpeed,
    DecJogSpeed,
    Home,
    JogRapid,
    SetJogSpeed,
    SelectJogStep,
    SelectJogSpeed,
    MoveToZero,
    MoveToZeroPos,
    Park,
    StartProgram,
    StopProgram,
    UserMacro,
    ThcToggle,
    ThcSet,
    ThcInc,
    ThcDec,
    MoveToCamera,
    OffsetToCamera,
    IncSpindle,
    DecSpindle,
    CoordSystem,
    Handset, // arg: HandsetKey
};

enum class HandsetKey {
    Door,
    Coolant,
    Axis,
    Zero,
    Speed,
    Start,
    Feed,
    Spindle,
    Enable,
    Panic,
    Origin,
    Park,
    Measure,
    Home
};

struct HotkeyCatalogEntry {
    const char* name; // also the text-catalogue key
    HotkeyOp op;
    int arg;
    int arg2;
    bool moving;
    bool handwheel;
    int param; // user-macro index, else -1
};

// The assignable actions in file order: an action's index is what the hot-key
// file stores, so entries are only ever appended.
class HotkeyCatalog {
public:
    static constexpr int kCount = 139;
    // The old file layouts know the actions up to this number.
    static constexpr int kLastOldAction = 118;

    static std::span<const HotkeyCatalogEntry> Entries();
    // The action does something on release too (jogs, moves while held, hand-set enable).
    static bool HasReleaseAction(const HotkeyCatalogEntry& entry);

    struct Context {
        HotkeyHost* host = nullptr;
        HandWheelKeys* handWheel = nullptr;
        const JogSettingsSource* settings = nullptr;
    };
    static void Run(const HotkeyCatalogEntry& entry, KeyPhase phase, const Context& context);
};
