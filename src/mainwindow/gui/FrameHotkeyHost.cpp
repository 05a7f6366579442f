/*
 * Carries out hot-key actions by passing each one to the window part responsible for it: jog
 * control, jog settings, overrides, direct moves, the session or the machine functions. Actions
 * that belong to the window itself run through callbacks in m_parts. Little is decided here: some
 * actions are ignored while a program runs, and StepOverride reports changed overrides.
 */
#include "mainwindow/gui/FrameHotkeyHost.h"

#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "interpreter/MacroTable.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/JogControl.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/OperatorCommands.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/FrameMachineFunctions.h"
#include "motion/BackEnd.h"

#include <wx/intl.h>
#include <wx/string.h>

void FrameHotkeyHost::Hotkey_JogStart(int channel, bool positive, int speedIndex, int channel2, bool positive2)
{
    m_parts.jog.Start(channel, positive, speedIndex, channel2, positive2);
}

void FrameHotkeyHost::Hotkey_JogStop()
{
    // No channel is named, so one release also ends a jog started with two channels.
    m_parts.jog.Release();
}

void FrameHotkeyHost::FeedHoldOrAbort()
{
    m_parts.overrides.FeedHoldOrAbort();
}

void FrameHotkeyHost::FeedResume()
{
    m_parts.overrides.FeedResume();
}

void FrameHotkeyHost::ToggleMFunction(int m)
{
    m_parts.functions.Functions().ToggleMFunction(m);
}

void FrameHotkeyHost::PressStartButton()
{
    // Passed on even while a program runs, unlike OnStartButton, which ignores the press then.
    m_parts.pressStart();
}

void FrameHotkeyHost::HotkeyRewind()
{
    // A running program must not be rewound under way, so the key has no effect until it has
    // ended.
    if (!m_parts.execState.IsRunning())
        m_parts.pressRewind();
}

void FrameHotkeyHost::IncreaseFeedOverride()
{
    // wxTRANSLATE only marks the word for the message catalogue and returns it unchanged;
    // StepOverride needs the untranslated form for the log and translates it for the operator.
    StepOverride(wxTRANSLATE("Feed"), &FrameOverrides::GetFeedOverride, &FrameOverrides::IncreaseFeedOverride);
}

void FrameHotkeyHost::DecreaseFeedOverride()
{
    StepOverride(wxTRANSLATE("Feed"), &FrameOverrides::GetFeedOverride, &FrameOverrides::DecreaseFeedOverride);
}

// A key changes the override without a look at its slider: the message list tells.
void FrameHotkeyHost::StepOverride(const char* name, OverrideValue value, OverrideStep step)
{
    FrameOverrides& overrides = m_parts.overrides;
    // The step functions return nothing, so the effect is found by comparing the value before and
    // after.
    const double before = (overrides.*value)();
    (overrides.*step)();
    const double after = (overrides.*value)();
    // A step without effect is not reported. From 100 to 110 the list gets "Feed override by key:
    // 110 %"; if the value stays at 110, nothing is written.
    if (after == before)
        return;
    // The log keeps the untranslated name, so its entries read the same in every language.
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: %s override by key: %g %%", name, after);
    // The format itself is translated first, then the name is put in; print takes a std::string,
    // hence the conversion to UTF-8.
    m_parts.print(wxString::Format(_("%s override by key: %g %%"), wxGetTranslation(name), after).utf8_string());
}

void FrameHotkeyHost::OpenMdiFromHotkey()
{
    m_parts.openMdi();
}

void FrameHotkeyHost::ResetAxis(int axis)
{
    // Leaves hand-wheel mode itself, once the zero may change.
    m_parts.resetAxis(axis);
}

void FrameHotkeyHost::IncreaseJogSpeed()
{
    m_parts.jogSettings.IncreaseJogSpeed();
}

void FrameHotkeyHost::DecreaseJogSpeed()
{
    m_parts.jogSettings.DecreaseJogSpeed();
}

void FrameHotkeyHost::Homing(int axis)
{
    m_parts.functions.Commands().Homing(axis);
}

void FrameHotkeyHost::SetJogSpeedIndex(int index)
{
    m_parts.jogSettings.SetJogSpeedIndex(index);
}

void FrameHotkeyHost::SelectJogSpeed(int index)
{
    m_parts.jogSettings.SelectJogSpeed(index);
}

void FrameHotkeyHost::SelectJogStep(int index)
{
    m_parts.jogSettings.SelectJogStep(index);
}

void FrameHotkeyHost::MoveToZero(int axis)
{
    // Moves the one given axis; MoveToZeroPos takes no axis and starts the complete zero move.
    m_parts.moves.MoveAxisToZero(axis);
}

void FrameHotkeyHost::MoveToZeroPos()
{
    m_parts.moves.ZeroPosition();
}

void FrameHotkeyHost::OnParkPosButton()
{
    m_parts.moves.ParkPosition();
}

void FrameHotkeyHost::OnStartButton()
{
    // The click goes to a toggle, so it is held back during a run instead of being passed on as a
    // second press.
    if (!m_parts.execState.IsRunning())
        m_parts.pressStart();
}

void FrameHotkeyHost::OnStopButton()
{
    // Whatever keeps the machine busy stops: a program, a typed command, a
    // move to park or zero, homing. The session stops only a busy machine.
    m_parts.session.Stop();
}

void FrameHotkeyHost::InvokeUserMacro(int number)
{
    m_parts.functions.Commands().InvokeUserMacro(number);
}

void FrameHotkeyHost::ToggleThc()
{
    // Goes to FrameMachineFunctions itself, while SetThcEnabled sets a definite state on the
    // object behind Functions().
    m_parts.functions.ToggleThc();
}

void FrameHotkeyHost::SetThcEnabled(bool on)
{
    m_parts.functions.Functions().SetThcEnabled(on);
}

void FrameHotkeyHost::IncreaseThcOverride()
{
    StepOverride(wxTRANSLATE("THC"), &FrameOverrides::GetThcOverride, &FrameOverrides::IncreaseThcOverride);
}

void FrameHotkeyHost::DecreaseThcOverride()
{
    StepOverride(wxTRANSLATE("THC"), &FrameOverrides::GetThcOverride, &FrameOverrides::DecreaseThcOverride);
}

void FrameHotkeyHost::MoveToCamera(int toCamera)
{
    // Any value other than 0 means towards the camera: 1 and -1 both give true.
    m_parts.moves.MoveToCamera(toCamera != 0);
}

void FrameHotkeyHost::SetOffsetToCamera()
{
    m_parts.offsetToCamera();
}

void FrameHotkeyHost::IncreaseSpindleOverride()
{
    StepOverride(wxTRANSLATE("Spindle"), &FrameOverrides::GetSpindleOverride, &FrameOverrides::IncreaseSpindleOverride);
}

void FrameHotkeyHost::DecreaseSpindleOverride()
{
    StepOverride(wxTRANSLATE("Spindle"), &FrameOverrides::GetSpindleOverride, &FrameOverrides::DecreaseSpindleOverride);
}

void FrameHotkeyHost::SelectCoordSystem(int index)
{
    m_parts.functions.Commands().SelectCoordSystem(index);
}

void FrameHotkeyHost::UnlockDoor()
{
    m_parts.functions.Functions().UnlockDoor();
}

void FrameHotkeyHost::EndHandwheelMode()
{
    m_parts.endHandwheelMode();
}

std::string FrameHotkeyHost::GetUserMacroTitle(int index) const
{
    // Folder and title are looked up at each call and nothing is stored here, so a changed macro
    // folder needs no refresh in this class.
    return MacroTable::UserMacroTitle(Utils::GetMacroFolder(), index);
}
