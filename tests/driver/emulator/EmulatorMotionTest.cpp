// The emulated controller's path motion on its own ticks: the velocities
// and ramps the host sets hold tick by tick, and stops ramp down.

#include "EmulatorMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using emu::EmulatorMotion;
using emu::Entry;

namespace {

constexpr double Tick = 0.005; // s
constexpr double CountsPerMm = 1000.0;
constexpr double Vmax = 50.0;    // mm/s, the acceleration record's maximum
constexpr double Accel = 1000.0; // mm/s²
constexpr double Slack = 1e-6;   // of a raw velocity step, for rounding

uint16_t Raw(double perTick)
{
    return static_cast<uint16_t>(std::min(65535.0, std::trunc(perTick)));
}

// The acceleration record as the host encodes it.
std::vector<uint8_t> AccelerationRecord(double accel, double estop)
{
    const uint16_t a = Raw(65535.0 / ((Vmax / accel) / Tick));
    const uint16_t e = estop > 0 ? Raw(65535.0 / ((Vmax / estop) / Tick)) : 0;
    return {static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8), 8, 0, 0, 0,
            static_cast<uint8_t>(e & 0xFF), static_cast<uint8_t>(e >> 8)};
}

double StepOf(double accel)
{
    return std::trunc(65535.0 / ((Vmax / accel) / Tick));
}

int VelocityRaw(double v)
{
    return static_cast<int>(std::trunc(65535.0 * v / Vmax));
}

Entry Velocity(double v)
{
    return Entry{0, false, {}, VelocityRaw(v)};
}

// The host's stream of a move along X: a velocity, the path sampled a tick's
// travel apart, the short rest at its own velocity; with stop, the 0 that
// ends the motion.
struct Stream {
    EmulatorMotion motion;
    double x = 0; // mm, the last position queued
    uint16_t ref = 0;

    void Position(double at)
    {
        Entry e{++ref, true, {}};
        e.targets[0] = static_cast<int32_t>(std::lround(at * CountsPerMm));
        motion.Push(e);
        x = at;
    }
    void Move(double to, double v, bool stop = true)
    {
        motion.Push(Velocity(v));
        const double length = std::abs(to - x), dir = to > x ? 1.0 : -1.0, from = x;
        double t = v * Tick;
        for (; t <= length; t += v * Tick)
            Position(from + dir * t);
        const double rest = std::abs(to - x) / (v * Tick);
        if (rest > 1e-9 && rest < 0.99)
            motion.Push(Velocity(v * rest));
        if (std::abs(to - x) > 1e-9)
            Position(to);
        if (stop)
            motion.Push(Velocity(0));
    }
};

// What the axes did, tick by tick.
struct Ticks {
    std::vector<double> speed{0.0}; // raw path velocity before the first tick and at the end of each
    std::vector<int32_t> counts;    // X at the end of each tick
    int moving = 0;                 // ticks in which the axes moved

    // Ticks until the queue is empty and the axes stand (at most `limit`).
    void Until(EmulatorMotion& m, int limit, bool stopAtRest = false)
    {
        for (int i = 0; i < limit; ++i) {
            const bool moved = m.Tick([](const Entry&) {});
            speed.push_back(m.Speed());
            counts.push_back(m.Counts()[0]);
            moving += moved ? 1 : 0;
            if (!moved && (m.Queue().empty() || stopAtRest))
                return;
        }
    }
    double MaxSpeedChange() const
    {
        double most = 0;
        for (size_t i = 1; i < speed.size(); ++i)
            most = std::max(most, std::abs(speed[i] - speed[i - 1]));
        return most;
    }
    // Counts a tick, and their change from tick to tick.
    int32_t MaxCountStep(int32_t start) const
    {
        int32_t most = 0, before = start;
        for (int32_t c : counts) {
            most = std::max(most, std::abs(c - before));
            before = c;
        }
        return most;
    }
    int32_t MaxCountStepChange(int32_t start) const
    {
        int32_t most = 0, before = start, step = 0;
        for (int32_t c : counts) {
            most = std::max(most, std::abs((c - before) - step));
            step = c - before;
            before = c;
        }
        return most;
    }
};

// Rest to rest: a trapezoid, or a triangle when the move is too short.
double LeastTicks(double length, double v, double a)
{
    const double seconds = length >= v * v / a ? length / v + v / a : 2.0 * std::sqrt(length / a);
    return seconds / Tick;
}

} // namespace

TEST(EmulatorMotion, AMoveTakesItsRampsAndKeepsItsVelocityAndAcceleration)
{
    struct Case {
        double length, v; // mm, mm/s
    };
    const Case cases[] = {
        {100, Vmax},     // a long move at the maximum: a trapezoid
        {30, Vmax / 2},  // below the maximum
        {1, Vmax},       // too short for the velocity: a triangle
        {10.0037, Vmax}, // a short rest at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Stream s;
        s.motion.Acceleration(AccelerationRecord(Accel, 0));
        s.Move(c.length, c.v);
        Ticks run;
        run.Until(s.motion, 100000);
        ASSERT_TRUE(s.motion.Queue().empty());
        EXPECT_EQ(s.motion.Counts()[0], std::lround(c.length * CountsPerMm));
        const double least = LeastTicks(c.length, c.v, Accel);
        // The first and the last tick move part of a tick.
        EXPECT_GE(run.moving, least - 1.0);
        EXPECT_LE(run.moving, least * 1.01 + 3.0) << "no slower than the ramps need";
        // Raw: never above the move's velocity, never more than the step a tick.
        EXPECT_LE(*std::max_element(run.speed.begin(), run.speed.end()), VelocityRaw(c.v));
        EXPECT_LE(run.MaxSpeedChange(), StepOf(Accel) + Slack);
        // In counts: a tick's travel at the velocity, the acceleration's
        // change a tick, each a count or two of rounding.
        EXPECT_LE(run.MaxCountStep(0), std::lround(c.v * Tick * CountsPerMm) + 1);
        EXPECT_LE(run.MaxCountStepChange(0), std::lround(Accel * Tick * Tick * CountsPerMm) + 2);
    }
}

TEST(EmulatorMotion, ASlowerVelocityQueuedAheadIsMetWithoutBrakingHarder)
{
    Stream s;
    s.motion.Acceleration(AccelerationRecord(Accel, 0));
    s.Move(50, Vmax, false);
    s.Move(60, Vmax / 5);
    // The ticks until the axes reach the slower stretch.
    Ticks fast;
    const int32_t corner = 50 * CountsPerMm;
    while (s.motion.Counts()[0] < corner && fast.speed.size() < 10000) {
        s.motion.Tick([](const Entry&) {});
        fast.speed.push_back(s.motion.Speed());
        fast.counts.push_back(s.motion.Counts()[0]);
    }
    EXPECT_LE(s.motion.Speed(), VelocityRaw(Vmax / 5)) << "at the slower velocity where it starts";
    EXPECT_LE(fast.MaxSpeedChange(), StepOf(Accel) + Slack);
    EXPECT_GT(*std::max_element(fast.speed.begin(), fast.speed.end()), VelocityRaw(Vmax) - 1) << "full speed before";
    Ticks slow;
    slow.speed = {s.motion.Speed()};
    slow.Until(s.motion, 100000);
    EXPECT_LE(*std::max_element(slow.speed.begin(), slow.speed.end()), VelocityRaw(Vmax / 5));
    EXPECT_EQ(s.motion.Counts()[0], 60 * CountsPerMm);
}

TEST(EmulatorMotion, StopsRampDownAlongThePathAtTheirDeceleration)
{
    struct Case {
        const char* name;
        bool emergency;
        bool feedHold;
        double deceleration; // mm/s²
    };
    const Case cases[] = {
        {"stop record, at the e-stop deceleration", true, false, 2.5 * Accel},
        {"stop mask hit, at the acceleration", false, false, Accel},
        {"feed override 0, at the acceleration", false, true, Accel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        s.motion.Acceleration(AccelerationRecord(Accel, 2.5 * Accel));
        s.Move(100, Vmax);
        Ticks cruise;
        for (int i = 0; i < 200; ++i)
            cruise.Until(s.motion, 1);
        ASSERT_EQ(s.motion.Speed(), VelocityRaw(Vmax));
        const int32_t from = s.motion.Counts()[0];
        if (c.feedHold)
            s.motion.SetOverride(0);
        else
            s.motion.Stop(c.emergency);
        Ticks ramp;
        ramp.speed = {s.motion.Speed()};
        ramp.Until(s.motion, 1000, true);
        ASSERT_EQ(s.motion.Speed(), 0.0);
        const double step = StepOf(c.deceleration);
        EXPECT_LE(ramp.MaxSpeedChange(), step + Slack);
        // Not harder either: the ramp lasts as long as the deceleration needs.
        const double ticks = VelocityRaw(Vmax) / step;
        EXPECT_GE(ramp.moving, std::floor(ticks));
        EXPECT_LE(ramp.moving, std::ceil(ticks) + 1);
        // Along the path: v² / 2a past the point of the stop, to a count or two.
        const double travel = Vmax * Vmax / (2.0 * c.deceleration) * CountsPerMm;
        EXPECT_NEAR(s.motion.Counts()[0] - from, travel, Vmax * Tick * CountsPerMm / 2.0 + 2.0);
        EXPECT_EQ(s.motion.Halted(), !c.feedHold) << "a stop holds the axes until the queue is cleared";
        if (c.feedHold) { // the override back: the axes ramp up and run on to the end
            s.motion.SetOverride(1024);
            Ticks resume;
            resume.Until(s.motion, 100000);
            EXPECT_LE(resume.MaxSpeedChange(), StepOf(Accel) + Slack);
            EXPECT_EQ(s.motion.Counts()[0], 100 * CountsPerMm);
        }
    }
}

TEST(EmulatorMotion, TheEndOfTheQueueIsNeverOverrun)
{
    // The host stops streaming mid-move: no 0 comes, the axes come to rest
    // at the last target queued, braking no harder than the ramp.
    Stream s;
    s.motion.Acceleration(AccelerationRecord(Accel, 0));
    s.Move(100, Vmax);
    auto& queue = s.motion.Queue();
    queue.erase(queue.begin() + 41, queue.end()); // the velocity and 40 positions
    const int32_t last = queue.back().targets[0];
    Ticks run;
    run.Until(s.motion, 1000);
    EXPECT_EQ(s.motion.Counts()[0], last);
    EXPECT_LE(run.MaxSpeedChange(), StepOf(Accel) + Slack);
    EXPECT_EQ(s.motion.Speed(), 0.0);
}

TEST(EmulatorMotion, WithoutAnAccelerationRecordAPositionATick)
{
    // No ramp known: the velocity follows at once, a stop halts at once.
    Stream s;
    s.Move(10, Vmax);
    Ticks run;
    for (int i = 0; i < 10; ++i)
        run.Until(s.motion, 1);
    EXPECT_EQ(s.motion.Counts()[0], 10 * std::lround(Vmax * Tick * CountsPerMm));
    s.motion.Stop(true);
    EXPECT_TRUE(s.motion.Halted());
}
