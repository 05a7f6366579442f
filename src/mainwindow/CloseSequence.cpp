/*
 * Runs the closing of the window as a small state machine. Request checks whether closing is
 * allowed and starts the shutdown macro, then repeated Ticks wait for the back end and finally
 * call FinishClose once.
 */
#include "mainwindow/CloseSequence.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "mainwindow/CloseHost.h"

CloseSequence::CloseSequence(CloseHost& host, Clock& clock) : m_host(host), m_clock(clock)
{}

bool CloseSequence::Request(Origin origin)
{
    LogMessage(19, origin == Origin::Signal ? "OnClose: termination signal" : "UserAction: OnClose");
    if (origin == Origin::Operator && m_host.PowerOffOnly() && m_state != State::PowerOff)
        return false;
    if (m_state == State::Closing || m_state == State::Closed)
        return false;
    m_host.EndHandwheelMode();
    if (m_host.RefuseWhileBusy())
        return false;
    const bool macroRan = m_state == State::PowerOff;
    m_state = State::Closing;
    // A signal under the power-off option runs the macro the button would have run.
    if (!macroRan)
        m_host.StartShutdownMacro();
    // Taken after the macro start, so time spent starting it does not count as waiting.
    m_begun = m_clock.NowMicros();
    m_seenBusy = false;
    m_wait.Begin(m_begun);
    return true;
}

void CloseSequence::Tick()
{
    if (m_state != State::Closing)
        return;
    const int64_t now = m_clock.NowMicros();
    const bool busy = m_host.IsBackEndBusy();
    m_seenBusy = m_seenBusy || busy;
    // A macro just started may not show as busy yet. Until it has been seen busy or StartMicros
    // have passed, an idle back end does not count as finished.
    if (!busy && !m_seenBusy && now - m_begun < StartMicros)
        return;
    switch (m_wait.Tick(now, busy)) {
    case CloseWait::Action::Wait:
        if (now - m_lastLog >= 500000) {
            m_lastLog = now;
            LogMessage(19, "OnClose() waiting");
        }
        return;
    case CloseWait::Action::AskStop:
        // The operator may take long to answer, so the clock is read again afterwards instead of
        // using the older now.
        if (m_host.AskStopAndClose()) {
            m_host.StopBackEnd();
            m_wait.StopChosen(m_clock.NowMicros());
        } else {
            m_wait.KeepWaiting(m_clock.NowMicros());
        }
        return;
    case CloseWait::Action::Proceed:
    case CloseWait::Action::ForceProceed:
        break;
    }
    LogMessage(19, "OnClose() after Wait");
    m_state = State::Closed;
    m_host.FinishClose();
}
