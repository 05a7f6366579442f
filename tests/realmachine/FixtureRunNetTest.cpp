// A fixture program run by the real machine on the module emulator: the path
// and the timing the module executed, taken from the emulator's trace of the
// positions it reached; overrides and a lossy link.

#include "EmulatedMachine.h"

#include "foundation/Error_t.h"
#include "interpreter/MachineStateBit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using emulated::Target;

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Norm(Vec a)
{
    return std::sqrt(Dot(a, a));
}

// One element of a programmed path: a line a-b, or an arc (helix when rise
// is not 0) about centre in the plane of u and v (unit vectors, v 90° on
// from u in the direction of travel), from angle 0 through sweep, rising
// along u×v.
struct PathElement {
    Vec a{}, b{};
    bool arc = false;
    Vec centre{}, u{}, v{}, n{};
    double radius = 0, sweep = 0, rise = 0;

    double Distance(Vec p) const
    {
        if (!arc) {
            const Vec d = Sub(b, a);
            const double len2 = Dot(d, d);
            const double t = len2 > 0 ? std::clamp(Dot(Sub(p, a), d) / len2, 0.0, 1.0) : 0.0;
            return Norm(Sub(p, {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z}));
        }
        const Vec r = Sub(p, centre);
        const double x = Dot(r, u), y = Dot(r, v), h = Dot(r, n);
        double angle = std::atan2(y, x);
        if (angle < -1e-9)
            angle += 2 * std::numbers::pi;
        double best = 1e9;
        // At the seam the angle may mean the start or the end.
        for (double a0 : {angle, angle + 2 * std::numbers::pi, angle - 2 * std::numbers::pi}) {
            const double t = std::clamp(a0 / sweep, 0.0, 1.0);
            const double ca = std::cos(t * sweep), sa = std::sin(t * sweep);
            best = std::min(best, std::hypot(x - radius * ca, y - radius * sa, h - t * rise));
        }
        return best;
    }
};

PathElement Line(Vec a, Vec b)
{
    PathElement e;
    e.a = a;
    e.b = b;
    return e;
}

PathElement Arc(Vec start, Vec centre, Vec u, Vec v, double sweep, double rise)
{
    PathElement e;
    e.arc = true;
    e.centre = centre;
    e.u = u;
    e.v = v;
    e.n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    e.radius = Norm(Sub(start, centre));
    e.sweep = sweep;
    e.rise = rise;
    return e;
}

Vec Mm(const Target& t)
{
    return {t.counts[0] / 1000.0, t.counts[1] / 1000.0, t.counts[2] / 1000.0};
}

// The first target at p (within a count), from index `from` on; -1 when none.
long FirstAt(const std::vector<Target>& targets, Vec p, size_t from = 0)
{
    for (size_t i = from; i < targets.size(); ++i)
        if (Norm(Sub(Mm(targets[i]), p)) < 0.0015)
            return static_cast<long>(i);
    return -1;
}

constexpr double Pi = std::numbers::pi;

// Lines, arcs in the three planes, a helix, G61 and G64 sections, spindle,
// coolant and a dwell.
std::string Fixture()
{
    std::ifstream in(std::string(DZ_TEST_DATA_DIR) + "/machine-fixture.nc");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using FixtureRunNet = EmulatedMachine;

} // namespace

TEST_F(FixtureRunNet, TheFixtureRunsOnItsPathInItsTime)
{
    Open();
    Run(Fixture());
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_TRUE(Machine().GetState() & BackEnd::StateEndedOk);
    const std::array<int32_t, 6> end = {80000, 40000, -5000, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), end) << "the module ends on the programmed end";
    EXPECT_EQ(m_modules.Stat("underruns"), 0);

    const Vec x{1, 0, 0}, y{0, 1, 0}, minusY{0, -1, 0}, minusZ{0, 0, -1};
    const std::vector<PathElement> exact = {
        Line({0, 0, 0}, {0, 2, 0}),
        Line({0, 2, 0}, {20, 2, 0}),
        Line({20, 2, 0}, {20, 20, 0}),
        // G2 in XY: clockwise seen from +Z, from (20,20) over (30,30) to (40,20).
        Arc({20, 20, 0}, {30, 20, 0}, {-1, 0, 0}, y, Pi, 0),
        // G2 in ZX: clockwise seen from +Y (from Z towards X), (40,20,0) to (50,20,0).
        Arc({40, 20, 0}, {45, 20, 0}, {-1, 0, 0}, minusZ, Pi, 0),
        // G3 in YZ: counter-clockwise seen from +X, (50,20,0) under Z 0 to (50,30,0).
        Arc({50, 20, 0}, {50, 25, 0}, minusY, minusZ, Pi, 0),
        // Helix: a full counter-clockwise turn about (45,30) down to Z −5.
        Arc({50, 30, 0}, {45, 30, 0}, x, y, 2 * Pi, -5),
    };
    const std::vector<PathElement> blended = {
        Line({50, 30, -5}, {60, 40, -5}),
        Line({60, 40, -5}, {70, 30, -5}),
        Line({70, 30, -5}, {80, 40, -5}),
    };
    const std::vector<Target> targets = Targets();
    ASSERT_GT(targets.size(), 300u);
    const long g64 = FirstAt(targets, {50, 30, -5});
    ASSERT_GT(g64, 0) << "the helix ends where the G64 section starts";
    double worstExact = 0, worstBlended = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        const bool inG64 = static_cast<long>(i) > g64;
        double d = 1e9;
        for (const PathElement& e : inG64 ? blended : exact)
            d = std::min(d, e.Distance(Mm(targets[i])));
        (inG64 ? worstBlended : worstExact) = std::max(inG64 ? worstBlended : worstExact, d);
    }
    // A count on each of the three axes.
    EXPECT_LE(worstExact, std::sqrt(3.0) * 0.001) << "G61: every target within a count of the path";
    EXPECT_LE(worstBlended, 0.01 + 0.001) << "G64: every target within the path tolerance";

    // The G61 lines take length / feed at 0.25 mm a tick (50 mm/s) and the
    // module's ramps at 1000 mm/s²: 20 mm along X from the lead-in's end,
    // stopping at both ends (80 ticks and 2 × 5 for the ramps, which take
    // twice their time at half the velocity), then 18 mm along Y from rest
    // into the tangent arc without a stop (72 ticks and 5 for the ramp up),
    // so the second ends where the path crosses Y 20, between two positions.
    // (The lead-in starts the streaming: its time is not the path's.)
    const long leadIn = FirstAt(targets, {0, 2, 0});
    const long corner = FirstAt(targets, {20, 2, 0});
    ASSERT_GT(leadIn, 0);
    ASSERT_GT(corner, leadIn);
    const long long cornerTick = targets[static_cast<size_t>(corner)].tick;
    EXPECT_NEAR(cornerTick - targets[static_cast<size_t>(leadIn)].tick, 80 + 2 * 5, 1);
    const auto crossing =
        std::find_if(targets.begin() + corner, targets.end(), [](const Target& t) { return t.counts[1] >= 20000; });
    ASSERT_NE(crossing, targets.end());
    ASSERT_NE(crossing, targets.begin() + corner);
    const Target& before = *(crossing - 1);
    const double at = static_cast<double>(before.tick) + static_cast<double>(crossing->tick - before.tick) *
                                                             (20000 - before.counts[1]) /
                                                             (crossing->counts[1] - before.counts[1]);
    EXPECT_NEAR(at - static_cast<double>(cornerTick), 72 + 5, 1);
}

// The program's spindle and coolant commands reach the reporting ("Real")
// state when the module reports the reference of their line's last position,
// not when the interpreter reads them: sampled while the run goes on, each
// mode is on exactly while the read-back position lies between its on and off
// lines. A command that does not stop the path (M8, M9) goes with the last
// position sent before its point, so it may come up to one position spacing
// early; the spindle's speed stops the path on its point.
TEST_F(FixtureRunNet, SpindleAndCoolantReachTheReportedStateAtTheirLinesPosition)
{
    constexpr double Count = 0.001;
    // Positions go out every 5 ms at 1.5 times the feed (the module runs them at 2/3).
    constexpr double Spacing = 0.005 * 50 * 1.5;
    struct Mode {
        const char* name;
        int bit;
        double onAt, offAt; // X of the lines before the on and the off command
        double early;       // how far before its point a change may come
    };
    const Mode modes[] = {
        {"spindle (M3 to M5)", MsbSpindleCw, 10, 40, 0},
        {"flood coolant (M8 to M9)", MsbFloodCoolant, 20, 30, Spacing},
    };
    // What the samples of one mode showed.
    struct Seen {
        int onInside = 0, offBefore = 0, offAfter = 0, wrong = 0;
        std::string firstWrong;
    };
    std::array<Seen, 2> seen;
    // The module's time stands still in each part of the run (both off, both
    // on, both off again) until the samples have seen that part, so each is
    // seen however late the test thread runs.
    const int32_t holds[] = {5000, 25000, 45000};
    const auto partSeen = [&](size_t part) {
        return std::all_of(seen.begin(), seen.end(), [part](const Seen& s) {
            return (part == 0 ? s.offBefore : part == 1 ? s.onInside : s.offAfter) > 0;
        });
    };
    size_t part = 0;
    Open();
    Emulator("hold-at 0 " + std::to_string(holds[0]));
    Run("%\nG90 G61 G1 X10 F3000\nM3 S8000\nG1 X20\nM8\nG1 X30\nM9\nG1 X40\nM5\nG1 X50\nM30\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Machine().IsBusy() && std::chrono::steady_clock::now() < deadline) {
        // X only grows: where the module was when the bits were read lies
        // between the position the machine published before and the counts
        // the driver has received since (the machine publishes its position
        // after the changes of the same read-back).
        const double before = Machine().GetActualPosition()[0];
        const uint32_t bits = m_state.GetModeBits();
        const double after = ModuleCounts()[0] / CountsPerMm;
        for (size_t i = 0; i < seen.size(); ++i) {
            const Mode& mode = modes[i];
            Seen& s = seen[i];
            const bool on = (bits >> mode.bit & 1u) != 0;
            const bool wrong = on ? after < mode.onAt - mode.early - Count || before > mode.offAt + Count
                                  : before > mode.onAt + Count && after < mode.offAt - mode.early - Count;
            if (wrong && s.wrong++ == 0)
                s.firstWrong = (on ? "on" : "off") + std::string(" between X ") + std::to_string(before) + " and " +
                               std::to_string(after);
            s.onInside += on && before > mode.onAt + Count && after < mode.offAt - Count ? 1 : 0;
            s.offBefore += !on && after < mode.onAt - Count ? 1 : 0;
            s.offAfter += !on && before > mode.offAt + Count ? 1 : 0;
        }
        if (part < std::size(holds) && partSeen(part) && m_modules.Stat("held") == 1) {
            if (++part < std::size(holds))
                Emulator("hold-at 0 " + std::to_string(holds[part]));
            Release();
        }
        std::this_thread::yield();
    }
    Release(); // a part never seen leaves the module held
    WaitForEnd();
    EXPECT_EQ(part, std::size(holds)) << "the run was held and seen in each part";
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(ModuleCounts()[0], 50000);
    EXPECT_EQ(m_modules.Stat("underruns"), 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(modes[i].name);
        EXPECT_EQ(seen[i].wrong, 0) << seen[i].firstWrong;
        // The run was seen in each part.
        EXPECT_GT(seen[i].onInside, 0);
        EXPECT_GT(seen[i].offBefore, 0);
        EXPECT_GT(seen[i].offAfter, 0);
        EXPECT_FALSE(m_state.GetModeBit(modes[i].bit));
    }
}

TEST_F(FixtureRunNet, HalfTheFeedOverrideMidRunDoublesTheRemainingTime)
{
    Open();
    RunAlongXPast(20.0);
    const long long before = m_modules.Stat("override");
    Machine().SetFeedOverride(50.0);
    // The override goes on while the module stands at 20 mm.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_modules.Stat("override") == before && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    Release();
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(ModuleCounts()[0], 100000);

    const std::vector<Target> targets = Targets();
    ASSERT_GT(targets.size(), 100u);
    // The override the move ran with at 10 mm (the module may take its first
    // position before the move's own override arrives).
    const auto steady =
        std::find_if(targets.begin(), targets.end(), [](const Target& t) { return t.counts[0] >= 10000; });
    ASSERT_NE(steady, targets.end());
    const int full = steady->feedOverride;
    const auto change = std::find_if(steady, targets.end(), [&](const Target& t) { return t.feedOverride != full; });
    ASSERT_NE(change, targets.end()) << "the override reached the module";
    EXPECT_NEAR(change->feedOverride, full / 2.0, 1.0);
    EXPECT_GT(change->counts[0], 20000);
    EXPECT_LT(change->counts[0], 60000) << "changed mid-run";
    // At the full override the rest would have taken a tick per full/1024 targets.
    const double remaining = static_cast<double>(targets.end() - change - 1);
    const double nominal = remaining * 1024.0 / full;
    const double taken = static_cast<double>(targets.back().tick - change->tick);
    EXPECT_NEAR(taken / nominal, 2.0, 0.05);
}

// The axes' limit is 100 mm/s. A feed at or above it runs at the limit in
// the module's time, at any override; the feeds below it run at their feed
// times the override (up to the 1.5 of their headroom), also next to a move at
// the limit, and no position passes the limit. The module's override acts on
// all it holds at once: a move at the limit whose positions are queued in
// front of a slower feed's runs slower with it (never the slower feed faster),
// and runs at the limit again once the module has passed the slower feed. The
// module holds still at X 125, in the move after the slower feed, until the
// host has seen it there, so that every run measures the same.
TEST_F(FixtureRunNet, FeedsAtTheAxisLimitRunAtTheLimitAndTheOthersAtTheirFeed)
{
    struct Stretch {
        double from, to; // mm along X, clear of the lines' ends
        double feed;     // mm/s at 100 %
        bool queuedBeforeSlower;
    };
    const Stretch stretches[] = {
        {5, 35, 100, true},     // F6000 before F3000: the limit, or slower with it
        {65, 115, 50, false},   // F3000 after it
        {130, 175, 100, false}, // F6000 again
        {185, 205, 150, false}, // F9000: above the limit
    };
    constexpr double Limit = 100.0;
    const std::string program = "%\nG90 G61 G1 X60 F6000\nG1 X120 F3000\nG1 X180 F6000\nG1 X210 F9000\nM30\n";
    Open();
    for (const double percent : {100.0, 150.0}) {
        SCOPED_TRACE(percent);
        Run("%\nG90 G0 X-10\nM30\n");
        WaitForEnd();
        const size_t first = Targets().size();
        Emulator("hold-at 0 125000");
        Machine().SetFeedOverride(percent);
        Run(program);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((m_modules.Stat("held") != 1 || m_modules.Stat("override") != 1024) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(m_modules.Stat("held"), 1);
        EXPECT_EQ(m_modules.Stat("override"), 1024) << "the move at the limit runs at 100 % of its velocity";
        Release();
        WaitForEnd();
        ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
        ASSERT_EQ(ModuleCounts()[0], 210000);
        const std::vector<Target> all = Targets();
        ASSERT_GT(all.size(), first);
        const std::vector<Target> targets(all.begin() + static_cast<long>(first), all.end());
        const auto tickAt = [&](double x) {
            const auto it = std::find_if(targets.begin(), targets.end(),
                                         [&](const Target& t) { return t.counts[0] >= std::lround(x * CountsPerMm); });
            return it != targets.end() ? static_cast<double>(it->tick) : -1.0;
        };
        for (const Stretch& s : stretches) {
            SCOPED_TRACE(s.from);
            const double expected = std::min(Limit, s.feed * percent / 100.0);
            const double ticks = tickAt(s.to) - tickAt(s.from);
            const double mmPerS = (s.to - s.from) / ticks / 0.005;
            // 5 ms ticks; a position's spacing either way.
            const double fastest = (s.to - s.from) / expected / 0.005;
            if (!s.queuedBeforeSlower) {
                EXPECT_NEAR(ticks, fastest, 2.0) << "mm/s " << mmPerS;
                continue;
            }
            const double slowest = (s.to - s.from) / std::min(expected, Limit * 2.0 / 3.0 * percent / 100.0) / 0.005;
            EXPECT_GE(ticks, fastest - 2.0) << "mm/s " << mmPerS;
            EXPECT_LE(ticks, slowest + 2.0) << "mm/s " << mmPerS;
        }
        // No tick takes an axis past its limit: 0.5 mm in 5 ms, and a count.
        for (size_t i = 1; i < targets.size(); ++i) {
            const long long dt = targets[i].tick - targets[i - 1].tick;
            ASSERT_GT(dt, 0);
            EXPECT_LE(std::abs(targets[i].counts[0] - targets[i - 1].counts[0]), dt * 501)
                << "at tick " << targets[i].tick;
        }
        EXPECT_EQ(m_modules.Stat("underruns"), 0);
    }
}

namespace {

class LossyLinkNet : public EmulatedMachine {};

} // namespace

TEST_F(LossyLinkNet, FivePercentLossDuplicatesAndReorderingChangeNoPosition)
{
    const std::string program = "%\nG90 G61 G1 X20 F3000\nG1 Y20\nG2 X0 Y20 I-10 J0\nG1 X0 Y0\nM30\n";
    Open();
    const size_t connect = ExecutedXY().size(); // the position set when the machine connected
    Run(program);
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    std::vector<emulated::Point> clean = ExecutedXY();
    clean.erase(clean.begin(), clean.begin() + static_cast<long>(connect));
    ASSERT_GT(clean.size(), 100u);

    for (const char* fault : {"drop-in 5", "drop-out 5", "dup 5", "reorder 5"})
        Emulator(fault);
    Run(program);
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    const std::vector<emulated::Point> all = ExecutedXY();
    const size_t second = connect + clean.size();
    ASSERT_EQ(all.size(), second + clean.size()) << "every position executed once";
    for (size_t i = 0; i < clean.size(); ++i) {
        ASSERT_EQ(all[second + i].x, clean[i].x) << i;
        ASSERT_EQ(all[second + i].y, clean[i].y) << i;
    }
    EXPECT_GT(m_modules.Stat("dropped_in"), 0) << "the link did lose frames";
    EXPECT_GT(m_modules.Stat("duplicates"), 0);
    EXPECT_EQ(m_modules.Stat("underruns"), 0);
    EXPECT_EQ(ModuleCounts()[0], 0);
}

TEST_F(LossyLinkNet, APausedProgramWithAConditionalDwellResumesToItsEnd)
{
    const int bit = WireInput(150, 13);
    Open();
    for (const char* fault : {"drop-in 5", "drop-out 5", "dup 5", "reorder 5"})
        Emulator(fault);
    Emulator("force " + std::to_string(bit) + " 1");
    ASSERT_TRUE(PollUntil([&] { return Machine().GetInput(150); }, 100));
    // The machine's input picks the branch: a dwell while it is on, else a
    // move down in Z (the dwell itself waits on the test's clock).
    Run("%\nG90 G61 M3 S8000\nM8\nG1 X10 F3000\nIF #I150=1 THEN\nG4 P0.5\nELSE\nG1 Z-1\nENDIF\nM0\nG1 Y10\n"
        "IF #I150=0 THEN\nG4 P0.5\nELSE\nG1 Z-2\nENDIF\nM9\nM5\nM30\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((Machine().GetState() & BackEnd::StatePaused) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(Machine().GetState() & BackEnd::StatePaused) << "M0 pauses";
    EXPECT_EQ(ModuleCounts()[0], 10000);
    EXPECT_EQ(ModuleCounts()[1], 0) << "nothing of the next line ran";
    Machine().Resume();
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_TRUE(Machine().GetState() & BackEnd::StateEndedOk);
    const std::array<int32_t, 6> end = {10000, 10000, -2000, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), end) << "the dwell at X 10, the move down at Y 10";
    EXPECT_EQ(m_modules.Stat("underruns"), 0);
    EXPECT_GT(m_modules.Stat("dropped_in"), 0) << "the link did lose frames";
}
