#include "motion/ActiveBackEndSignals.h"

#include "motion/BackEnd.h"

bool ActiveBackEndSignals::GetInput(int signal) const
{
    const BackEnd* b = BackEnd::GetActive();
    return b != nullptr && b->GetInput(signal);
}

bool ActiveBackEndSignals::GetOutputState(int signal) const
{
    const BackEnd* b = BackEnd::GetActive();
    return b != nullptr && b->GetOutputState(signal);
}

bool ActiveBackEndSignals::GetNet(int net) const
{
    (void)net;
    return false;
}
