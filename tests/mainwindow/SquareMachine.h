#pragma once

#include "app/AppContext.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"

#include <string>

// A square of 20 mm at 1200 mm/min, one move a line (4 s of cutting);
// ending is "M30" (rewind) or "M2".
inline std::string SquareProgram(const char* ending)
{
    return std::string("%\n"
                       "G90 G21\n"
                       "G0 X0 Y0 Z0\n"
                       "G1 X20 F1200\n"
                       "G1 Y20\n"
                       "G1 X0\n"
                       "G1 Y0\n"
                       "G0 Z5\n") +
           ending + "\n";
}

// Three axes X, Y, Z at 100 mm/s, travel -100..100.
inline void UseThreeAxisMachine(AppContext& context)
{
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (int c = 0; c < 9; ++c) {
            AxisParams& a = p.Axis[c];
            a.Resolution = 1000;
            a.MaxVelocity = c < 3 ? 100 : 0;
            a.WorkAcceler = 1e6;
            a.MinPosition = -100;
            a.MaxPosition = 100;
            a.HomeSwitchMode = 0;
            a.DisplayAxis = c < 3;
        }
    });
    // The mapping takes the shown axes from the parameters.
    context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
}
