/*
 * Writes to the state fetched at each call, not a kept one.
 */
#include "mainwindow/SessionToolChanger.h"

#include "interpreter/MachineState.h"

void SessionToolChanger::SetVariable(int n, double value)
{
    m_state().SetVar(n, value);
}
