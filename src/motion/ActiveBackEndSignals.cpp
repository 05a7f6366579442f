/*
 * Forwards signal reads to the back-end and net reads to a callback; a null or empty source reads
 * false.
 */
#include "motion/ActiveBackEndSignals.h"

#include "motion/BackEnd.h"

bool ActiveBackEndSignals::GetInput(int signal) const
{
    return m_backEnd != nullptr && m_backEnd->GetInput(signal);
}

bool ActiveBackEndSignals::GetOutputState(int signal) const
{
    return m_backEnd != nullptr && m_backEnd->GetOutputState(signal);
}

bool ActiveBackEndSignals::GetNet(int net) const
{
    return m_nets && m_nets(net);
}
