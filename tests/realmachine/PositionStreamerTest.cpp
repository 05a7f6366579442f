#include "realmachine/PositionStreamer.h"

#include "parameters/AxisParameters.h"

#include "coordinates/SpindleMapping.h"
#include "coordinates/SpindlePoint.h"
#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateChange.h"
#include "realmachine/FakeMotionModule.h"
#include "realmachine/NineAxisMachine.h"
#include "realmachine/PlanSegment.h"
#include "realmachine/StreamHost.h"
#include "realmachine/TraceBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr double CountsPerMm = 1000.0;

// Polls like the back-end: the module's queue level and the trace read-back.
class PollingHost : public StreamHost {
public:
    PollingHost(FakeMotionModule& module, Clock& clock) : m_module(module), m_clock(clock) {}
    void PollIo(bool afterWait) override
    {
        int level = 0;
        if (m_module.PollStatus(&level, nullptr))
            streamer->SetBufferLevel(level);
        if (trace != nullptr)
            trace->Read(m_module.GetExecutedReference(), nullptr);
        streamer->ModuleReached(m_module.GetExecutedReference());
        polls.push_back({m_clock.NowMicros(), sent(), afterWait});
    }
    void CheckBreak() override {}
    void ModuleFeedFactorChanged() override
    {
        if (factorChanged)
            factorChanged();
    }

    struct Poll {
        int64_t micros;
        size_t sentBefore;
        bool afterWait;
    };
    PositionStreamer* streamer = nullptr;
    TraceBuffer* trace = nullptr;
    std::function<size_t()> sent;
    std::function<void()> factorChanged;
    std::vector<Poll> polls;

private:
    FakeMotionModule& m_module;
    Clock& m_clock;
};

PlanSegment LineTo(const AxisVector& from, const AxisVector& to, double vel, int line = 1)
{
    PlanSegment s;
    s.start = from;
    s.end = to;
    s.delta = to - from;
    s.len = s.delta.Length();
    s.vel = vel;
    s.line = line;
    return s;
}

class Streamer : public NineAxisMachine {
protected:
    void SetUp() override
    {
        NineAxisMachine::SetUp();
        StateChange::Init();
        m_host.streamer = &m_streamer;
        m_host.sent = [this] { return m_module.GetSent().size(); };
    }
    void Connect(int bufLimit, TraceBuffer* trace = nullptr)
    {
        AxisVector perUnit;
        perUnit[0] = perUnit[1] = perUnit[2] = CountsPerMm;
        m_streamer.Connect(perUnit, 4, bufLimit, 0, trace);
        m_host.trace = trace;
    }
    // Runs the work as the worker would while the test clock follows every wait.
    void Stream(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        m_clock.RunUntil([&] { return done.load(); });
        worker.join();
        if (error)
            std::rethrow_exception(error);
    }
    void Start(double vmax = 1000.0) { m_streamer.StartNewPolyLine(500.0, vmax, 0.0, true); }
    // Streams 1 mm along X from x and back at 0.1 mm a tick; the direction
    // offset of the sent counts is first on the way out and last at the
    // end, turning between through two moving averages of 7 ticks without a
    // jump of more than slack counts above an even share. Returns the last
    // X count sent.
    int32_t ReversalOffsets(double x, int first, int last, int slack)
    {
        const AxisVector from = Move({{0, x}});
        const AxisVector to = Move({{0, x + 1.0}});
        m_streamer.SetPosition(from);
        Stream([&] {
            Start();
            m_streamer.EmitSegment(LineTo(from, to, 20.0));
            m_streamer.EmitSegment(LineTo(to, from, 20.0));
            m_streamer.ChangeVelocity(0.0);
        });
        const auto sent = m_module.GetSent();
        EXPECT_GT(sent.size(), 20u);
        if (sent.empty())
            return 0;
        const int base = static_cast<int>(std::lround(x * CountsPerMm));
        std::vector<int> offsets;
        for (size_t k = 0; k < sent.size(); ++k) {
            const int nominal =
                k < 10 ? static_cast<int>(k + 1) * 100 : std::max(0, 1000 - static_cast<int>(k - 9) * 100);
            offsets.push_back(sent[k].counts[0] - base - nominal);
        }
        EXPECT_EQ(offsets.front(), first);
        EXPECT_EQ(offsets.back(), last) << "the final point is sent until the offset has turned";
        int between = 0;
        for (size_t k = 1; k < offsets.size(); ++k) {
            EXPECT_LE(offsets[k], offsets[k - 1]) << k;
            EXPECT_LE(offsets[k - 1] - offsets[k], (first - last) / 7 + slack) << "no jump at " << k;
            between += offsets[k] > last && offsets[k] < first;
        }
        EXPECT_GE(between, 10);
        return sent.back().counts[0];
    }
    std::vector<double> SentX() const
    {
        std::vector<double> x;
        for (const auto& s : m_module.GetSent())
            x.push_back(s.counts[0] / CountsPerMm);
        return x;
    }

    FakeClock m_clock{0};
    FakeMotionModule m_module{m_clock, 100000};
    PollingHost m_host{m_module, m_clock};
    PositionStreamer m_streamer{m_module, m_host, m_clock};
};

const AxisVector O;

TEST_F(Streamer, LineIsSampledPerTickAndTheRestCarriesOver)
{
    Connect(100000);
    const struct {
        double length, vel, carry;
        size_t positions;
    } cases[] = {
        {10.3, 100.0, 0.3, 20}, // floor(10.3 / 0.5)
        {10.0, 100.0, 0.0, 20}, // the end itself is a sample
        {0.2, 100.0, 0.2, 0},   // shorter than a step: carried whole
        {1.0, 60.0, 0.1, 3},    // step 0.3
    };
    for (const auto& c : cases) {
        const size_t before = m_module.GetSent().size();
        m_streamer.SetPosition(O);
        Stream([&] {
            Start();
            m_streamer.EmitSegment(LineTo(O, Move({{0, c.length}}), c.vel));
        });
        EXPECT_EQ(m_module.GetSent().size() - before, c.positions) << c.length << " at " << c.vel;
        EXPECT_NEAR(m_streamer.GetCarry(), c.carry, 1e-9) << c.length << " at " << c.vel;
        Stream([&] { m_streamer.ChangeVelocity(0.0); });
    }
}

TEST_F(Streamer, NextSegmentContinuesTheSpacingAndAFasterOneFillsTheGapFirst)
{
    Connect(100000);
    m_streamer.SetPosition(O);
    const AxisVector x103 = Move({{0, 10.3}});
    const AxisVector x203 = Move({{0, 20.3}});
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, x103, 100.0));
        m_streamer.EmitSegment(LineTo(x103, x203, 100.0));
    });
    std::vector<double> x = SentX();
    ASSERT_GE(x.size(), 22u);
    EXPECT_NEAR(x[19], 10.0, 1e-9);
    EXPECT_NEAR(x[20], 10.5, 1e-9); // 0.5 past the last sample, across the joint

    // Slow (step 0.05), then fast (step 0.5): the carried 0.04 is below the new
    // step, so no gap; then slow to a rest of 0.3 and fast in Y.
    m_streamer.SetPosition(O);
    const size_t before = m_module.GetSent().size();
    Stream([&] {
        m_streamer.ChangeVelocity(0.0);
        m_streamer.EmitSegment(LineTo(O, Move({{0, 1.0}}), 10.0));
        m_streamer.EmitSegment(LineTo(Move({{0, 1.0}}), Move({{0, 1.0}, {1, 5.0}}), 100.0));
    });
    const auto sent = m_module.GetSent();
    EXPECT_EQ(sent[before + 19].counts[0], 1000);
    EXPECT_EQ(sent[before + 20].counts[1], 500); // first Y sample one step in
}

TEST_F(Streamer, GapBeforeAFasterSegmentIsFilledFromTheLastSample)
{
    Connect(100000);
    m_streamer.SetPosition(O);
    // Step 0.5 leaves 0.4 of the first line unsampled; the second line at a
    // step of 0.1 first samples that gap at 9.7, 9.8, 9.9, 10.0.
    const AxisVector x99 = Move({{0, 9.9}});
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, x99, 100.0));
        m_streamer.EmitSegment(LineTo(x99, Move({{0, 9.9}, {1, 1.0}}), 20.0));
    });
    const auto sent = m_module.GetSent();
    ASSERT_GE(sent.size(), 25u);
    EXPECT_EQ(sent[18].counts[0], 9500);
    EXPECT_EQ(sent[19].counts[0], 9600);
    EXPECT_EQ(sent[20].counts[0], 9700);
    EXPECT_EQ(sent[21].counts[0], 9800);
    EXPECT_EQ(sent[22].counts[0], 9900);
    EXPECT_EQ(sent[22].counts[1], 0);
    EXPECT_EQ(sent[23].counts[1], 100); // then the new line, spacing kept
}

TEST_F(Streamer, PollsEveryTwentiethPositionAndTracesEverySixtyFifth)
{
    TraceBuffer trace(400, 0, MachineState::Real());
    Connect(100000, &trace);
    m_streamer.SetPosition(O);
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, Move({{0, 50.0}}), 100.0, 7)); // 100 positions each
        m_streamer.EmitSegment(LineTo(Move({{0, 50.0}}), Move({{0, 100.0}}), 100.0, 8));
    });
    std::vector<size_t> pollAt;
    for (const auto& p : m_host.polls)
        if (!p.afterWait)
            pollAt.push_back(p.sentBefore);
    ASSERT_GE(pollAt.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(pollAt[i], 20 * (i + 1));
    // Each poll is followed by a 25 ms pause: 10 of them before the last position.
    const auto sent = m_module.GetSent();
    EXPECT_EQ(sent[199].micros, 9 * PositionStreamer::PollPauseMicros);
    // Trace entries at the 1st, 66th, 131st and 196th position: line 8 begins
    // at the 101st but is traced only from the 131st.
    const struct {
        size_t index;
        int line;
    } reads[] = {{0, 7}, {65, 7}, {100, 7}, {129, 7}, {130, 8}, {195, 8}};
    for (const auto& r : reads) {
        trace.Read(sent[r.index].reference, nullptr);
        EXPECT_EQ(MachineState::Real().GetCurrLine(), r.line) << r.index;
    }
    EXPECT_TRUE(trace.IsEmpty());
}

TEST_F(Streamer, ReversalFlipsTheBacklashOffsetAndTheTraceHandsTheDirectionToTheReadBack)
{
    MachineState& real = MachineState::Real();
    real.SetBacklashOffset(0);
    TraceBuffer trace(400, 0, real);
    Connect(100000, &trace);
    AxisCounts half;
    half[0] = 50; // 0.1 mm of backlash at 1000 counts per mm
    m_streamer.GetCompensation().SetBacklashCounts(half);
    m_streamer.SetPosition(O);
    EXPECT_EQ(m_streamer.GetLastCounts()[0], 50);
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, Move({{0, 1.0}}), 100.0)); // 0.5 mm a tick
        m_streamer.EmitSegment(LineTo(Move({{0, 1.0}}), O, 100.0));
    });
    std::vector<int> counts;
    for (const auto& s : m_module.GetSent())
        counts.push_back(s.counts[0]);
    EXPECT_EQ(counts, (std::vector<int>{550, 1050, 450, -50}));
    // The new direction reaches the reporting state only with the module.
    const auto sent = m_module.GetSent();
    trace.Read(sent[0].reference, nullptr);
    EXPECT_EQ(real.GetBacklashSigns() & 1u, 0u);
    trace.Read(sent.back().reference, nullptr);
    EXPECT_EQ(real.GetBacklashSigns() & 1u, 1u);
    AxisCounts last;
    last[0] = sent.back().counts[0];
    EXPECT_NEAR(m_streamer.GetCompensation().ActPosFromCounts(last, real.GetBacklashSigns(), nullptr)[0], 0.0, 1e-12);
    real.SetBacklashOffset(0);
}

TEST_F(Streamer, BacklashFilterRampsTheOffsetOnAReversal)
{
    // 0.1 mm of backlash on an X of 10 mm/s and 100 mm/s²: the 0.1 mm swing
    // takes two moving averages of 7 ticks.
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.Axis[0].MaxVelocity = 10;
        p.Axis[0].WorkAcceler = 100;
    });
    MachineState& real = MachineState::Real();
    real.SetBacklashOffset(0);
    TraceBuffer trace(400, 0, real);
    Connect(100000, &trace);
    AxisCounts half;
    half[0] = 50;
    m_streamer.GetCompensation().SetBacklashCounts(half);
    ASSERT_TRUE(m_streamer.InitBacklashFilter(*TheAxisParameters()));
    EXPECT_EQ(ReversalOffsets(0.0, 50, -50, 1), -50);
    real.SetBacklashOffset(0);
}

// With the backlash taken from the pitch table, a reversal turns the table's
// whole backlash through the same moving averages, sized to that swing.
TEST_F(Streamer, PitchTableBacklashRampsTheOffsetOnAReversal)
{
    struct PitchTableOnX {
        PitchTableOnX()
        {
            SpindleMapping& map = SpindleMapping::Get(0);
            map.Clear();
            map.EnableBacklash(true);
            map.AddPoint(SpindlePoint(0, 0, 0.1)); // backwards 0.1 mm further on
            map.AddPoint(SpindlePoint(100, 100, 100.1));
            map.EnableMapping(true);
        }
        ~PitchTableOnX()
        {
            SpindleMapping::Get(0).Clear();
            SpindleMapping::Get(0).EnableMapping(false);
            SpindleMapping::Get(0).EnableBacklash(false);
        }
        PitchTableOnX(const PitchTableOnX&) = delete;
        PitchTableOnX& operator=(const PitchTableOnX&) = delete;
    } table;
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.BacklashEna = 3;
        p.Axis[0].MinPosition = 0;
        p.Axis[0].MaxPosition = 100;
        p.Axis[0].MaxVelocity = 10;
        p.Axis[0].WorkAcceler = 100;
    });
    MachineState& real = MachineState::Real();
    real.SetBacklashOffset(0);
    TraceBuffer trace(400, 0, real);
    Connect(100000, &trace);
    // As the machine sets up its compensation when it connects.
    m_streamer.GetCompensation().InitFromParameters(*TheAxisParameters());
    ASSERT_TRUE(m_streamer.InitBacklashFilter(*TheAxisParameters())) << "a filter for the table's backlash";
    // The table's offset is rounded to counts at every point on its own.
    EXPECT_EQ(ReversalOffsets(10.0, 0, -100, 2), 10000 - 100);
    real.SetBacklashOffset(0);
}

TEST_F(Streamer, FullBufferWaitsFortyMillisecondsPerTry)
{
    Connect(10);
    m_streamer.SetPosition(O);
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, Move({{0, 10.0}}), 100.0)); // 20 positions
        m_streamer.ChangeVelocity(0.0);
    });
    const auto sent = m_module.GetSent();
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(m_module.GetOverflows(), 0);
    size_t waits = 0;
    for (const auto& p : m_host.polls)
        if (p.afterWait) {
            ++waits;
            EXPECT_EQ(p.micros % PositionStreamer::FullWaitMicros, 0);
        }
    EXPECT_GT(waits, 0u);
    // Eleven go out at once (the level reported is the one before each
    // command), the twelfth after the first 40 ms wait.
    EXPECT_EQ(sent[10].micros, 0);
    EXPECT_EQ(sent[11].micros, PositionStreamer::FullWaitMicros);
}

// The module's override acts at once on every position it holds, while each
// segment brings its feed factor: a larger factor goes out once the module has
// passed the last position before it, a smaller one at once before its own
// first position: the queued tail of the faster run slows with it, and the
// stream is not held back for it (a queue run down would let the module
// stand mid-cut on a loaded host).
TEST_F(Streamer, TheModulesFeedFactorChangesWhereItsSegmentsBegin)
{
    Connect(60);
    m_streamer.SetPosition(O);
    struct Change {
        double factor;
        size_t sent;
        uint16_t executed;
        int level;
        size_t commands;
    };
    std::vector<Change> changes;
    m_host.factorChanged = [&] {
        const double f = m_streamer.GetModuleFeedFactor();
        changes.push_back({f, m_module.GetSent().size(), m_module.GetExecutedReference(), m_module.GetLevel(),
                           m_module.GetCommands().size()});
        m_module.SetFeedOverride(100.0 * std::min(1.0, f));
    };
    const AxisVector x10 = Move({{0, 10.0}}), x50 = Move({{0, 50.0}}), x60 = Move({{0, 60.0}});
    PlanSegment slow = LineTo(O, x10, 50.0);
    slow.feedFactor = 2.0 / 3.0;
    PlanSegment fast = LineTo(x10, x50, 100.0);
    PlanSegment slowAgain = LineTo(x50, x60, 50.0);
    slowAgain.feedFactor = 2.0 / 3.0;
    size_t slowEnd = 0, fastEnd = 0;
    int fastEndLevel = 0;
    Stream([&] {
        Start();
        m_streamer.EmitSegment(slow);
        slowEnd = m_module.GetSent().size();
        m_streamer.EmitSegment(fast);
        fastEnd = m_module.GetSent().size();
        fastEndLevel = m_module.GetLevel();
        m_streamer.EmitSegment(slowAgain);
        m_streamer.ChangeVelocity(0.0);
    });
    const auto sent = m_module.GetSent();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].factor, 2.0 / 3.0);
    EXPECT_EQ(changes[0].sent, 0u) << "the first run's factor goes out before its positions";
    EXPECT_EQ(changes[1].factor, 1.0);
    EXPECT_GE(TraceBuffer::CmpRefNum(changes[1].executed, sent[slowEnd - 1].reference), 0)
        << "the slow run was executed before the larger factor";
    EXPECT_EQ(changes[2].factor, 2.0 / 3.0);
    EXPECT_EQ(changes[2].sent, fastEnd) << "before the first position of the slow run";
    EXPECT_GT(fastEndLevel, 40) << "the fast run filled the queue";
    EXPECT_EQ(changes[2].level, fastEndLevel) << "the queue was not run down for the smaller factor";
    // A factor sent at a segment's start goes before the segment's velocity:
    // sent at once, it would otherwise send the velocity alone, and a module
    // at rest would take it on an empty queue.
    const auto commands = m_module.GetCommands();
    const auto velocityAfter = [&](size_t from, size_t to) {
        return std::find(commands.begin() + static_cast<long>(from), commands.begin() + static_cast<long>(to),
                         "Velocity 50") != commands.begin() + static_cast<long>(to);
    };
    EXPECT_TRUE(velocityAfter(changes[0].commands, changes[1].commands));
    EXPECT_TRUE(velocityAfter(changes[2].commands, commands.size()));
}

TEST_F(Streamer, FinalPointIsSentOnlyWhenItDiffers)
{
    Connect(100000);
    m_streamer.SetPosition(O);
    Stream([&] {
        Start();
        m_streamer.EmitSegment(LineTo(O, Move({{0, 10.0}}), 100.0)); // ends on a sample
        m_streamer.ChangeVelocity(0.0);
    });
    EXPECT_EQ(m_module.GetSent().size(), 20u);
    Stream([&] {
        m_streamer.EmitSegment(LineTo(Move({{0, 10.0}}), Move({{0, 10.3}}), 100.0)); // 0.3 short of a step
        m_streamer.ChangeVelocity(0.0);
    });
    const auto sent = m_module.GetSent();
    ASSERT_EQ(sent.size(), 21u);
    EXPECT_EQ(sent.back().counts[0], 10300);
    // The short rest runs in one tick at the lowered velocity: 0.3 / 0.005.
    const auto commands = m_module.GetCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Velocity 60"), commands.end());
}

TEST_F(Streamer, ArcSamplesLieOnTheCircleAndKeepTheSpacing)
{
    Connect(100000);
    const double r = 10.0;
    PlanSegment arc;
    arc.isArc = true;
    arc.start = Move({{0, r}});
    arc.end = Move({{1, r}, {2, -2.0}}); // a quarter turn of a helix down by 2
    arc.radius = r;
    arc.startAngle = 0.0;
    arc.endAngle = M_PI / 2;
    arc.len = r * M_PI / 2;
    arc.vel = 100.0;
    m_streamer.SetPosition(arc.start);
    Stream([&] {
        Start();
        m_streamer.EmitSegment(arc);
    });
    const auto sent = m_module.GetSent();
    ASSERT_EQ(sent.size(), 31u); // floor(15.708 / 0.5)
    for (size_t i = 0; i < sent.size(); ++i) {
        const double x = sent[i].counts[0] / CountsPerMm;
        const double y = sent[i].counts[1] / CountsPerMm;
        EXPECT_NEAR(std::hypot(x, y), r, 1.0 / CountsPerMm) << i;
        EXPECT_NEAR(std::atan2(y, x) * r, 0.5 * (i + 1), 2.0 / CountsPerMm) << i;
        EXPECT_NEAR(sent[i].counts[2], -2000.0 * 0.5 * (i + 1) / arc.len, 1.0) << i;
    }
    EXPECT_NEAR(m_streamer.GetCarry(), arc.len - 31 * 0.5, 1e-9);
}

TEST_F(Streamer, LostLinkRaisesTheNetworkErrorAtTheNextPosition)
{
    Connect(100000);
    m_streamer.SetPosition(O);
    Stream([&] { Start(); });
    m_module.SetLinkUp(false);
    Stream([&] { m_streamer.NextPosition(Move({{0, 1.0}}), PositionStreamer::Interpolated); });
    EXPECT_FALSE(m_streamer.IsLinkUp());
    try {
        Stream([&] { m_streamer.NextPosition(Move({{0, 2.0}}), PositionStreamer::Interpolated); });
        ADD_FAILURE() << "no error";
    } catch (const Error_t& e) {
        EXPECT_EQ(e.GetCode(), -1201);
    }
}

} // namespace
