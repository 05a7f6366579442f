#include "app/KeyFilter.h"

#include "foundation/LogMessage.h"

KeyFilter::Verdict KeyFilter::Filter(const Key& key)
{
    if (m_target == nullptr)
        return Verdict::PassOn;
    if (key.modalBoxOpen && key.code == KeyEscape) {
        // The box's Cancel always. While the machine works it is also the
        // Esc of the main window: a box must not hold back a stop, and the
        // hot keys a box pauses (no jog behind it) do not pause that one.
        const bool press = key.transition == HotkeyTarget::Transition::Down;
        // The toolkit's own box may show one press twice.
        const bool seen = key.time != 0 && key.time == m_boxEscTime;
        if (press && !seen && m_target->MachineWorking()) {
            m_boxEscTime = key.time;
            LogMessage(LogUserActions | LogVerbose, "key filter: Esc in a modal box while the machine works");
            // The box closes on the press: its release is not seen here, and
            // the next Esc must not pass for a repeat of this one.
            m_haveLast = false;
            m_target->Dispatch(key.transition, key.code, key.modifiers);
        }
        return Verdict::PassOn;
    }
    if (!m_target->IsEnabled())
        return Verdict::PassOn;
    if (key.focusInTextControl && IsTextEntryKey(key.code))
        return Verdict::PassOn;
    return Dispatch(key);
}

KeyFilter::Verdict KeyFilter::Dispatch(const Key& key)
{
    const int type = key.transition == HotkeyTarget::Transition::Down ? 0 : 1;
    if (m_haveLast && key.transition == m_lastTransition && key.code == m_lastCode &&
        key.modifiers == m_lastModifiers) {
        LogMessage(LogUserActions | LogVerbose, "key filter: repeat swallowed type %d key=%d mod=%d", type, key.code,
                   key.modifiers);
        return Verdict::Handled;
    }
    LogMessage(LogUserActions | LogVerbose, "key filter: dispatch type %d key=%d mod=%d", type, key.code,
               key.modifiers);
    m_haveLast = true;
    m_lastTransition = key.transition;
    m_lastCode = key.code;
    m_lastModifiers = key.modifiers;
    return m_target->Dispatch(key.transition, key.code, key.modifiers) ? Verdict::Handled : Verdict::PassOn;
}

void KeyFilter::WindowActivated(bool active)
{
    if (active) {
        ++m_activeWindows;
    } else {
        // Events not in pairs must not make a dialog look like another program.
        m_activeWindows = m_activeWindows > 0 ? m_activeWindows - 1 : 0;
        m_windowLost = true;
    }
    LogMessage(LogUserActions | LogVerbose, "key filter: window active=%d, %d active", active ? 1 : 0, m_activeWindows);
}

void KeyFilter::EventsSettled()
{
    if (!m_windowLost)
        return;
    m_windowLost = false;
    if (m_activeWindows == 0) {
        LogMessage(LogUserActions | LogVerbose, "key filter: the keyboard went to another program");
        m_haveLast = false;
    }
}
