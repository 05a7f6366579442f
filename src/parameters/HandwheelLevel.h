#pragma once

#include <cstdint>

// One hand-wheel jog level: a speed and a step, each either an entry of the
// jog lists (index >= 0) or the level's own value (index < 0).
struct HandwheelLevel {
    int32_t SpeedIndex = 0;
    double Speed = 0;
    int32_t StepIndex = 0;
    double Step = 0;
};
