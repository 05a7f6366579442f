/*
 * Decides from the settings whether a voltage window stands for the arc signal, and tests a
 * voltage against it, both ends included.
 */
#include "realmachine/ArcOkWindow.h"

#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

bool ArcOkWindow::Applies(const GeneralSettings& settings)
{
    return settings.MachineType == MachineKinds::PlasmaCutter && settings.ThcUseLimits;
}

bool ArcOkWindow::Contains(const GeneralSettings& settings, double volts)
{
    return volts >= settings.ThcMinVolt && volts <= settings.ThcMaxVolt;
}
