/*
 * Spreads one data event over the host's calls, flag by flag. Jog, jog speed and jog step are
 * taken only while the back-end is idle; keys and overrides pass at any time, unless a nested jog
 * drops the event first. The jog is handled before the speed and step flags because it may replace
 * both values. The refused axis is kept from one event to the next.
 */
#include "mainwindow/RemoteControlEvents.h"

#include "foundation/LogMessage.h"
#include "handwheel/RCEvent.h"
#include "handwheel/USB_HandWheel.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/RemoteControlHost.h"

void RemoteControlEvents::Handle(const RCEvent& event, USB_HandWheel* device)
{
    if (event.id != RCEvent::Data)
        return;
    // Copies, since HandleJog may put the selector level's settings in their place before they
    // reach SetJogSpeed and SetJogStep.
    double step = event.jogStep;
    double speed = event.jogSpeed;
    if (!m_host.IsBackEndBusy()) {
        if ((event.flags & RCEvent::FlagJog) != 0 && !HandleJog(event, device, step, speed))
            return;
        if (event.flags & RCEvent::FlagJogSpeed)
            m_host.SetJogSpeed(speed);
        if (event.flags & RCEvent::FlagJogStep)
            m_host.SetJogStep(step);
    }
    if (event.flags & (RCEvent::FlagKey | RCEvent::FlagKeyAlt))
        m_host.DispatchRemoteKey(event.keyCode, event.keyDown);
    if (event.flags & RCEvent::FlagFeedOverride)
        m_host.SetFeedOverride(event.feedOverride);
    if (event.flags & RCEvent::FlagSpindleOverride)
        m_host.SetSpindleOverride(event.spindleOverride);
}

bool RemoteControlEvents::HandleJog(const RCEvent& event, USB_HandWheel* device, double& step, double& speed)
{
    if (m_inJogEvent)
        return false;
    // Clears the flag on every way out, so that an early return cannot leave all later jogs shut
    // out.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_inJogEvent);

    int axis = event.axis;
    // An axis the user may not jog counts as the selector's off position;
    // the refusal is told once per selection, not for every report.
    if (axis >= 0 && !m_host.Rights().Holds(ActionRights::JogAxis(axis))) {
        if (axis != m_refusedAxis)
            m_host.Rights().Permits(ActionRights::JogAxis(axis));
        m_refusedAxis = axis;
        axis = -1;
    } else {
        // A permitted axis or the off position forgets the refusal, so that selecting the refused
        // axis again tells it again.
        m_refusedAxis = -1;
    }
    m_host.HandwheelMode(axis >= 0);
    if (axis < 0) {
        m_host.StartHandwheelJog(false, 0, 0.0, 0.0);
        LogMessage(19, "SetHandwheelJog Off");
        return true;
    }
    // A hand-wheel without a selector position gives step and speed itself.
    const bool ownSettings =
        device != nullptr && device->GetType() == USB_HandWheel::HW_HANDWHEEL && event.stepMode < 0;
    // A level other than 0 or 1 leaves step and speed as the event gave them.
    if (!ownSettings) {
        m_host.GetHandwheelJogSettings(step, speed, axis, event.stepMode);
        if (device != nullptr)
            device->SetJogStep(step);
    }
    // An unused channel starts nothing, yet the event goes on to its other flags.
    if (m_host.IsChannelUsed(axis)) {
        m_host.StartHandwheelJog(true, axis, step, speed);
        LogMessage(19, "SetHandwheelJog On, Axis: %d, speed: %02f, step: %02f", axis, speed, step);
    }
    return true;
}
