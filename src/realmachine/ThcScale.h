#pragma once

#include <cstdint>

// The torch-height control's voltage scales. The target voltage goes to the
// module and comes back from its automatic mode in steps of 1/409.6 of the
// divider; the arc voltage shown to the operator is read in 1/409.5. Both
// scales are kept as the module's firmware uses them.
class ThcScale {
public:
    static constexpr double VoltageSteps = 409.6;
    static constexpr double DisplaySteps = 409.5;

    // The module's target voltage parameter.
    static int32_t VoltageParameter(double volts, double divider);
    // The target voltage the module measured in automatic mode.
    static double VoltageFromParameter(int32_t value, double divider);
    // The arc voltage (spindle load) of an analogue reading.
    static double ArcVoltage(double reading, double divider);
};
