/*
 * Gathers the channels of the six hand-wheel slots and the jog speed settings into one struct,
 * fetching the parameters and mapping anew at every call so that changes take effect.
 */
#include "hotkeys/CurrentJogSettings.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"

HotkeyJogSettings CurrentJogSettings::Read() const
{
    HotkeyJogSettings s;
    const auto axes = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    for (int k = 0; k < 6; ++k)
        s.channel[k] = mapping->GetHandwheelChannel(k);
    s.slowLin = axes->JogSlowLin;
    s.fastLin = axes->JogFastLin;
    s.slowRot = axes->JogSlowRot;
    s.fastRot = axes->JogFastRot;
    s.rapid = axes->JogRapid;
    return s;
}
