/*
 * Turns jog keys and pad buttons into requests to the active back-end, guarded by the activity
 * shared with the rest of the window. The press methods note a mouse jog and call Start, which
 * takes the activity from idle to jog once its checks pass. Release then either lets a single step
 * finish or calls Stop, which breaks the motion.
 */
#include "mainwindow/JogControl.h"

#include "foundation/LogMessage.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/JogHost.h"
#include "mainwindow/JogSettings.h"
#include "motion/BackEnd.h"
#include "motion/JogRequest.h"

JogControl::JogControl(JogHost& host, const JogSettings& settings, FrameActivity& activity)
    : m_host(host), m_settings(settings), m_activity(activity)
{}

void JogControl::Start(int axis, bool positive, int speedIndex, int axis2, bool positive2)
{
    LogMessage(LogUserActions | LogMessageLevel, "Hotkey_JogStart a=%d", static_cast<int>(m_activity));
    if (m_activity != FrameActivity::Idle)
        return;
    const ActionRights& rights = m_host.Rights();
    // A negative axis2 means a one-axis jog, so no second right is needed.
    if (!rights.Permits(ActionRights::JogAxis(axis)) || (axis2 >= 0 && !rights.Permits(ActionRights::JogAxis(axis2))))
        return;
    if (!m_host.CheckReady())
        return;
    const double speed = speedIndex < 0 ? m_settings.JogSpeed() : m_settings.GetJogSpeedOfIndex(speedIndex);
    // Only a speed above 0 and up to SlowJogLimit skips the homing question; the negated test
    // makes zero, negative and NaN speeds ask as well.
    if (!(speed > 0 && speed <= SlowJogLimit) && !m_host.CheckHoming())
        return;
    m_host.ResetHandSet();
    m_host.RestartTimer();
    JogRequest request;
    request.axis = axis;
    request.positive = positive;
    request.axis2 = axis2;
    request.positive2 = positive2;
    request.step = m_settings.JogStep();
    request.feed = speed;
    request.snap = m_host.RoundPosition();
    if (BackEnd* backEnd = m_host.ActiveBackEnd()) {
        if (axis2 < 0)
            backEnd->Jog(request);
        else
            backEnd->JogTwoAxes(request);
    }
    m_activity = FrameActivity::Jog;
    // Kept from the request, so a step setting changed during the jog does not alter how Release
    // ends it.
    m_stepJog = request.step > 0.0;
    m_host.MarkMoved();
}

void JogControl::Stop()
{
    LogMessage(LogUserActions | LogMessageLevel, "Hotkey_JogStop a=%d", static_cast<int>(m_activity));
    if (m_activity != FrameActivity::Jog)
        return;
    if (BackEnd* backEnd = m_host.ActiveBackEnd())
        backEnd->Break();
    m_activity = FrameActivity::Idle;
}

JogControl::XyJog JogControl::XyDirection(int direction, int orientXY)
{
    // A quarter turn shifts the direction by two of eight; adding 8 keeps the index from going
    // negative. Direction 1 at orientation 1 gives -1, hence entry 7: axis 0 plus, axis 1 minus.
    const int n = (((direction - 2 * orientXY) % 8) + 8) % 8;
    static const XyJog table[8] = {
        {0, true, -1, true},  {0, true, 1, true},   {1, true, -1, true},  {0, false, 1, true},
        {0, false, -1, true}, {0, false, 1, false}, {1, false, -1, true}, {0, true, 1, false},
    };
    return table[n];
}

void JogControl::PressXyButton(int direction, int orientXY)
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: JogMouseClick");
    const XyJog jog = XyDirection(direction, orientXY);
    m_mouseJogActive = true;
    Start(jog.axis, jog.positive, -1, jog.axis2, jog.positive2);
}

void JogControl::PressAxisButton(int channel, bool positive)
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: JogMouseClick");
    m_mouseJogActive = true;
    Start(channel, positive, -1);
}

void JogControl::ReleaseButton()
{
    if (!m_mouseJogActive)
        return;
    m_mouseJogActive = false;
    Release();
}

void JogControl::Release()
{
    // A click or a key tap is one whole step however short it is: the step ends by itself.
    if (m_stepJog && m_activity == FrameActivity::Jog) {
        LogMessage(LogUserActions | LogMessageLevel, "JogStep runs to its end");
        // Idle without a Break, which would cut the step short.
        m_activity = FrameActivity::Idle;
        return;
    }
    Stop();
}
