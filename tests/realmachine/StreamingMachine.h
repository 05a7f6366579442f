#pragma once

#include "app/AppContext.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"

// The machine the back-end's run tests stream to: X, Y, Z at 1000 counts/mm
// (250 steps/mm, four counts a step),
// 100 mm/s and 1000 mm/s², with travel [minimum, maximum] (Z [minimum − maximum, 0]
// when zBelow); with a knife, a knife cutter with C at 360 °/s. Corners stop above 100° in G61 and
// 60° in G64 with a path tolerance of 0.01.
struct StreamingMachine {
    static constexpr double CountsPerMm = 1000.0;
    static constexpr double Resolution = CountsPerMm / 4;

    static void Configure(AppContext& context, double minimum, double maximum, bool zBelow, bool knife)
    {
        int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        if (knife)
            names[5] = 6;
        context.Settings().EditAxisParameters([&](AxisParameters& p) {
            for (int c = 0; c < 9; ++c) {
                AxisParams& a = p.Axis[c];
                a.Resolution = Resolution;
                a.MaxVelocity = c < 3 ? 100 : (c == 5 && knife ? 360 : 0);
                a.WorkAcceler = 1000;
                a.MinPosition = c == 2 && zBelow ? minimum - maximum : minimum;
                a.MaxPosition = c == 2 && zBelow ? 0 : maximum;
            }
            p.PosTolerance = 0.0005;
        });
        context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        context.Settings().EditGeneralSettings([&](GeneralSettings& g) {
            if (knife)
                g.MachineType = MachineKinds::KnifeCutter;
            g.TrajectTol = 0.01;
            g.MaxStopAngle = 100;
            g.MaxBendAngle = 60;
            g.CvAcceler = 1000;
            g.DefaultRPM = 10000;
        });
    }
};
