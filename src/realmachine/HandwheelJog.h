#pragma once

#include "foundation/AxisVector.h"
#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"

#include <cstdint>
#include <functional>

// The closed loop of a hand-wheel jog, one cycle every 10 ms: the wheel's
// counts are filtered into a position along the jogged direction (kept to
// whole steps inside the soft limits) and a feed-forward velocity; the
// velocity towards that position is braked before the soft limits and kept
// within the axes' acceleration and speed, and scaled for the module's
// hand-wheel command. Every command is finite.
class HandwheelJog {
public:
    struct Setup {
        unsigned mask = 0;     // channels allowed to move
        double step = 0.0;     // travel per wheel count
        AxisVector dir;        // machine displacement of one step
        double velocity = 0.0; // along dir
        double acceleration = 0.0;
        double back = 0.0; // soft limits along dir, in steps (back ≤ 0 ≤ fwd)
        double fwd = 0.0;
        AxisVector axisVmax; // per channel
        AxisVector accStep;  // per channel and cycle
        AxisVector axisMin;  // soft limits of the channels
        AxisVector axisMax;
        int filterLength = 1;  // samples
        bool usbWheel = false; // every cycle is a new sample
        // The machine position of the wheel at pos steps from the start.
        std::function<AxisVector(double pos)> positionAt;
    };
    struct Command {
        AxisVector dest;      // where the wheel says the axes belong
        AxisVector velocity;  // after braking, acceleration and speed limits
        AxisVector cmd;       // velocity scaled to 1.28 × the jog velocity
        int32_t fraction = 0; // |velocity| / jog velocity in 2^30
        double ff = 0.0;
        double pos = 0.0; // in steps
    };

    static constexpr double PositionGain = 6.0;
    static constexpr double FeedForwardGain = 0.7;
    static constexpr int DecaySamples = 4;

    // count, t1 (time of the last count change), t2 (sample stamp): 100 ns units.
    void Start(const Setup& setup, int count, int t1, int t2);
    Command Cycle(int count, int t1, int t2, const AxisVector& actual);

private:
    void Filter(int count, int t1, int t2);
    void KeepInsideLimits();
    AxisVector Brake(AxisVector vel, const AxisVector& actual) const;
    void Limit(const AxisVector& vel);

    Setup m_setup;
    RingBuffer m_countRing{1, false};
    RingBuffer m_timeRing{1, false};
    MovingAvg m_avg{1, false};
    int m_lastCount = 0;
    int m_lastT2 = 0;
    int m_idle = 0;
    int64_t m_intDist = 0;
    double m_ff = 0.0;
    AxisVector m_prevVel;
};
