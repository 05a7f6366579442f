// Timings of the real machine against the module emulator (needs root for
// the network namespaces; not run by the tests):
// - stop latency: an emergency stop pressed at the emulator mid-move, 50
//   times; the ticks from the press to the module's last position (goal: no
//   more than the module's ramp down from 50 mm/s at the axes' acceleration)
//   and the time to the host's break (goal: 100 ms or less), p50/p99. The
//   module stops by itself only on its stop masks, which hold the limit
//   switches, not the emergency stop: the host's stop ramps it down;
// - a long run (DZ_BENCH_SECONDS, 120 by default) with 5 % of the frames lost
//   each way: underruns (goal: 0) and frames repeated per second;
// - full speed: a program whose feeds all reach the axis maximum (50 mm/s),
//   and one that mixes them with feeds below it, run by the module against
//   the least time the axes' velocities and accelerations allow for the same
//   moves (goal: at most 1.05 times for the first; below that least time
//   fails both, as no machine can be that fast), and the module's feed
//   override at 100 %.
// Run: bench_realmachine_emulator [--gtest_filter=*StopLatency|*LongRun|*FullSpeed]

#include "EmulatedMachine.h"

#include "foundation/Error_t.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int EstopPin = 15;
constexpr int Runs = 50;

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

// The "tick=" of the emulator's answer to a command.
long long TickOf(const std::string& answer)
{
    const size_t at = answer.find(" tick=");
    return at == std::string::npos ? -1 : std::stoll(answer.substr(at + 6));
}

using EmulatorBench = EmulatedMachine;

struct Move {
    double x, y, feed; // mm, mm/min
};

// The least time of moves in the XY plane from (0, 0) that each start and end
// at rest: per move a trapezoid (or a triangle when the move is too short to
// reach its velocity) at the path velocity and acceleration that the feed and
// the slowest axis allow in the move's direction.
double LeastTime(const std::vector<Move>& moves, double axisVelocity, double axisAcceleration)
{
    double x = 0, y = 0, total = 0;
    for (const Move& m : moves) {
        const double dx = std::abs(m.x - x), dy = std::abs(m.y - y), len = std::hypot(dx, dy);
        const double share = std::max(dx, dy) / len; // of the path that the busiest axis runs
        const double v = std::min(m.feed / 60.0, axisVelocity / share);
        const double a = axisAcceleration / share;
        total += len >= v * v / a ? len / v + v / a : 2.0 * std::sqrt(len / a);
        x = m.x;
        y = m.y;
    }
    return total;
}

// Each corner turns by 90 degrees or more: the path, kept within its
// tolerance, stops there, so the moves do run from rest to rest.
bool CornersStop(const std::vector<Move>& moves)
{
    double x = 0, y = 0, px = 0, py = 0;
    for (size_t k = 0; k < moves.size(); ++k) {
        const double dx = moves[k].x - x, dy = moves[k].y - y;
        if (k > 0 && px * dx + py * dy > 0)
            return false;
        px = dx;
        py = dy;
        x = moves[k].x;
        y = moves[k].y;
    }
    return true;
}

} // namespace

TEST_F(EmulatorBench, StopLatency)
{
    constexpr double Feed = 50.0;                                         // mm/s
    const double acceleration = TheAxisParameters()->Axis[0].WorkAcceler; // mm/s², of X
    ASSERT_GT(acceleration, 0.0);
    const double ramp = Feed / acceleration / 0.005; // ticks
    const int bit = WireInput(1, EstopPin);
    Emulator("estop " + std::to_string(bit));
    Open();
    std::vector<double> ticks, millis;
    for (int run = 0; run < Runs; ++run) {
        ASSERT_NO_FATAL_FAILURE(Run("%\nG90 G61 G1 X" + std::to_string(run % 2 == 0 ? 100 : 0) + " F3000\nM30\n"));
        const double from = Machine().GetActualPosition()[0];
        const auto end = Steady::now() + std::chrono::seconds(30);
        while (Machine().IsBusy() && std::abs(Machine().GetActualPosition()[0] - from) < 20.0 && Steady::now() < end)
            std::this_thread::yield();
        std::string answer;
        const auto pressed = Steady::now();
        ASSERT_TRUE(m_modules.emulator.WriteLine("press 1"));
        while ((Machine().GetState() & BackEnd::StateBreak) == 0 && Machine().IsBusy() && Steady::now() < end)
            std::this_thread::yield();
        millis.push_back(std::chrono::duration<double, std::milli>(Steady::now() - pressed).count());
        ASSERT_TRUE(m_modules.emulator.ReadLine(answer, 5000));
        const long long pressTick = TickOf(answer);
        ASSERT_NO_FATAL_FAILURE(WaitForEnd());
        EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::EmergencyStop));
        const std::vector<emulated::Target> targets = Targets();
        ASSERT_FALSE(targets.empty());
        ticks.push_back(static_cast<double>(targets.back().tick - pressTick));
        Emulator("press 0");
        ASSERT_TRUE(PollUntil([&] { return !Machine().GetInput(1); }, 100));
    }
    std::printf("stop latency over %d runs: module p50 %.0f p99 %.0f ticks after the press (goal: the ramp down, "
                "%.0f); host break p50 %.1f p99 %.1f ms (goal <= 100)\n",
                Runs, Percentile(ticks, 0.5), Percentile(ticks, 0.99), ramp, Percentile(millis, 0.5),
                Percentile(millis, 0.99));
}

TEST_F(EmulatorBench, LongRun)
{
    const char* env = std::getenv("DZ_BENCH_SECONDS");
    const int seconds = env != nullptr ? std::max(1, std::atoi(env)) : 120;
    // Squares of 100 mm at 50 mm/s: 8 s each.
    std::string program = "%\nG90 G61 F3000\n";
    for (int i = 0; i < (seconds + 7) / 8; ++i)
        program += "G1 X100\nG1 Y100\nG1 X0\nG1 Y0\n";
    program += "M30\n";
    Open();
    // Lost from here on: a module that does not answer its scan is not opened.
    Emulator("drop-in 5");
    Emulator("drop-out 5");
    const auto start = Steady::now();
    Run(program);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(seconds * 2 + 60));
    const double took = std::chrono::duration<double>(Steady::now() - start).count();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    const long long duplicates = m_modules.Stat("duplicates");
    std::printf("long run with 5 %% loss each way: %.1f s, underruns %lld (goal 0), frames repeated %.1f/s, "
                "dropped %lld in / %lld out\n",
                took, m_modules.Stat("underruns"), static_cast<double>(duplicates) / took, m_modules.Stat("dropped_in"),
                m_modules.Stat("dropped_out"));
}

TEST_F(EmulatorBench, FullSpeed)
{
    constexpr double AxisMax = 50.0; // mm/s
    constexpr double Goal = 1.05;    // at most this times the least time, for the moves at the limit
    constexpr double Tick = 0.005;   // s, the module's
    double acceleration = 0;         // mm/s², of X and Y
    m_context.Settings().EditAxisParameters([&](AxisParameters& p) {
        for (int c = 0; c < 3; ++c)
            p.Axis[c].MaxVelocity = AxisMax;
        acceleration = std::min(p.Axis[0].WorkAcceler, p.Axis[1].WorkAcceler);
    });
    ASSERT_GT(acceleration, 0.0);
    // Every move at the axis limit; then a diagonal (whose limit leaves some
    // headroom) and moves below the limit between them: their smaller factor
    // also slows the queued tail of the move before.
    const std::vector<Move> atLimit = {{100, 0, 3000}, {100, 100, 3000}, {0, 100, 3000}, {0, 0, 3000}};
    const std::vector<Move> mixed = {{100, 0, 3000}, {100, 100, 1800}, {0, 0, 3000}, {50, 0, 1800}, {0, 0, 6000}};
    Open();
    for (const auto& [name, moves, goal] :
         {std::tuple{"at the limit", atLimit, Goal}, std::tuple{"mixed", mixed, 0.0}}) {
        ASSERT_TRUE(CornersStop(moves)) << name;
        // Exact stops, though each corner stops anyway.
        std::string program = "%\nG90 G61\n";
        for (const Move& m : moves)
            program += "G1 X" + std::to_string(m.x) + " Y" + std::to_string(m.y) + " F" + std::to_string(m.feed) + "\n";
        program += "M30\n";
        const double least = LeastTime(moves, AxisMax, acceleration);
        const size_t before = Targets().size();
        Run(program);
        ASSERT_NO_FATAL_FAILURE(WaitForEnd(120));
        EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        const std::vector<emulated::Target> all = Targets();
        ASSERT_GE(all.size(), before + 2);
        const std::vector<emulated::Target> targets(all.begin() + static_cast<long>(before), all.end());
        // The module's time: its ticks from the first position to the last.
        const double took = static_cast<double>(targets.back().tick - targets.front().tick) * Tick;
        const auto [low, high] = std::minmax_element(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
            return a.feedOverride < b.feedOverride;
        });
        char bound[32] = "";
        if (goal > 0)
            std::snprintf(bound, sizeof bound, ", at most %.2f", goal);
        std::printf("full speed, %s, on %.0f mm/s axes at %.0f mm/s2: module %.2f s, least time %.2f s, ratio %.3f "
                    "(goal: at least 1%s); module feed override %d to %d of 1024 at 100 %%; underruns %lld (goal 0)\n",
                    name, AxisMax, acceleration, took, least, took / least, bound, low->feedOverride,
                    high->feedOverride, m_modules.Stat("underruns"));
        // The first and the last tick of the count hold no travel; a tick a
        // move is what the module's grid may round away.
        EXPECT_GE(took, least - Tick * static_cast<double>(moves.size() + 2))
            << name << ": faster than the axes' velocity and acceleration allow";
        if (goal > 0) {
            EXPECT_LE(took, least * goal) << name << ": slower than the goal";
        }
        EXPECT_EQ(m_modules.Stat("underruns"), 0) << name;
    }
}
