/*
 * Creates the HandWheel for the hot-key table and then stands between it and the window. Calls
 * from the window, such as Update, Reset or Close, go to the wheel through m_wheel; calls from the
 * wheel come in through HandWheelHost and go to the hot-key host in m_keys or to m_parts. Both
 * pointers are borrowed and stay null until Create has run, so calls made before that do nothing.
 */
#include "mainwindow/gui/FrameHandWheelFactory.h"

#include "coordinates/Transformation.h"
#include "coordinates/WorkOffsetTarget.h"
#include "driver/DravelModule.h"
#include "foundation/LogMessage.h"
#include "handwheel/HandWheel.h"
#include "hotkeys/HotkeyHost.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/MachineValueText.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

std::unique_ptr<HandWheelKeys> FrameHandWheelFactory::Create(HotkeyHost* host, DravelModule& module)
{
    // Set before the wheel is built, so its key calls have a target from the start.
    m_keys = host;
    // HandWheelHost is a private base, so the conversion must be made here inside a member;
    // make_unique itself has no access to it.
    auto wheel = std::make_unique<HandWheel>(static_cast<HandWheelHost&>(*this), m_parts.machine, module.GetVariant(),
                                             CurrentSettings());
    // Taken before ownership passes to the caller. A further Create makes m_wheel point to the
    // newest wheel.
    m_wheel = wheel.get();
    return wheel;
}

HandWheel::Settings FrameHandWheelFactory::CurrentSettings()
{
    // The result is a snapshot of the axis mapping, the axis parameters and the inch setting. The
    // wheel keeps working with it until Reconfigure passes a new one.
    const auto params = TheAxisParameters();
    return {HandWheelAxes::Build(*TheAxisMapping(), *params, TheGeneralSettings()->DisplayInch),
            params->WheelEnaAlways};
}

void FrameHandWheelFactory::Reconfigure()
{
    // Needs no action without a wheel: Create reads the settings afresh anyway.
    if (m_wheel)
        m_wheel->ApplySettings(CurrentSettings());
}

void FrameHandWheelFactory::Update()
{
    if (m_wheel)
        m_wheel->Update();
}

void FrameHandWheelFactory::Reset(bool keepOverrideMode)
{
    if (m_wheel)
        m_wheel->Reset(keepOverrideMode);
}

void FrameHandWheelFactory::EndJog()
{
    if (m_wheel)
        m_wheel->EndJog();
}

void FrameHandWheelFactory::Close()
{
    if (m_wheel)
        m_wheel->Close();
}

void FrameHandWheelFactory::ToggleFeedModeUnlessRunning()
{
    if (m_wheel)
        m_wheel->ToggleFeedModeUnlessRunning();
}

bool FrameHandWheelFactory::GetHandwheelJogSettings(double& step, double& speed, int channel, int level)
{
    // Step and speed are handed back through the references. The mapping is looked up at each
    // call, so this path does not depend on the snapshot in CurrentSettings.
    return m_parts.jogSettings.GetHandwheelJogSettings(step, speed, channel, level, *TheAxisMapping());
}

void FrameHandWheelFactory::OnStartButton()
{
    // The wheel's buttons take the same route as keys, through the hot-key host, so the checks
    // made there hold for both.
    if (m_keys)
        m_keys->OnStartButton();
}

void FrameHandWheelFactory::OnStopButton()
{
    if (m_keys)
        m_keys->OnStopButton();
}

void FrameHandWheelFactory::Homing(int axis)
{
    if (m_keys)
        m_keys->Homing(axis);
}

void FrameHandWheelFactory::OnParkPosButton()
{
    if (m_keys)
        m_keys->OnParkPosButton();
}

void FrameHandWheelFactory::MoveToZeroPos()
{
    if (m_keys)
        m_keys->MoveToZeroPos();
}

void FrameHandWheelFactory::InvokeUserMacro(int number)
{
    if (m_keys)
        m_keys->InvokeUserMacro(number);
}

void FrameHandWheelFactory::ToggleMFunction(int m)
{
    if (m_keys)
        m_keys->ToggleMFunction(m);
}

void FrameHandWheelFactory::UnlockDoor()
{
    if (m_keys)
        m_keys->UnlockDoor();
}

void FrameHandWheelFactory::ResetAxis(int channel)
{
    if (m_keys)
        m_keys->ResetAxis(channel);
}

void FrameHandWheelFactory::SelectJogSpeed(int index)
{
    if (m_keys)
        m_keys->SelectJogSpeed(index);
}

double FrameHandWheelFactory::GetFeedOverride() const
{
    return m_parts.overrides.GetFeedOverride();
}

void FrameHandWheelFactory::SetFeedOverride(double percent)
{
    m_parts.overrides.SetFeedOverride(percent);
}

double FrameHandWheelFactory::GetSpindleOverride() const
{
    return m_parts.overrides.GetSpindleOverride();
}

void FrameHandWheelFactory::SetSpindleOverride(double percent)
{
    m_parts.overrides.SetSpindleOverride(percent);
}

// Feed and speed as the window's read-outs show them, overrides included
// when the display setting asks for it.
double FrameHandWheelFactory::GetCurrentFeed() const
{
    // The back-end may be absent; the read-out then gets 0.
    BackEnd* machine = m_parts.machine();
    return machine ? MachineValueText::ShownFeed(machine->GetActualFeed(), m_parts.overrides.GetFeedOverride(),
                                                 TheGeneralSettings()->DisplayOvr)
                   : 0.0;
}

double FrameHandWheelFactory::GetCurrentSpindleSpeed() const
{
    BackEnd* machine = m_parts.machine();
    // Here the override comes from the back-end together with the speed, whereas GetCurrentFeed
    // takes its override from the window's FrameOverrides.
    return machine ? MachineValueText::ShownSpindleSpeed(machine->GetSpindleSpeed(), machine->GetSpindleOverride(),
                                                         TheGeneralSettings()->DisplayOvr)
                   : 0.0;
}

AxisVector FrameHandWheelFactory::GetWorkPosition() const
{
    WorkOffsetTarget& offsets = m_parts.offsets;
    // The machine position is converted with the transformation valid at this moment, so the
    // result follows a changed work offset without any update here.
    return offsets.CurrentTransformation().MachineToWork(offsets.MachinePosition());
}

void FrameHandWheelFactory::SetHandWheelSource(int source)
{
    // The real machine reads the hand-set's wheel by this kind. A USB
    // hand-wheel found at start keeps the wheel.
    LogMessage(18, "HandWheel source=%d", source);
    FrameMachine& machine = m_parts.attached;
    const int kind = machine.HandwheelKind();
    // Source 1 selects the network hand-set unless a USB wheel is present. Source 0 takes back
    // only that selection: kind NetworkHandset becomes NoHandwheel, while UsbHandwheel stays.
    // Other source values change nothing.
    if (source == 1 && kind != BackEnd::UsbHandwheel)
        machine.SetHandwheelKind(BackEnd::NetworkHandset);
    else if (source == 0 && kind == BackEnd::NetworkHandset)
        machine.SetHandwheelKind(BackEnd::NoHandwheel);
}
