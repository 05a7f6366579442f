/*
 * Keeps the program's state as bit flags and derives the start button's mode and enabling from
 * them after each change. SetStopped and its like replace the whole set, while MarkMoved adds to
 * it; a direct command borrows the flags and puts them back at its end.
 */
#include "mainwindow/PrgExecState.h"

#include "mainwindow/GUI_Handler.h"

PrgExecState::PrgExecState(GUI_Handler* handler) : m_handler(handler)
{}

int PrgExecState::StartButtonModeOf(int flags)
{
    // The order decides where flags combine: a chosen line sets RunFrom and Stopped, 0x14, and
    // must read as run-from, not resume.
    if (flags & Running)
        return GUI_Handler::StartModeStop;
    if (flags & RunFrom)
        return GUI_Handler::StartModeRunFrom;
    if (flags & Stopped)
        return GUI_Handler::StartModeResume;
    return GUI_Handler::StartModeStart;
}

bool PrgExecState::StartButtonEnabledOf(int flags)
{
    return (flags & (Running | RunFrom | Stopped | Ready)) != 0;
}

void PrgExecState::UpdateStartButton()
{
    if (m_handler)
        m_handler->SetStartButtonMode(StartButtonModeOf(m_flags), StartButtonEnabledOf(m_flags));
}

void PrgExecState::SetReady()
{
    m_flags = Ready;
    UpdateStartButton();
}

void PrgExecState::SetReadyAtStart()
{
    m_flags = Ready;
    m_line = 0;
    UpdateStartButton();
}

void PrgExecState::SetLoaded()
{
    m_ran = false;
    SetReadyAtStart();
}

void PrgExecState::SetRunning()
{
    m_ran = true;
    m_flags = Running;
    m_line = 0;
    UpdateStartButton();
}

void PrgExecState::SetStopped(int line)
{
    m_flags = Stopped;
    m_line = line;
    UpdateStartButton();
}

void PrgExecState::SetCompleted()
{
    m_flags = Completed;
    m_line = 0;
    UpdateStartButton();
}

void PrgExecState::Reset()
{
    m_flags = 0;
    UpdateStartButton();
}

void PrgExecState::SetRunFromSelected()
{
    if (IsRunning())
        return;
    m_flags = RunFrom | Stopped;
    UpdateStartButton();
}

void PrgExecState::MarkMoved()
{
    if (!(m_flags & Stopped))
        return;
    m_flags |= Moved;
    UpdateStartButton();
}

void PrgExecState::BeginDirectCommand()
{
    // There is one place to save to: a second call before EndDirectCommand would save Direct |
    // Running and lose the program's state.
    m_savedFlags = m_flags;
    m_flags = Direct | Running;
    UpdateStartButton();
}

void PrgExecState::EndDirectCommand()
{
    // A state set meanwhile, as by SetStopped, has dropped Direct and must not be overwritten.
    if (!(m_flags & Direct))
        return;
    m_flags = m_savedFlags;
    UpdateStartButton();
}
