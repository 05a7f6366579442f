/*
 * Asks for the active back end anew on every call and keeps no pointer, so a switch of back ends
 * takes effect immediately.
 */
#include "mainwindow/ActiveBackEndInputs.h"

#include "motion/BackEnd.h"

bool ActiveBackEndInputs::GetInput(int signal) const
{
    const BackEnd* b = m_active();
    return b != nullptr && b->GetInput(signal);
}

bool ActiveBackEndInputs::GetOutputState(int signal) const
{
    const BackEnd* b = m_active();
    return b != nullptr && b->GetOutputState(signal);
}

void ActiveBackEndInputs::SetOutputUnbuffered(int signal, bool on)
{
    if (BackEnd* b = m_active())
        b->SetSignal(signal, on);
}
