/*
 * Holds the table of assignable actions and carries them out. Run takes an entry, a key phase and
 * a Context. It first handles the operations that may care about a release, through JogAxis,
 * JogDiag, Handset or the host's MoveToZero; the others pass a press-only check and become at most
 * one host call each, with the entry's argument where one is needed. Nothing is remembered between
 * calls, so the press and release of a held key have to arrive as separate calls. HasReleaseAction
 * tells which entries need that second call and must agree with Run.
 */
#include "hotkeys/HotkeyCatalog.h"

#include "foundation/TextMark.h"

#include "hotkeys/HandWheelKeys.h"
#include "hotkeys/HotkeyHost.h"
#include "hotkeys/JogSettingsSource.h"

#include <array>

namespace {

// name, what, argument, second argument, moving, hand-set key, macro index
constexpr std::array<HotkeyCatalogEntry, HotkeyCatalog::kCount> kEntries{{
    {TextMark("Jog X+"), HotkeyOp::JogAxis, 0, 1, true, false, -1},
    {TextMark("Jog X-"), HotkeyOp::JogAxis, 0, -1, true, false, -1},
    {TextMark("Jog Y+"), HotkeyOp::JogAxis, 1, 1, true, false, -1},
    {TextMark("Jog Y-"), HotkeyOp::JogAxis, 1, -1, true, false, -1},
    {TextMark("Jog Z+"), HotkeyOp::JogAxis, 2, 1, true, false, -1},
    {TextMark("Jog Z-"), HotkeyOp::JogAxis, 2, -1, true, false, -1},
    {TextMark("Jog 4+"), HotkeyOp::JogAxis, 3, 1, true, false, -1},
    {TextMark("Jog 4-"), HotkeyOp::JogAxis, 3, -1, true, false, -1},
    {TextMark("Jog 5+"), HotkeyOp::JogAxis, 4, 1, true, false, -1},
    {TextMark("Jog 5-"), HotkeyOp::JogAxis, 4, -1, true, false, -1},
    {TextMark("Jog 6+"), HotkeyOp::JogAxis, 5, 1, true, false, -1},
    {TextMark("Jog 6-"), HotkeyOp::JogAxis, 5, -1, true, false, -1},
    {TextMark("Jog X+Y+"), HotkeyOp::JogDiag, 1, 1, true, false, -1},
    {TextMark("Jog X-Y+"), HotkeyOp::JogDiag, -1, 1, true, false, -1},
    {TextMark("Jog X+Y-"), HotkeyOp::JogDiag, 1, -1, true, false, -1},
    {TextMark("Jog X-Y-"), HotkeyOp::JogDiag, -1, -1, true, false, -1},
    {TextMark("Jog X+ slow"), HotkeyOp::JogAxisSlow, 0, 1, true, false, -1},
    {TextMark("Jog X- slow"), HotkeyOp::JogAxisSlow, 0, -1, true, false, -1},
    {TextMark("Jog Y+ slow"), HotkeyOp::JogAxisSlow, 1, 1, true, false, -1},
    {TextMark("Jog Y- slow"), HotkeyOp::JogAxisSlow, 1, -1, true, false, -1},
    {TextMark("Jog Z+ slow"), HotkeyOp::JogAxisSlow, 2, 1, true, false, -1},
    {TextMark("Jog Z- slow"), HotkeyOp::JogAxisSlow, 2, -1, true, false, -1},
    {TextMark("Jog 4+ slow"), HotkeyOp::JogAxisSlow, 3, 1, true, false, -1},
    {TextMark("Jog 4- slow"), HotkeyOp::JogAxisSlow, 3, -1, true, false, -1},
    {TextMark("Jog 5+ slow"), HotkeyOp::JogAxisSlow, 4, 1, true, false, -1},
    {TextMark("Jog 5- slow"), HotkeyOp::JogAxisSlow, 4, -1, true, false, -1},
    {TextMark("Jog 6+ slow"), HotkeyOp::JogAxisSlow, 5, 1, true, false, -1},
    {TextMark("Jog 6- slow"), HotkeyOp::JogAxisSlow, 5, -1, true, false, -1},
    {TextMark("Jog X+Y+ slow"), HotkeyOp::JogDiagSlow, 1, 1, true, false, -1},
    {TextMark("Jog X-Y+ slow"), HotkeyOp::JogDiagSlow, -1, 1, true, false, -1},
    {TextMark("Jog X+Y- slow"), HotkeyOp::JogDiagSlow, 1, -1, true, false, -1},
    {TextMark("Jog X-Y- slow"), HotkeyOp::JogDiagSlow, -1, -1, true, false, -1},
    {TextMark("Jog X+ fast"), HotkeyOp::JogAxisFast, 0, 1, true, false, -1},
    {TextMark("Jog X- fast"), HotkeyOp::JogAxisFast, 0, -1, true, false, -1},
    {TextMark("Jog Y+ fast"), HotkeyOp::JogAxisFast, 1, 1, true, false, -1},
    {TextMark("Jog Y- fast"), HotkeyOp::JogAxisFast, 1, -1, true, false, -1},
    {TextMark("Jog Z+ fast"), HotkeyOp::JogAxisFast, 2, 1, true, false, -1},
    {TextMark("Jog Z- fast"), HotkeyOp::JogAxisFast, 2, -1, true, false, -1},
    {TextMark("Jog 4+ fast"), HotkeyOp::JogAxisFast, 3, 1, true, false, -1},
    {TextMark("Jog 4- fast"), HotkeyOp::JogAxisFast, 3, -1, true, false, -1},
    {TextMark("Jog 5+ fast"), HotkeyOp::JogAxisFast, 4, 1, true, false, -1},
    {TextMark("Jog 5- fast"), HotkeyOp::JogAxisFast, 4, -1, true, false, -1},
    {TextMark("Jog 6+ fast"), HotkeyOp::JogAxisFast, 5, 1, true, false, -1},
    {TextMark("Jog 6- fast"), HotkeyOp::JogAxisFast, 5, -1, true, false, -1},
    {TextMark("Jog X+Y+ fast"), HotkeyOp::JogDiagFast, 1, 1, true, false, -1},
    {TextMark("Jog X-Y+ fast"), HotkeyOp::JogDiagFast, -1, 1, true, false, -1},
    {TextMark("Jog X+Y- fast"), HotkeyOp::JogDiagFast, 1, -1, true, false, -1},
    {TextMark("Jog X-Y- fast"), HotkeyOp::JogDiagFast, -1, -1, true, false, -1},
    {TextMark("Feed hold"), HotkeyOp::FeedHold, 0, 0, false, false, -1},
    {TextMark("Feed resume"), HotkeyOp::FeedResume, 0, 0, false, false, -1},
    {TextMark("Toggle M3"), HotkeyOp::ToggleM, 3, 0, false, false, -1},
    {TextMark("Toggle M4"), HotkeyOp::ToggleM, 4, 0, false, false, -1},
    {TextMark("Toggle M7"), HotkeyOp::ToggleM, 7, 0, false, false, -1},
    {TextMark("Toggle M8"), HotkeyOp::ToggleM, 8, 0, false, false, -1},
    {TextMark("Toggle Start"), HotkeyOp::PressStart, 0, 0, true, false, -1},
    {TextMark("Rewind"), HotkeyOp::Rewind, 0, 0, false, false, -1},
    {TextMark("Increment FeedOverride"), HotkeyOp::IncFeed, 0, 0, false, false, -1},
    {TextMark("Decrement FeedOverride"), HotkeyOp::DecFeed, 0, 0, false, false, -1},
    {TextMark("Open MDI"), HotkeyOp::OpenMdi, 0, 0, false, false, -1},
    {TextMark("Reset X"), HotkeyOp::ResetAxis, 0, 0, false, false, -1},
    {TextMark("Reset Y"), HotkeyOp::ResetAxis, 1, 0, false, false, -1},
    {TextMark("Reset Z"), HotkeyOp::ResetAxis, 2, 0, false, false, -1},
    {TextMark("Reset all"), HotkeyOp::ResetAxis, -1, 0, false, false, -1},
    {TextMark("Increment JogFeed"), HotkeyOp::IncJogSpeed, 0, 0, false, false, -1},
    {TextMark("Decrement JogFeed"), HotkeyOp::DecJogSpeed, 0, 0, false, false, -1},
    {TextMark("Reset 4"), HotkeyOp::ResetAxis, 3, 0, false, false, -1},
    {TextMark("Reset 5"), HotkeyOp::ResetAxis, 4, 0, false, false, -1},
    {TextMark("Reset 6"), HotkeyOp::ResetAxis, 5, 0, false, false, -1},
    {TextMark("Home all"), HotkeyOp::Home, -1, 0, false, false, -1},
    {TextMark("Jog rapid"), HotkeyOp::JogRapid, 0, 0, false, false, -1},
    {TextMark("Set jogspeed 1"), HotkeyOp::SetJogSpeed, 1, 0, false, false, -1},
    {TextMark("Set jogspeed 2"), HotkeyOp::SetJogSpeed, 2, 0, false, false, -1},
    {TextMark("Set jogspeed 3"), HotkeyOp::SetJogSpeed, 3, 0, false, false, -1},
    {TextMark("Set jogspeed 4"), HotkeyOp::SetJogSpeed, 4, 0, false, false, -1},
    {TextMark("Jog continuous"), HotkeyOp::SelectJogStep, 0, 0, false, false, -1},
    {TextMark("Set jogstep 1"), HotkeyOp::SelectJogStep, 1, 0, false, false, -1},
    {TextMark("Set jogstep 2"), HotkeyOp::SelectJogStep, 2, 0, false, false, -1},
    {TextMark("Set jogstep 3"), HotkeyOp::SelectJogStep, 3, 0, false, false, -1},
    {TextMark("Set jogstep 4"), HotkeyOp::SelectJogStep, 4, 0, false, false, -1},
    {TextMark("Handwheel door"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Door), 0, false, true, -1},
    {TextMark("Handwheel coolant"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Coolant), 0, false, true, -1},
    {TextMark("Handwheel axis"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Axis), 0, false, true, -1},
    {TextMark("Handwheel zero"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Zero), 0, false, true, -1},
    {TextMark("Handwheel speed"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Speed), 0, false, true, -1},
    {TextMark("Handwheel start"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Start), 0, true, true, -1},
    {TextMark("Handwheel feed"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Feed), 0, false, true, -1},
    {TextMark("Handwheel spindle"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Spindle), 0, false, true, -1},
    {TextMark("Handwheel enable"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Enable), 0, false, true, -1},
    {TextMark("Handwheel panic"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Panic), 0, false, true, -1},
    {TextMark("Cycle jogspeed"), HotkeyOp::SelectJogSpeed, -1, 0, false, false, -1},
    {TextMark("Cycle jogstep"), HotkeyOp::SelectJogStep, -1, 0, false, false, -1},
    {TextMark("Move X to zero"), HotkeyOp::MoveToZero, 0, 0, true, false, -1},
    {TextMark("Move Y to zero"), HotkeyOp::MoveToZero, 1, 0, true, false, -1},
    {TextMark("Move Z to zero"), HotkeyOp::MoveToZero, 2, 0, true, false, -1},
    {TextMark("Move to zero position"), HotkeyOp::MoveToZeroPos, 0, 0, true, false, -1},
    {TextMark("Move to park position"), HotkeyOp::Park, 0, 0, true, false, -1},
    {TextMark("Start program"), HotkeyOp::StartProgram, 0, 0, true, false, -1},
    {TextMark("Stop program"), HotkeyOp::StopProgram, 0, 0, false, false, -1},
    {TextMark("User macro 1"), HotkeyOp::UserMacro, 0, 0, false, false, 0},
    {TextMark("User macro 2"), HotkeyOp::UserMacro, 0, 0, false, false, 1},
    {TextMark("User macro 3"), HotkeyOp::UserMacro, 0, 0, false, false, 2},
    {TextMark("User macro 4"), HotkeyOp::UserMacro, 0, 0, false, false, 3},
    {TextMark("User macro 5"), HotkeyOp::UserMacro, 0, 0, false, false, 4},
    {TextMark("User macro 6"), HotkeyOp::UserMacro, 0, 0, false, false, 5},
    {TextMark("User macro 7"), HotkeyOp::UserMacro, 0, 0, false, false, 6},
    {TextMark("User macro 8"), HotkeyOp::UserMacro, 0, 0, false, false, 7},
    {TextMark("User macro 9"), HotkeyOp::UserMacro, 0, 0, false, false, 8},
    {TextMark("User macro 10"), HotkeyOp::UserMacro, 0, 0, false, false, 9},
    {TextMark("THC toggle"), HotkeyOp::ThcToggle, 0, 0, false, false, -1},
    {TextMark("THC off"), HotkeyOp::ThcSet, 0, 0, false, false, -1},
    {TextMark("THC (automatic) on"), HotkeyOp::ThcSet, 1, 0, false, false, -1},
    {TextMark("THC adjust+"), HotkeyOp::ThcInc, 0, 0, false, false, -1},
    {TextMark("THC adjust-"), HotkeyOp::ThcDec, 0, 0, false, false, -1},
    {TextMark("Move to Camera crosshair"), HotkeyOp::MoveToCamera, 1, 0, true, false, -1},
    {TextMark("Move Camera back"), HotkeyOp::MoveToCamera, 0, 0, true, false, -1},
    {TextMark("Offset to crosshair"), HotkeyOp::OffsetToCamera, 0, 0, true, false, -1},
    {TextMark("Increment Spindle"), HotkeyOp::IncSpindle, 0, 0, false, false, -1},
    {TextMark("Decrement Spindle"), HotkeyOp::DecSpindle, 0, 0, false, false, -1},
    {TextMark("Handwheel origin"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Origin), 0, true, true, -1},
    {TextMark("Handwheel park"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Park), 0, true, true, -1},
    {TextMark("User macro 11"), HotkeyOp::UserMacro, 0, 0, false, false, 10},
    {TextMark("User macro 12"), HotkeyOp::UserMacro, 0, 0, false, false, 11},
    {TextMark("User macro 13"), HotkeyOp::UserMacro, 0, 0, false, false, 12},
    {TextMark("User macro 14"), HotkeyOp::UserMacro, 0, 0, false, false, 13},
    {TextMark("User macro 15"), HotkeyOp::UserMacro, 0, 0, false, false, 14},
    {TextMark("User macro 16"), HotkeyOp::UserMacro, 0, 0, false, false, 15},
    {TextMark("User macro 17"), HotkeyOp::UserMacro, 0, 0, false, false, 16},
    {TextMark("User macro 18"), HotkeyOp::UserMacro, 0, 0, false, false, 17},
    {TextMark("User macro 19"), HotkeyOp::UserMacro, 0, 0, false, false, 18},
    {TextMark("User macro 20"), HotkeyOp::UserMacro, 0, 0, false, false, 19},
    {TextMark("Handwheel measure"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Measure), 0, true, true, -1},
    {TextMark("Handwheel home"), HotkeyOp::Handset, static_cast<int>(HandsetKey::Home), 0, true, true, -1},
    {TextMark("Offset G53"), HotkeyOp::CoordSystem, 0, 0, false, false, -1},
    {TextMark("Offset G54"), HotkeyOp::CoordSystem, 1, 0, false, false, -1},
    {TextMark("Offset G55"), HotkeyOp::CoordSystem, 2, 0, false, false, -1},
    {TextMark("Offset G56"), HotkeyOp::CoordSystem, 3, 0, false, false, -1},
    {TextMark("Offset G57"), HotkeyOp::CoordSystem, 4, 0, false, false, -1},
    {TextMark("Offset G58"), HotkeyOp::CoordSystem, 5, 0, false, false, -1},
    {TextMark("Offset G59"), HotkeyOp::CoordSystem, 6, 0, false, false, -1},
}};

// The speed a jog entry asks for. Current has no index of its own: the host gets -1 in its place.
enum class JogSpeed { Current, Slow, Fast };

// Picks one of four settings: the speed chooses slow or fast, and the flag chooses the rotary or
// linear pair. With slowLin 1, fastLin 3, slowRot 2 and fastRot 4, a fast linear jog gives 3 and a
// slow rotary one gives 2.
int SpeedIndex(const HotkeyJogSettings& s, JogSpeed speed, bool rotary)
{
    switch (speed) {
    case JogSpeed::Slow:
        return rotary ? s.slowRot : s.slowLin;
    case JogSpeed::Fast:
        return rotary ? s.fastRot : s.fastLin;
    // Leaves the switch instead of returning, so the -1 below also covers a value outside the
    // enumeration. Without a default label, compilers can warn when a new enumerator is not
    // handled.
    case JogSpeed::Current:
        break;
    }
    return -1;
}

// Starts the jog of one slot at the press and stops it at any other phase. The entry's arg is the
// slot, 0 to 5, and the sign of arg2 is the direction. Jog 4- slow holds 3 and -1, so with
// s.channel[3] equal to 4 its press calls Hotkey_JogStart(4, false, s.slowRot, -1, false).
void JogAxis(const HotkeyCatalogEntry& e, KeyPhase phase, const HotkeyCatalog::Context& c, JogSpeed speed)
{
    // Read at each key event and not kept, so a changed mapping or speed applies from the next key
    // on.
    const HotkeyJogSettings s = c.settings->Read();
    // The range check protects the array access; an argument outside 0 to 5 is treated like an
    // empty slot.
    const int channel = e.arg >= 0 && e.arg < 6 ? s.channel[e.arg] : -1;
    // An empty hand-wheel slot has no axis to jog: neither start nor stop.
    if (channel < 0)
        return;
    // Slots 3 to 5 take the rotary speeds. The slot decides this, not the channel it is mapped to.
    // The last two arguments are where JogDiag passes its second axis; -1 means there is none.
    if (phase == KeyPhase::Pressed)
        c.host->Hotkey_JogStart(channel, e.arg2 > 0, SpeedIndex(s, speed, e.arg >= 3), -1, false);
    else
        c.host->Hotkey_JogStop();
}

// Jogs channels 0 and 1 together, without looking at the hand-wheel slots. Here arg and arg2 are
// both directions, not an axis and a direction: Jog X-Y+ fast holds -1 and 1, so its press calls
// Hotkey_JogStart(0, false, s.fastLin, 1, true).
void JogDiag(const HotkeyCatalogEntry& e, KeyPhase phase, const HotkeyCatalog::Context& c, JogSpeed speed)
{
    if (phase == KeyPhase::Pressed) {
        // Current needs no settings, so they are read only for the slow and fast entries. Both
        // channels share one index, taken from the linear pair.
        const int index = speed == JogSpeed::Current ? -1 : SpeedIndex(c.settings->Read(), speed, false);
        c.host->Hotkey_JogStart(0, e.arg > 0, index, 1, e.arg2 > 0);
    } else {
        // The stop names no axis, so this one call ends the movement of both.
        c.host->Hotkey_JogStop();
    }
}

// Passes a hand-set key to the hand-set logic. Two cases come before the general path: no logic
// present, and the enable key, which needs both phases.
void Handset(HandsetKey key, KeyPhase phase, const HotkeyCatalog::Context& c)
{
    HandWheelKeys* w = c.handWheel;
    // The Context may come without hand-set logic. The door key then still works through the host,
    // and the other hand-set keys do nothing.
    if (w == nullptr) {
        if (key == HandsetKey::Door && phase == KeyPhase::Pressed)
            c.host->UnlockDoor();
        return;
    }
    // Has to stand before the press check below, which would swallow the release and leave the
    // logic believing that the key is still held.
    if (key == HandsetKey::Enable) {
        w->OnEnableKey(phase == KeyPhase::Pressed);
        return;
    }
    // From here on the keys act once per press; their release is dropped.
    if (phase != KeyPhase::Pressed)
        return;
    switch (key) {
    case HandsetKey::Door:
        w->OnDoorKey();
        break;
    case HandsetKey::Coolant:
        w->OnCoolantKey();
        break;
    case HandsetKey::Axis:
        w->OnAxisKey();
        break;
    case HandsetKey::Zero:
        w->OnZeroKey();
        break;
    case HandsetKey::Speed:
        w->OnSpeedKey();
        break;
    case HandsetKey::Start:
        w->OnStartKey();
        break;
    case HandsetKey::Feed:
        w->OnFeedKey();
        break;
    case HandsetKey::Spindle:
        w->OnSpindleKey();
        break;
    case HandsetKey::Panic:
        w->OnPanicKey();
        break;
    case HandsetKey::Origin:
        w->OnOriginKey();
        break;
    case HandsetKey::Park:
        w->OnParkKey();
        break;
    case HandsetKey::Measure:
        w->OnMeasureKey();
        break;
    case HandsetKey::Home:
        w->OnHomeKey();
        break;
    // Already handled above and never reached with this value; the label keeps the switch complete
    // without a default.
    case HandsetKey::Enable:
        break;
    }
}

} // namespace

// The span refers to a constant with static storage, so pointers to its entries stay valid while
// the program runs. The array's size is fixed by kCount: a surplus row does not compile, but a
// missing one leaves an empty entry at the end, so the count has to follow the table.
std::span<const HotkeyCatalogEntry> HotkeyCatalog::Entries()
{
    return kEntries;
}

// Tells whether the release of a key bound to this entry has an effect in Run. An operation that
// acts on the release there has to be listed here too, or a caller relying on this answer could
// leave out the call that stops a movement.
bool HotkeyCatalog::HasReleaseAction(const HotkeyCatalogEntry& entry)
{
    switch (entry.op) {
    case HotkeyOp::JogAxis:
    case HotkeyOp::JogAxisSlow:
    case HotkeyOp::JogAxisFast:
    case HotkeyOp::JogDiag:
    case HotkeyOp::JogDiagSlow:
    case HotkeyOp::JogDiagFast:
    // Its release calls the host with -1, which stops the move.
    case HotkeyOp::MoveToZero:
        return true;
    case HotkeyOp::Handset:
        // Of the hand-set keys only Enable passes its release on, so the answer depends on the
        // argument and not on the operation alone.
        return entry.arg == static_cast<int>(HandsetKey::Enable);
    default:
        return false;
    }
}

// Carries out one entry for one key event. The host must not be null, nor may the settings be for
// single-axis jogs, slow or fast diagonals and Jog rapid, since they are used unchecked; only the
// hand-set logic may be missing.
void HotkeyCatalog::Run(const HotkeyCatalogEntry& e, KeyPhase phase, const Context& c)
{
    // This first switch holds the operations that receive every phase. The three speeds of a jog
    // differ only in the value passed on, so they share one function.
    switch (e.op) {
    case HotkeyOp::JogAxis:
        return JogAxis(e, phase, c, JogSpeed::Current);
    case HotkeyOp::JogAxisSlow:
        return JogAxis(e, phase, c, JogSpeed::Slow);
    case HotkeyOp::JogAxisFast:
        return JogAxis(e, phase, c, JogSpeed::Fast);
    case HotkeyOp::JogDiag:
        return JogDiag(e, phase, c, JogSpeed::Current);
    case HotkeyOp::JogDiagSlow:
        return JogDiag(e, phase, c, JogSpeed::Slow);
    case HotkeyOp::JogDiagFast:
        return JogDiag(e, phase, c, JogSpeed::Fast);
    case HotkeyOp::MoveToZero:
        // Moves only while held: the release stops a move that still runs.
        c.host->MoveToZero(phase == KeyPhase::Pressed ? e.arg : -1);
        return;
    case HotkeyOp::Handset:
        // The table stores the key as a plain number in arg, so it is turned back into the
        // enumeration here.
        return Handset(static_cast<HandsetKey>(e.arg), phase, c);
    default:
        break;
    }
    // Without this check the actions below would run twice for a key whose release is also
    // reported, and a toggle would undo itself.
    if (phase != KeyPhase::Pressed)
        return;
    HotkeyHost& h = *c.host;
    switch (e.op) {
    case HotkeyOp::FeedHold:
        h.FeedHoldOrAbort();
        break;
    case HotkeyOp::FeedResume:
        h.FeedResume();
        break;
    case HotkeyOp::ToggleM:
        // The argument is the M number itself: Toggle M8 passes 8.
        h.ToggleMFunction(e.arg);
        break;
    case HotkeyOp::PressStart:
        h.PressStartButton();
        break;
    case HotkeyOp::Rewind:
        h.HotkeyRewind();
        break;
    case HotkeyOp::IncFeed:
        h.IncreaseFeedOverride();
        break;
    case HotkeyOp::DecFeed:
        h.DecreaseFeedOverride();
        break;
    case HotkeyOp::OpenMdi:
        h.OpenMdiFromHotkey();
        break;
    case HotkeyOp::ResetAxis:
        // Axes count from 0, so Reset 4 passes 3; Reset all passes -1.
        h.ResetAxis(e.arg);
        break;
    case HotkeyOp::IncJogSpeed:
        h.IncreaseJogSpeed();
        break;
    case HotkeyOp::DecJogSpeed:
        h.DecreaseJogSpeed();
        break;
    case HotkeyOp::Home:
        // The table has a single homing entry, and its -1 stands for all axes.
        h.Homing(e.arg);
        break;
    case HotkeyOp::JogRapid:
        // The key does nothing unless the setting allows rapid jogging. Index 0 is used by this
        // action alone; the Set jogspeed entries pass 1 to 4.
        if (c.settings->Read().rapid)
            h.SetJogSpeedIndex(0);
        break;
    case HotkeyOp::SetJogSpeed:
        h.SetJogSpeedIndex(e.arg);
        break;
    case HotkeyOp::SelectJogStep:
        // One operation serves three uses: 0 selects continuous jogging, 1 to 4 a fixed step, and
        // -1 moves on to another step.
        h.SelectJogStep(e.arg);
        break;
    case HotkeyOp::SelectJogSpeed:
        // Only Cycle jogspeed uses this operation, with -1; the fixed speeds go through
        // SetJogSpeedIndex.
        h.SelectJogSpeed(e.arg);
        break;
    case HotkeyOp::MoveToZeroPos:
        h.MoveToZeroPos();
        break;
    case HotkeyOp::Park:
        h.OnParkPosButton();
        break;
    case HotkeyOp::StartProgram:
        h.OnStartButton();
        break;
    case HotkeyOp::StopProgram:
        h.OnStopButton();
        break;
    case HotkeyOp::UserMacro:
        // Macros count from 0 in the table and from 1 at the host: User macro 11 has index 10 and
        // invokes 11. The index comes from param, since arg is 0 in all macro entries.
        h.InvokeUserMacro(e.param + 1);
        break;
    case HotkeyOp::ThcToggle:
        h.ToggleThc();
        break;
    case HotkeyOp::ThcSet:
        // Two entries share this operation, 0 for off and 1 for on, so unlike the toggle the
        // result does not depend on the present state.
        h.SetThcEnabled(e.arg != 0);
        break;
    case HotkeyOp::ThcInc:
        h.IncreaseThcOverride();
        break;
    case HotkeyOp::ThcDec:
        h.DecreaseThcOverride();
        break;
    case HotkeyOp::MoveToCamera:
        // The argument gives the direction: 1 moves to the crosshair and 0 moves back.
        h.MoveToCamera(e.arg);
        break;
    case HotkeyOp::OffsetToCamera:
        h.SetOffsetToCamera();
        break;
    case HotkeyOp::IncSpindle:
        h.IncreaseSpindleOverride();
        break;
    case HotkeyOp::DecSpindle:
        h.DecreaseSpindleOverride();
        break;
    case HotkeyOp::CoordSystem:
        // The index is the G number less 53: G53 passes 0, G54 passes 1 and G59 passes 6.
        h.SelectCoordSystem(e.arg);
        break;
    // The operations of the first switch have already returned, so only one that neither switch
    // knows ends here, without effect. A new operation therefore needs its own case, or its key
    // silently does nothing.
    default:
        break;
    }
}
