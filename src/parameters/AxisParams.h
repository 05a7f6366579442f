#pragma once

#include <cstdint>

// The parameters of one motion channel.
struct AxisParams {
    double Resolution = 0;  // steps per mm
    double MaxVelocity = 0; // mm/s
    double RefVelocity = 0; // homing velocity
    double RefInching = 0;  // homing inching velocity; 0 = RefVelocity / 10
    double StopAcceler = 0; // emergency-stop acceleration
    double WorkAcceler = 0; // mm/s^2
    double MaxJumpVel = 0;  // largest velocity step
    double MinPosition = 0; // travel limits
    double MaxPosition = 0;
    double RefOffset = 0;    // home offset of the master motor
    double SlaveOffset = 0;  // home offset of the slave motor of a gantry pair
    double RefTolerance = 0; // home switch tolerance
    double HomePosition = 0; // home switch position
    double Backlash = 0;
    bool DisplayAxis = false;   // shown in the position read-out
    bool HandwheelAxis = false; // selectable for hand-wheel and hot-key jogging
    bool DirInverted = false;
    bool SlaveInverted = false;
    bool HomeExclude = false; // left out of the initial homing
    bool ExcludeG28 = false;
    int32_t HomeSwitchMode = 0;
    int32_t SignalType = 0;

    double DefaultInchingVelocity() const { return RefVelocity / 10; }
    // Where homing leaves the axis by its switch mode: 0 stays at current,
    // 1 the minimum, 2 the maximum, any other the home switch position.
    double HomedPosition(double current) const
    {
        switch (HomeSwitchMode) {
        case 0:
            return current;
        case 1:
            return MinPosition;
        case 2:
            return MaxPosition;
        default:
            return HomePosition;
        }
    }
};
