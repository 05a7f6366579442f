#pragma once

#include <functional>

struct AxisParams;

// Reads the axis parameter page back into one channel record and applies the
// plausibility rules: three inconsistent pairs are corrected only when the
// operator agrees, two hardware limits always cap the maximum velocity.
class AxisCheck {
public:
    static constexpr double MaxStepRate = 1600000.0; // steps per second
    static constexpr double MaxRampTime = 1.5;       // seconds to full speed

    enum class Message {
        HomingAboveMax,     // question: limit homing velocity
        InchingAboveHoming, // question: limit inching velocity
        MinAboveMax,        // question: swap the positions
        StepRateCapped,     // notice
        RampTimeCapped,     // notice
    };
    // Asked for every message; the answer counts for questions only (true = Yes).
    using Asker = std::function<bool(Message)>;

    // The page's values as shown: velocities in the shown unit.
    struct Fields {
        double velocityFactor = 1; // 1 per second, 60 per minute
        double resolution = 0, maxVelocity = 0, refVelocity = 0;
        bool inchingEnabled = false;
        double refInching = 0;
        double stopAcceler = 0, workAcceler = 0, maxJump = 0;
        double minPosition = 0, maxPosition = 0, homePosition = 0;
        double refOffset = 0, slaveOffset = 0, refTolerance = 0, backlash = 0;
        bool displayAxis = false, handwheelAxis = false, dirInverted = false;
        bool slaveInvertedEnabled = false, slaveInverted = false;
        int homeSwitchMode = 0;
        bool homeExclude = false, excludeG28 = false;
        int signalType = 0;
    };

    static void Apply(AxisParams& record, const Fields& fields, const Asker& ask);
    // The record shown again in the page's unit.
    static Fields Show(const AxisParams& record, double velocityFactor);
};
