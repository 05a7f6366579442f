/*
 * Links a USB hand-wheel or remote control with the main window. A background job searches the
 * candidate devices, and the GUI thread then takes the result and owns the device. Events travel
 * from the device through a queue to the event handler, which acts through the host methods at the
 * end. In the other direction the device asks for positions, modes, steps and rights through
 * callbacks, which may run on its reader threads and so use published copies, atomics or locked
 * data. Closing waits for the search before it lets the device go.
 */
#include "mainwindow/gui/FrameRemoteControl.h"

#include "coordinates/Transformation.h"
#include "coordinates/WorkOffsetTarget.h"
#include "foundation/BackgroundJob.h"
#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "handwheel/HandWheelServices.h"
#include "handwheel/RemoteDisplayState.h"
#include "handwheel/WheelJogRights.h"
#include "hotkeys/Hotkeys.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/WorkOffsets.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "widgets/gui/DontAnoyMsgBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {
constexpr int kNoWheelMessageId = 6;
} // namespace

// The job takes its queue from m_parts, which works because m_parts is declared first in the
// class. The rights object exists before the body runs, so the current user's rights are published
// before a search can start.
FrameRemoteControl::FrameRemoteControl(Parts parts)
    : m_parts(std::move(parts)), m_sink([this](const RCEvent& event) { OnEvent(event); }), m_events(*this),
      m_job(std::make_unique<BackgroundJob>(m_parts.queue)), m_jogRights(std::make_shared<WheelJogRights>())
{
    ApplyRights();
}

void FrameRemoteControl::ApplyRights()
{
    // One bit per axis, bit 0 for axis 0. A user who may jog axes 0 and 2 gets 1 + 4 = 5.
    uint32_t axes = 0;
    for (int axis = 0; axis < AxisVector::Size; ++axis)
        if (m_parts.rights.Holds(ActionRights::JogAxis(axis)))
            axes |= 1u << axis;
    m_jogRights->Publish(axes);
}

// The device and an untaken result are released by hand, because the services made for them reach
// m_stepLock, m_jogSteps and m_jogRapid. Those are declared later and would otherwise be destroyed
// first.
FrameRemoteControl::~FrameRemoteControl()
{
    // The job goes before what its callbacks use: the worker writes m_found and the completion
    // calls TakeResult.
    m_job.reset();
    // The device stops a running wheel jog itself while it goes (GUI thread).
    m_device.reset();
    std::lock_guard<std::mutex> lock(m_resultLock);
    m_found.device.reset();
}

void FrameRemoteControl::Detect(HidSystem& hid, Clock& clock)
{
    if (m_started)
        return;
    m_started = true;
    // Published before the search, so that a device asking early does not get the zeros the table
    // starts with.
    PublishJogSteps();
    // The candidates and their services are built on the calling thread; the worker just runs the
    // search on them.
    auto candidates = RemoteDeviceDetection::UsbDevices(&m_sink, Services(hid, clock));
    m_job->Start(
        [this, candidates = std::move(candidates)] {
            // The search runs without the lock, which is held for the move alone, so the GUI
            // thread does not wait on it for the length of a search.
            RemoteDeviceDetection::Result found = RemoteDeviceDetection::Detect(candidates);
            std::lock_guard<std::mutex> lock(m_resultLock);
            m_found = std::move(found);
        },
        [this](const std::shared_future<void>&) { TakeResult(); });
}

bool FrameRemoteControl::IsDetecting() const
{
    return m_job->IsRunning();
}

void FrameRemoteControl::TakeResult()
{
    // The completion can arrive after Close has waited for the worker. It must then neither show
    // messages nor take a device.
    if (m_closed)
        return;
    RemoteDeviceDetection::Result found;
    {
        // Moved out under the lock, so that the message boxes below run without holding it.
        std::lock_guard<std::mutex> lock(m_resultLock);
        found = std::move(m_found);
    }
    // Without a device m_device stays null for the rest of the run, since Detect searches once.
    // The other methods test for that.
    if (!found.device) {
        ShowDontAnoyMsgBox(_("The USB hand-wheel is not connected or powered off."), _("Important information"),
                           kNoWheelMessageId, wxOK | wxCENTRE, m_parts.window);
        wxMessageBox(_("A USB hand-wheel or remote control is not connected or powered off."), _("Warning"), wxOK,
                     m_parts.window);
        return;
    }
    m_name = found.name;
    m_device = std::move(found.device);
    // The machine reads the wheel's counts only when it knows they come over USB.
    if (found.handWheel)
        m_parts.machine.SetHandwheelKind(BackEnd::UsbHandwheel);
    m_parts.print(
        wxString::Format(_("%s connected via USB"), wxGetTranslation(wxString::FromUTF8(m_name))).utf8_string());
    LogMessage(18, "*RemoteControl IsOk == true");
    // A dialog may be open when the result arrives, so listening starts in the state the inputs
    // have now. SetListening changes it later.
    m_device->SetListenerEnabled(!m_parts.inputsSuspended(), &m_sink);
}

void FrameRemoteControl::SetListening(bool on)
{
    if (m_device)
        m_device->SetListenerEnabled(on, &m_sink);
}

HandWheelServices FrameRemoteControl::Services(HidSystem& hid, Clock& clock)
{
    const BackEndHandle& backEnd = m_parts.machine.Handle();
    // The back-end is leased anew on each call, through a handle held by reference: the machine
    // object must outlive the device. An axis outside the parameter table gets velocity 0.
    HandWheelServices services{hid, clock, [&backEnd] { return backEnd.Acquire(); },
                               [](int axis) {
                                   const auto params = TheAxisParameters();
                                   return axis >= 0 && axis < AxisParameters::NumChannels
                                              ? params->Axis[axis].MaxVelocity
                                              : 0.0;
                               }};
    // The displays show what the main window shows: work coordinates of the
    // active offset, the homing of the machine state and the display unit.
    // They run on the devices' reader threads while the machine thread may
    // change the active node, so they convert through its published copy.
    services.displayPosition = [this](AxisVector& position) {
        if (const auto machine = m_parts.machine.Handle().Acquire())
            position = machine->GetActualPosition();
        const MachineState& state = m_parts.machine.State();
        // With offset number 0 the position stays in machine coordinates and the answer is false;
        // otherwise it is converted and the answer is true.
        if (state.GetCurrTransNum() == 0)
            return false;
        position = state.GetPublishedTrans().MachineToWork(position);
        return true;
    };
    services.machineToWork = [this](const AxisVector& machine) {
        return m_parts.machine.State().GetPublishedTrans().MachineToWork(machine);
    };
    services.allHomed = [this] { return m_parts.machine.State().GetModeBit(MsbAllHomed); };
    services.displayInch = [] { return TheGeneralSettings()->DisplayInch; };
    // The remote control's display and LEDs follow the attached machine.
    services.remoteDisplayState = [this] {
        RemoteDisplayState shown;
        const MachineState& state = m_parts.machine.State();
        const auto mapping = TheAxisMapping();
        // The mapping counts axis names from 1, the display array from 0.
        for (int n = 0; n < 6; ++n)
            shown.axisNameUsed[n] = mapping->IsNameUsed(n + 1);
        if (const auto machine = m_parts.machine.Handle().Acquire())
            shown.workPosition = state.GetPublishedTrans().MachineToWork(machine->GetActualPosition());
        shown.inch = TheGeneralSettings()->DisplayInch;
        shown.tool = state.GetCurrTool();
        shown.workOffset = state.GetCurrTransNum();
        shown.modeBits = state.GetModeBits();
        // Either of the two lowest mode bits means spindle on, either of the next two coolant on.
        // Mode bits 0x9 light both.
        shown.spindleOn = (shown.modeBits & 0x3u) != 0;
        shown.coolantOn = (shown.modeBits & 0xCu) != 0;
        return shown;
    };
    services.jogRapid = [this] { return m_jogRapid.load(); };
    // Reads the table that PublishJogSteps fills. An axis outside 0 to 5 or a level outside 0 to 1
    // gives a step of 0.
    services.jogStep = [this](int axis, int level) {
        std::lock_guard<std::mutex> lock(m_stepLock);
        return axis >= 0 && axis < 6 && level >= 0 && level < 2 ? m_jogSteps[axis][level] : 0.0;
    };
    // The half key comes on the reader thread; the offset changes on the GUI thread.
    services.halveAxis = [this](int axis) {
        // The inputs are tested when the queued call runs, not when the key is pressed, so a
        // dialog opened in between drops the key.
        m_sink.CallAfter([this, axis] {
            if (!m_parts.inputsSuspended())
                HalveAxis(axis);
        });
    };
    services.axisMapping = TheAxisMapping();
    // Shared with the device: what ApplyRights publishes later reaches it through this same
    // object.
    services.jogRights = m_jogRights;
    return services;
}

void FrameRemoteControl::PublishJogSteps()
{
    const auto mapping = TheAxisMapping();
    // Filled locally and copied in one go, so the reader thread cannot meet a half-filled table
    // and the lock is held briefly.
    std::array<std::array<double, 2>, 6> steps{};
    for (int axis = 0; axis < 6; ++axis)
        for (int level = 0; level < 2; ++level) {
            double speed = 0.0;
            m_parts.jogSettings.GetHandwheelJogSettings(steps[axis][level], speed, axis, level, *mapping);
        }
    {
        std::lock_guard<std::mutex> lock(m_stepLock);
        m_jogSteps = steps;
    }
    m_jogRapid = m_parts.jogSettings.IsRapid();
}

void FrameRemoteControl::HalveAxis(int axis)
{
    WorkOffsetTarget& target = m_parts.offsets;
    if (axis < 0 || axis >= AxisVector::Size || target.IsProgramRunning())
        return;
    // The machine stays where it is and the offset moves instead. Without rotation or scaling,
    // machine X 100 with offset 60 reads 40; halved it must read 20, so the offset becomes 80.
    const AxisVector machine = target.MachinePosition();
    AxisVector work = target.CurrentTransformation().MachineToWork(machine);
    work[axis] *= 0.5;
    target.ChangeOffsetTo(WorkOffsets::OffsetFor(target.CurrentTransformation(), machine, work));
}

void FrameRemoteControl::Tick()
{
    if (!m_started)
        return;
    // Refreshed even while no device is there, so the steps are current when the search finds one.
    PublishJogSteps();
    if (m_device)
        m_device->UpdateDisplay();
}

void FrameRemoteControl::Close()
{
    // Set before the wait, so that a completion delivered from now on leaves the result alone.
    m_closed = true;
    m_job->Wait();
    {
        std::lock_guard<std::mutex> lock(m_resultLock);
        m_found.device.reset(); // found while closing: never used
    }
    if (!m_device)
        return;
    // Remembered here, because the device is gone when the hand-wheel mode is left below.
    const bool wheelActive = m_device->IsWheelActive();
    if (wheelActive)
        wxMessageBox(_("Please turn the rotary switch of the hand-wheel to the OFF\nposition to avoid unwanted "
                       "movements after the next start."),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    m_device->ResetDisplay();
    // The device ends its wheel jog as it goes; the window leaves the
    // hand-wheel mode with it, as when the jog ends at the device.
    m_device.reset();
    if (wheelActive)
        m_parts.handwheelMode(false);
}

void FrameRemoteControl::OnEvent(const RCEvent& event)
{
    // Events queued before the inputs were suspended can still arrive; they are dropped here.
    if (m_parts.inputsSuspended())
        return;
    m_events.Handle(event, m_device.get());
}

bool FrameRemoteControl::IsBackEndBusy() const
{
    // No attached back-end counts as not busy.
    const auto machine = m_parts.machine.Handle().Acquire();
    return machine && machine->IsBusy();
}

void FrameRemoteControl::StartHandwheelJog(bool on, int axis, double step, double speed)
{
    if (const auto machine = m_parts.machine.Handle().Acquire())
        machine->StartHandwheelJog(on, axis, step, speed, true);
}

bool FrameRemoteControl::GetHandwheelJogSettings(double& step, double& speed, int channel, int level)
{
    return m_parts.jogSettings.GetHandwheelJogSettings(step, speed, channel, level, *TheAxisMapping());
}

bool FrameRemoteControl::IsChannelUsed(int channel) const
{
    return TheAxisMapping()->IsChannelUsed(channel);
}

void FrameRemoteControl::SetJogSpeed(double speed)
{
    m_parts.jogSettings.SetJogSpeed(speed);
}

void FrameRemoteControl::SetJogStep(double step)
{
    m_parts.jogSettings.SetJogStep(step);
}

void FrameRemoteControl::DispatchRemoteKey(int key, bool pressed)
{
    m_parts.hotkeys.DispatchRemoteKey(key, pressed);
}

void FrameRemoteControl::SetFeedOverride(double percent)
{
    m_parts.overrides.SetFeedOverride(percent);
}

void FrameRemoteControl::SetSpindleOverride(double percent)
{
    m_parts.overrides.SetSpindleOverride(percent);
}
