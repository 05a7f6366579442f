#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/Error_t.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/MotionLimits.h"
#include "motion/JogRequest.h"
#include "motion/SimTestSupport.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/ChainRunner.h"
#include "realmachine/FakeMotionModule.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double CountsPerMm = StreamingMachine::CountsPerMm;
constexpr int XY = 2; // plane numbers: the normal axis
constexpr int XZ = 1;

AxisVector At(double x, double y, double z = 0.0)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// What the interpreter sends for G64 (on) and G61 (off).
StateCmd PathMode(bool blending)
{
    StateCmd cmd('G', 62);
    cmd.flag = blending;
    return cmd;
}

class TestMachine : public RealMachine {
public:
    using RealMachine::CommandWaiting;
    using RealMachine::RealMachine;
};

// X, Y, Z at 1000 counts/mm and 100 mm/s, C as the knife axis; a motion
// controller with 512 places; every wait of the worker moves the clock on.
class RealMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StreamingMachine::Configure(m_context, -1000, 1000, false, true);
        m_machine.SetMachineState(&m_state);
        ASSERT_TRUE(m_machine.Connect(6, 512)); // C is the sixth
        ASSERT_TRUE(m_machine.StartThread());
    }

    // Runs the script as a program and waits until the worker is idle again.
    void Run(std::function<void(FrontEnd&)> script)
    {
        m_runner.script = std::move(script);
        m_machine.RunProgram();
        m_runner.AwaitFinished();
        m_machine.SyncChain();
    }
    std::array<int32_t, FakeMotionModule::MaxAxes> Counts(const AxisVector& p) const
    {
        std::array<int32_t, FakeMotionModule::MaxAxes> c{};
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int32_t>(std::lround(p[i] * CountsPerMm));
        return c;
    }
    std::vector<AxisVector> SentPoints() const
    {
        std::vector<AxisVector> points;
        for (const auto& s : m_module.GetSent())
            points.push_back(At(s.counts[0] / CountsPerMm, s.counts[1] / CountsPerMm, s.counts[2] / CountsPerMm));
        return points;
    }
    // A 12 mm bump in the middle of a 20 x 20 mm map from X 0, Y yMin under
    // the G54 frame; null when the frame is not surface-mapped.
    Transformation* MapBump(double yMin)
    {
        SurfaceMapping& map = TheSurfaceMapping();
        if (!map.SetBoundaries(0, yMin, 20, yMin + 20, 3, 3) || !map.SetValue(1, 1, 12.0))
            return nullptr;
        m_state.SetCurrOffsetFromFile(1);
        m_state.SetCurrTransLevel(false, true);
        Transformation* trans = m_state.GetActiveTrans();
        if (trans != nullptr)
            trans->SetMapping(true);
        return trans != nullptr && trans->IsSurfaceMapped() ? trans : nullptr;
    }
    void Unmap(Transformation& trans)
    {
        trans.SetMapping(false);
        TheSurfaceMapping().Clear();
        m_state.SetCurrOffsetFromFile(0);
    }
    bool Has(const std::string& command) const
    {
        const auto c = m_module.GetCommands();
        return std::find(c.begin(), c.end(), command) != c.end();
    }

    AppContext m_context;
    SteppingClock m_clock;
    FakeMotionModule m_module{m_clock, 512};
    MachineState m_state{"Real"};
    ChainRunner m_runner;
    TestMachine m_machine{&m_runner, m_module, m_clock};
};

double DistanceToSegment(const AxisVector& p, const AxisVector& a, const AxisVector& b)
{
    const AxisVector d = b - a;
    const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = l2 > 0.0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + d * t)).Length();
}

TEST_F(RealMachineTest, ProgramIsStreamedOnItsPathToItsEnd)
{
    // A square side, a side, a half circle back over the top and down: exact stop.
    Run([](FrontEnd& f) {
        f.AddLine(At(10, 0), 50, false, nullptr, false);
        f.AddLine(At(10, 10), 50, false, nullptr, false);
        f.AddArc(At(0, 10), XyzVector(5, 10, 0), 50, XY, false);
        f.AddLine(At(0, 0), 50, false, nullptr, false);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedOk);
    const auto points = SentPoints();
    ASSERT_GT(points.size(), 100u);
    for (const AxisVector& p : points) {
        const double line =
            std::min({DistanceToSegment(p, At(0, 0), At(10, 0)), DistanceToSegment(p, At(10, 0), At(10, 10)),
                      DistanceToSegment(p, At(0, 10), At(0, 0))});
        const double arc = p[1] >= 10.0 - 1e-9 ? std::fabs(std::hypot(p[0] - 5, p[1] - 10) - 5) : 1e9;
        EXPECT_LE(std::min(line, arc), 1.0 / CountsPerMm + 1e-9) << p[0] << " " << p[1];
    }
    // The arc passes its top.
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const AxisVector& p) { return p[1] > 14.99; }));
    EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
    EXPECT_EQ(m_module.GetLevel(), 0);
    EXPECT_EQ(m_module.GetUnderruns(), 0);
    EXPECT_TRUE(AxisVectorsEqual(m_machine.GetActualPosition(), At(0, 0)));
    EXPECT_TRUE(AxisVectorsEqual(m_state.GetCurrPos(), At(0, 0)));
    EXPECT_EQ(m_module.GetOverflows(), 0);
}

TEST_F(RealMachineTest, FeedMovesRunAtTheirFeedAndRapidsAtTheAxisLimit)
{
    // 30 mm/s is sent as 45 with the module's override at 2/3; a rapid runs at
    // the slowest moving axis's limit.
    Run([](FrontEnd& f) { f.AddLine(At(30, 0), 30, false, nullptr, false); });
    Run([](FrontEnd& f) { f.AddLine(At(30, 40), -1, true, nullptr, false); });
    EXPECT_TRUE(Has("Velocity 45"));
    EXPECT_TRUE(Has("Feed 66"));
    EXPECT_TRUE(Has("Velocity 100"));
    EXPECT_TRUE(Has("Feed 100"));
    EXPECT_EQ(m_module.GetCounts(), Counts(At(30, 40)));
}

TEST_F(RealMachineTest, FeedAtOrNearTheAxisLimitRunsAtItsFeedAndNoOverridePassesTheLimit)
{
    // The axes' limit is 100 mm/s. Where the headroom of 1.5 would pass it, the
    // move is sent at the limit and the module's override scaled so that 100 %
    // is still the programmed feed; 150 % then stops at the limit.
    struct Case {
        double feed, percent;
        const char* velocity;
        const char* override;
    };
    const Case cases[] = {
        {100, 100, "Velocity 100", "Feed 100"}, // at the limit: runs at the limit
        {80, 100, "Velocity 100", "Feed 80"},   // 1.5 x 80 is cut: still 80
        {80, 150, "Velocity 100", "Feed 100"},  // 150 % of 80 stops at the limit
        {250, 100, "Velocity 100", "Feed 100"}, // above the limit: the limit
        {50, 50, "Velocity 75", "Feed 33"},     // headroom untouched: 2/3 of 50 %
    };
    const auto sentSince = [&](size_t from, const std::string& command) {
        const auto c = m_module.GetCommands();
        return std::find(c.begin() + static_cast<std::ptrdiff_t>(std::min(from, c.size())), c.end(), command) !=
               c.end();
    };
    // The override in force: a repeated value is not sent again.
    const auto lastFeed = [&] {
        const auto c = m_module.GetCommands();
        const auto it =
            std::find_if(c.rbegin(), c.rend(), [](const std::string& s) { return s.rfind("Feed ", 0) == 0; });
        return it != c.rend() ? *it : std::string();
    };
    double x = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        const size_t from = m_module.GetCommands().size();
        m_machine.SetFeedOverride(c.percent);
        x = x > 0.0 ? 0.0 : 30.0;
        Run([&](FrontEnd& f) { f.AddLine(At(x, 0), c.feed, false, nullptr, false); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_TRUE(sentSince(from, c.velocity));
        EXPECT_EQ(lastFeed(), c.override);
        EXPECT_EQ(m_module.GetCounts(), Counts(At(x, 0)));
    }
    // An arc whose headroom passes the limit runs at its feed too.
    m_machine.SetFeedOverride(100);
    Run([](FrontEnd& f) {
        f.AddLine(At(0, 0), 30, false, nullptr, false);
        f.AddArc(At(20, 0), XyzVector(10, 0, 0), 90, XY, true);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_EQ(lastFeed(), "Feed 90");
    EXPECT_EQ(m_module.GetCounts(), Counts(At(20, 0)));
}

TEST_F(RealMachineTest, ChainDropsOrRefusesWhatCannotMove)
{
    const struct {
        const char* name;
        bool knife;
        std::function<void(FrontEnd&)> script;
        int error;
        AxisVector end;
    } cases[] = {
        {"zero line", false, [](FrontEnd& f) { f.AddLine(At(0, 0), 50, false, nullptr, false); }, 0, At(0, 0)},
        {"feed 0", false, [](FrontEnd& f) { f.AddLine(At(5, 0), 0, false, nullptr, false); },
         CodeNumber(ErrorCode::FeedTooSmall), At(0, 0)},
        {"XZ arc with the knife", true, [](FrontEnd& f) { f.AddArc(At(10, 0, 0), XyzVector(5, 0, 0), 50, XZ, false); },
         CodeNumber(ErrorCode::KnifeArcPlane), At(0, 0)},
        {"flat XZ arc with the knife", true,
         [](FrontEnd& f) { f.AddArc(At(0, 0, 0.01745), XyzVector(-0.5, 0, 0), 40, XZ, false); },
         CodeNumber(ErrorCode::KnifeArcPlane), At(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.SetCurrPos(At(0, 0));
        m_state.SetTangentialMode(c.knife);
        m_state.SetModeBit(MsbPathMode, false);
        Run(c.script);
        EXPECT_EQ(m_runner.errorCode.load(), c.error);
        const auto counts = m_module.GetCounts();
        EXPECT_NEAR(counts[0], c.end[0] * CountsPerMm, 1.0);
        EXPECT_NEAR(counts[1], c.end[1] * CountsPerMm, 1.0);
        EXPECT_NEAR(counts[2], c.end[2] * CountsPerMm, 1.0);
        // Back to the origin for the next case.
        m_state.SetTangentialMode(false);
        Run([](FrontEnd& f) { f.AddLine(At(0, 0), -1, true, nullptr, false); });
        ASSERT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
    }
}

TEST_F(RealMachineTest, FlatArcRunsAsLineAtTheLineFeed)
{
    // Radius 0.5: an arc keeps to sqrt(1000 * 0.5) for its centripetal
    // acceleration, a line runs at 1.5 × 40 under the 2/3 override.
    const double a = 2.0 * 3.14159265358979323846 / 180.0;
    const struct {
        const char* name;
        AxisVector end;
        const char* velocity;
    } cases[] = {
        {"2 degrees: the sagitta is below the tolerance", At(-0.5 + 0.5 * std::cos(a), 0.5 * std::sin(a)),
         "Velocity 60"},
        {"90 degrees", At(-0.5, 0.5), "Velocity 22.3607"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.SetCurrPos(At(0, 0));
        Run([&](FrontEnd& f) { f.AddArc(c.end, XyzVector(-0.5, 0, 0), 40, XY, false); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_TRUE(Has(c.velocity));
        EXPECT_EQ(m_module.GetCounts(), Counts(c.end));
        Run([](FrontEnd& f) { f.AddLine(At(0, 0), -1, true, nullptr, false); });
    }
}

TEST_F(RealMachineTest, KnifeRapidTurnsTheShortWay)
{
    m_state.SetTangentialMode(true);
    const struct {
        double target;  // degrees
        int32_t counts; // where the knife stands
    } cases[] = {
        {350.0, -10000},  // −10°, not +350°
        {20.0, 20000},    // from 350: +30°
        {20.0, 20000},    // no turn
        {-170.0, 190000}, // from 20: +170°
    };
    int32_t previous = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const size_t before = m_module.GetSent().size();
        AxisVector target;
        target[5] = c.target;
        Run([&](FrontEnd& f) { f.AddLine(target, -1, true, nullptr, false); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_EQ(m_module.GetCounts()[5], c.counts);
        const auto sent = m_module.GetSent();
        for (size_t k = before; k < sent.size(); ++k) {
            EXPECT_GE(sent[k].counts[5], std::min(previous, c.counts));
            EXPECT_LE(sent[k].counts[5], std::max(previous, c.counts));
        }
        EXPECT_NEAR(std::remainder(m_machine.GetActualPosition()[5] - c.target, 360.0), 0.0, 1e-9);
        previous = c.counts;
    }
    m_state.SetTangentialMode(false);
}

// Positioned between cuts, outside tangential mode, the knife of a knife
// cutter turns the short way too: it stands for one angle in every turn.
TEST_F(RealMachineTest, KnifeRapidTurnsTheShortWayOutsideTangentialMode)
{
    ASSERT_FALSE(m_state.IsTangentialMode());
    const struct {
        double target;  // degrees
        int32_t counts; // where the knife stands
    } cases[] = {
        {350.0, -10000},  // −10°, not +350°
        {-200.0, 160000}, // from 350: +170°, not −190°
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        AxisVector target;
        target[5] = c.target;
        Run([&](FrontEnd& f) { f.AddLine(target, -1, true, nullptr, false); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_EQ(m_module.GetCounts()[5], c.counts);
        EXPECT_NEAR(std::remainder(m_machine.GetActualPosition()[5] - c.target, 360.0), 0.0, 1e-9);
    }
}

// A bump of 12 mm over a 20 x 20 mm map under the G54 frame: a work line is
// cut into chords of about one tick, so every position stays on the surface.
TEST_F(RealMachineTest, SurfaceMappedLineFollowsTheSurfaceInChordsOfOneTick)
{
    Transformation* trans = MapBump(0);
    ASSERT_NE(trans, nullptr);
    m_state.SetCurrPos(At(0, 0));
    const size_t before = m_module.GetSent().size();
    Run([](FrontEnd& f) { f.AddLine(At(20, 20), 10, false, nullptr, false); });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    const auto sent = m_module.GetSent();
    ASSERT_GT(sent.size() - before, 100u);
    double worst = 0;
    for (size_t k = before; k < sent.size(); ++k) {
        const AxisVector machine =
            At(sent[k].counts[0] / CountsPerMm, sent[k].counts[1] / CountsPerMm, sent[k].counts[2] / CountsPerMm);
        const AxisVector w = trans->MachineToWork(machine);
        // Rounding to counts moves a point off the steep surface by up to
        // 1.4 µm; chords of three ticks would add as much again.
        worst = std::max({worst, std::fabs(w[2]), std::fabs(w[1] - w[0])});
    }
    EXPECT_LT(worst, 2e-3);
    const AxisVector end = trans->WorkToMachine(At(20, 20));
    EXPECT_EQ(m_module.GetCounts(), Counts(end));
    Unmap(*trans);
}

// A jog along X over a 12 mm bump in the middle of the map: the tool keeps
// its height over the surface instead of cutting straight through the bump.
TEST_F(RealMachineTest, JogOverASurfaceMapFollowsTheSurface)
{
    Transformation* trans = MapBump(-10);
    ASSERT_NE(trans, nullptr);
    const size_t before = m_module.GetSent().size();
    JogRequest jog;
    jog.axis = 0;
    jog.positive = true;
    jog.step = 20;
    jog.feed = 10;
    m_machine.Jog(jog);
    while (m_machine.IsBusy())
        std::this_thread::yield();
    m_machine.SyncChain();
    const auto points = SentPoints();
    ASSERT_GT(points.size() - before, 100u);
    double worst = 0;
    double highest = 0;
    for (size_t k = before; k < points.size(); ++k) {
        const AxisVector w = trans->MachineToWork(points[k]);
        worst = std::max({worst, std::fabs(w[2]), std::fabs(w[1])});
        highest = std::max(highest, points[k][2]);
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_NEAR(highest, 12.0, 0.1);
    EXPECT_EQ(m_module.GetCounts(), Counts(At(20, 0)));
    Unmap(*trans);
}

TEST_F(RealMachineTest, StateCommandsEndBlendingAndReachTheStateWithTheModule)
{
    const struct {
        StateCmd cmd;
        bool flushes;
    } cases[] = {
        {StateCmd('G', 1), false},
        {StateCmd('F', -1), false},
        {StateCmd('M', 8), true},
        {StateCmd('S', -1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.cmd.code) + std::to_string(c.cmd.num));
        m_state.SetModeBit(MsbFloodCoolant, false);
        size_t before = 0;
        size_t after = 0;
        bool coolantEarly = true;
        Run([&](FrontEnd& f) {
            f.AddCmd(PathMode(true));
            const size_t base = m_module.GetSent().size();
            f.AddLine(At(20, 0), 50, false, nullptr, false);
            before = m_module.GetSent().size() - base;
            StateCmd cmd = c.cmd;
            cmd.arg = c.cmd.code == 'F' || c.cmd.code == 'S' ? 1000.0 : 0.0;
            f.AddCmd(cmd);
            after = m_module.GetSent().size() - base;
            coolantEarly = m_state.GetModeBit(MsbFloodCoolant);
            f.AddLine(At(0, 0), 50, false, nullptr, false);
        });
        EXPECT_EQ(before, 0u) << "the first segment waits for the next";
        EXPECT_EQ(after > before, c.flushes);
        if (c.cmd.code == 'M') {
            EXPECT_FALSE(coolantEarly) << "the change waits for the module";
            EXPECT_TRUE(m_state.GetModeBit(MsbFloodCoolant));
        }
        EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
    }
}

// The switch into a program's own frames (sent as a program starts) waits
// for the machine when a work offset is selected: the look-ahead takes the
// frame over from the reporting state once that has switched as well. The
// switch back to the global level and a switch in machine coordinates go
// with the module like any other change.
TEST_F(RealMachineTest, TheSwitchIntoAProgramsOwnFramesWaitsForTheMachine)
{
    const struct {
        const char* name;
        int workOffset;
        bool global; // the level switched to
        bool waits;
    } cases[] = {
        {"own frames of G54", 1, false, true},
        {"back to the global level in G54", 1, true, false},
        {"own frames in machine coordinates", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.SetCurrOffsetFromFile(c.workOffset);
        m_state.SetCurrTransLevel(!c.global, false);
        bool atRest = false;
        bool reportingSwitched = false;
        Run([&](FrontEnd& f) {
            f.AddLine(At(10, 0), 50, false, nullptr, false);
            StateCmd level('G', 69);
            level.flag = c.global;
            f.AddCmd(level);
            atRest = m_module.GetLevel() == 0 && m_module.GetCounts() == Counts(At(10, 0));
            reportingSwitched = m_state.IsTransLevelGlobal() == c.global;
            f.AddLine(At(0, 0), 50, false, nullptr, false);
        });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_EQ(atRest, c.waits);
        EXPECT_EQ(reportingSwitched, c.waits);
        EXPECT_EQ(m_state.IsTransLevelGlobal(), c.global) << "the reporting state switches with the module";
        EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
        m_state.SetCurrTransLevel(true, true);
        m_state.SetCurrOffsetFromFile(0);
    }
}

TEST_F(RealMachineTest, DwellWaitsForTheQueueAndThenItsTime)
{
    int64_t dwellStart = 0;
    Run([&](FrontEnd& f) {
        f.AddLine(At(10, 0), 50, false, nullptr, false);
        StateCmd g4('G', 4);
        g4.arg = 1.5;
        m_clock.hook = [&](int) {
            if (dwellStart == 0 && m_module.GetLevel() == 0 && m_module.GetCounts() == Counts(At(10, 0)))
                dwellStart = m_clock.NowMicros();
        };
        f.AddCmd(g4);
        m_clock.hook = nullptr;
        const int64_t now = m_clock.NowMicros();
        EXPECT_GE(now - dwellStart, 1500000);
        EXPECT_LT(now - dwellStart, 1500000 + 2 * RealMachine::DelayStepMicros);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_NE(dwellStart, 0) << "the dwell began once the module had run its queue";
}

TEST_F(RealMachineTest, ShortLineIsDroppedOnlyWhenBlending)
{
    // 0.8 µm: above the position tolerance, below a tenth of the path tolerance.
    const AxisVector first = At(0, 0);
    for (const bool blending : {true, false}) {
        SCOPED_TRACE(blending ? "G64" : "G61");
        const size_t before = m_module.GetSent().size();
        Run([&](FrontEnd& f) {
            f.AddCmd(PathMode(blending));
            f.AddLine(At(0.0008, 0), 50, false, nullptr, false);
            f.AddLine(At(0, 5), 50, false, nullptr, false);
        });
        const auto sent = m_module.GetSent();
        const bool visited = std::any_of(sent.begin() + static_cast<long>(before), sent.end(),
                                         [](const FakeMotionModule::Sent& s) { return s.counts[0] == 1; });
        EXPECT_EQ(visited, !blending);
        EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 5)));
        Run([&](FrontEnd& f) { f.AddLine(first, -1, true, nullptr, false); });
    }
}

TEST_F(RealMachineTest, BusyRunIsAnsweredAndIgnored)
{
    Gate gate;
    const int first = m_clock.sleeps.load();
    m_clock.hook = [&](int sleep) {
        if (sleep == first + 4)
            gate.Hold();
    };
    m_runner.script = [](FrontEnd& f) { f.AddLine(At(50, 0), 50, false, nullptr, false); };
    m_machine.RunProgram();
    gate.AwaitHeld();
    std::thread second([&] { m_machine.RunProgram(); });
    while (!m_machine.CommandWaiting())
        std::this_thread::yield();
    gate.Release();
    second.join();
    m_runner.AwaitFinished();
    m_machine.SyncChain();
    m_clock.hook = nullptr;
    EXPECT_EQ(m_runner.runs.load(), 1);
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_EQ(m_module.GetCounts(), Counts(At(50, 0)));
}

TEST_F(RealMachineTest, StopsByStateAndRunMode)
{
    enum When { Idle, Moving, Paused };
    const struct {
        const char* name;
        When when;
        bool deferStops; // M53 P0 in the reporting state: no stop is held back by it
        RunMode mode;
        int error;
        bool deferred;
    } cases[] = {
        {"idle", Idle, false, RunMode::Program, 0, false},
        {"moving", Moving, false, RunMode::Program, CodeNumber(ErrorCode::UserBreak), false},
        {"paused at M0", Paused, false, RunMode::Program, CodeNumber(ErrorCode::UserBreak), false},
        {"paused with stops deferred", Paused, true, RunMode::Program, CodeNumber(ErrorCode::UserBreak), false},
        {"paused in the start macro", Paused, false, RunMode::StartMacro, CodeNumber(ErrorCode::UserBreak), false},
        {"moving with M53 P0", Moving, true, RunMode::Program, CodeNumber(ErrorCode::UserBreak), false},
        {"start macro", Moving, false, RunMode::StartMacro, CodeNumber(ErrorCode::UserBreak), false},
        {"end macro", Moving, false, RunMode::EndMacro, CodeNumber(ErrorCode::UserBreak), false},
        {"stop macro", Moving, false, RunMode::StopMacro, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.SetModeBit(MsbStopDeferred, c.deferStops);
        if (c.when == Idle) {
            m_machine.Stop();
            EXPECT_EQ(m_machine.GetNoMotionTimer(), 1) << "the end-of-motion timer starts";
            EXPECT_FALSE(m_machine.GetState() & BackEnd::StateBreak);
            m_machine.PollIo(); // one tick of the timer
            EXPECT_EQ(m_machine.GetNoMotionTimer(), 2);
            continue;
        }
        const size_t sentBefore = m_module.GetSent().size();
        Gate gate;
        // Held a few waits into the second line, the module on its way.
        std::atomic<int> armed{0};
        m_clock.hook = [&](int) {
            if (armed.load() > 0 && armed.fetch_sub(1) == 1)
                gate.Hold();
        };
        const When when = c.when;
        const RunMode mode = c.mode;
        std::atomic<bool> deferredSeen{false};
        m_runner.script = [&, when, mode](FrontEnd& f) {
            f.SetRunMode(mode);
            f.AddLine(At(100, 0), 50, false, nullptr, false);
            if (when == Paused)
                f.AddCmd(StateCmd('M', 0));
            armed = 10;
            f.AddLine(At(0, 0), 50, false, nullptr, false);
            // The stop has been served by now; a deferred one is only reported.
            deferredSeen = (m_machine.GetState() & BackEnd::StateDeferredBreak) != 0;
            f.SetRunMode(RunMode::Program);
        };
        if (when == Paused) {
            m_clock.hook = nullptr;
            m_machine.RunProgram();
            while (!(m_machine.GetState() & BackEnd::StatePaused))
                std::this_thread::yield();
            m_machine.Stop();
        } else {
            m_machine.RunProgram();
            StopWhileHeld(m_machine, gate);
        }
        m_runner.AwaitFinished();
        m_machine.SyncChain();
        m_clock.hook = nullptr;
        EXPECT_EQ(m_runner.errorCode.load(), c.error);
        EXPECT_EQ(deferredSeen.load(), c.deferred);
        const int state = m_machine.GetState();
        EXPECT_FALSE(state & BackEnd::StateDeferredBreak) << "cleared when the run ends";
        EXPECT_FALSE(state & BackEnd::StateBusy);
        EXPECT_EQ((state & BackEnd::StateEndedOk) != 0, c.error == 0);
        EXPECT_EQ((state & BackEnd::StateEndedError) != 0, c.error != 0);
        EXPECT_EQ(m_module.GetLevel(), 0);
        // Where the module stands is where the machine says it is and plans from.
        const auto counts = m_module.GetCounts();
        const AxisVector actual = m_machine.GetActualPosition();
        EXPECT_NEAR(actual[0] * CountsPerMm, counts[0], 1e-6);
        EXPECT_NEAR(actual[1] * CountsPerMm, counts[1], 1e-6);
        if (c.error != 0 && when == Moving) {
            EXPECT_TRUE(Has("Feed 0"));
            EXPECT_TRUE(Has("ClearBuffer"));
            EXPECT_GT(counts[0], 0) << "stopped on the way";
        }
        if (c.error == 0) {
            EXPECT_EQ(counts, Counts(At(0, 0)));
        }
        EXPECT_GT(m_module.GetSent().size(), sentBefore);
        // The next run starts from there and ends where it is told.
        m_state.SetModeBit(MsbStopDeferred, false);
        Run([](FrontEnd& f) { f.AddLine(At(0, 0), 50, false, nullptr, false); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
        EXPECT_TRUE(AxisVectorsEqual(m_machine.GetActualPosition(), At(0, 0)));
    }
}

TEST_F(RealMachineTest, OverridesReachTheModuleWithTheMove)
{
    m_machine.SetFeedOverride(80);
    EXPECT_FALSE(Has("Feed 53")) << "an idle change waits for the next move";
    Run([](FrontEnd& f) { f.AddLine(At(10, 0), 50, false, nullptr, false); });
    EXPECT_TRUE(Has("Feed 53"));
    Run([](FrontEnd& f) { f.AddLine(At(0, 0), -1, true, nullptr, false); });
    EXPECT_TRUE(Has("Feed 80"));

    Run([](FrontEnd& f) { f.SetMaxRpm(11000); });
    m_machine.SetSpindleOverride(120);
    EXPECT_TRUE(Has("Spindle 110"));
    const size_t count = m_module.GetCommands().size();
    m_machine.SetSpindleOverride(120);
    EXPECT_EQ(m_module.GetCommands().size(), count) << "a repeat sends nothing";
    EXPECT_DOUBLE_EQ(m_machine.GetSpindleOverride(), 120.0);
    EXPECT_DOUBLE_EQ(m_machine.GetFeedOverride(), 80.0);
}

TEST_F(RealMachineTest, LostLinkEndsTheRunWithTheNetworkError)
{
    m_module.SetLinkUp(false);
    Run([](FrontEnd& f) {
        f.AddLine(At(10, 0), 50, false, nullptr, false);
        f.AddLine(At(10, 10), 50, false, nullptr, false);
    });
    EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::NetworkError));
    EXPECT_FALSE(m_machine.IsLinkUp());
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedError);
    // Nothing moves any more, and the worker still answers.
    Run([](FrontEnd& f) { f.AddLine(At(5, 0), 50, false, nullptr, false); });
    EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::NetworkError));
}

// Where the module last confirmed the axes is told in the display's unit:
// lengths in inch when the display shows inch, the knife's angle in degrees.
TEST_F(RealMachineTest, TheLostLinkReportGivesThePositionInTheDisplaysUnit)
{
    const struct {
        bool inch;
        const char* position;
    } cases[] = {
        {false, "(machine coordinates): X 25.400 Y 50.800 Z -12.700 C 90.000;"},
        {true, "(machine coordinates, inch): X 1.0000 Y 2.0000 Z -0.5000 C 90.000;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inch ? "inch" : "mm");
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.DisplayInch = c.inch; });
        FakeMotionModule module{m_clock, 512};
        ChainRunner runner;
        TestMachine machine{&runner, module, m_clock};
        machine.SetMachineState(&m_state);
        ASSERT_TRUE(machine.Connect(6, 512));
        ASSERT_TRUE(machine.StartThread());
        AxisVector target = At(25.4, 50.8, -12.7);
        target[5] = 90.0;
        runner.script = [&](FrontEnd& f) { f.AddLine(target, -1, true, nullptr, false); };
        machine.RunProgram();
        runner.AwaitFinished();
        machine.SyncChain();
        ASSERT_EQ(runner.errorCode.load(), 0);

        module.SetLinkUp(false);
        runner.script = [](FrontEnd& f) { f.AddLine(At(0, 0), 50, false, nullptr, false); };
        machine.RunProgram();
        runner.AwaitFinished();
        machine.SyncChain();
        ASSERT_FALSE(machine.IsLinkUp());
        const std::string report = machine.LinkLossReport();
        EXPECT_NE(report.find(std::string("Last position the module confirmed ") + c.position), std::string::npos)
            << report;
    }
}

TEST_F(RealMachineTest, MachineStopOfTheModuleEndsTheRun)
{
    const struct {
        uint16_t status;
        ErrorCode code;
    } cases[] = {{0x2, ErrorCode::EmergencyStop}, {0x8, ErrorCode::LimitSwitch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CodeNumber(c.code));
        const int first = m_clock.sleeps.load();
        m_clock.hook = [&](int sleep) {
            if (sleep == first + 3)
                m_module.SetStatus(c.status);
        };
        Run([](FrontEnd& f) { f.AddLine(At(100, 0), 50, false, nullptr, false); });
        m_clock.hook = nullptr;
        m_module.SetStatus(0);
        EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(c.code));
        EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedError);
        EXPECT_FALSE(m_machine.GetState() & BackEnd::StateEndedOk);
        EXPECT_EQ(m_module.GetLevel(), 0);
        EXPECT_LT(m_module.GetCounts()[0], 100 * CountsPerMm);
        Run([](FrontEnd& f) { f.AddLine(At(0, 0), -1, true, nullptr, false); });
        EXPECT_EQ(m_module.GetCounts(), Counts(At(0, 0)));
    }
}

TEST_F(RealMachineTest, MoveToLiftsToSafeHeightFirst)
{
    m_machine.MoveTo(At(20, 10, -5), 0.0, 0.0, false);
    // Answered once accepted: the move runs on.
    while (m_machine.IsBusy())
        std::this_thread::yield();
    EXPECT_EQ(m_module.GetCounts(), Counts(At(20, 10, -5)));
    const auto points = SentPoints();
    // Up (already there), across at Z 0, then down.
    for (const AxisVector& p : points) {
        const bool across = std::fabs(p[2]) < 1e-9;
        const bool down = std::fabs(p[0] - 20) < 1e-9 && std::fabs(p[1] - 10) < 1e-9;
        EXPECT_TRUE(across || down) << p[0] << " " << p[1] << " " << p[2];
    }
    EXPECT_FALSE(m_machine.GetState() & BackEnd::StateBusy);
}

TEST_F(RealMachineTest, ActualPositionIsReadWholeWhileTheWorkerMoves)
{
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const AxisVector p = m_machine.GetActualPosition();
            if (std::fabs(p[0] - p[1]) > 1e-9)
                ++torn;
            ++reads;
            (void)m_machine.GetActualFeed();
            (void)m_machine.GetBufferLevel();
        }
    });
    // The worker goes on only once the reader has looked a few times in between.
    m_clock.hook = [&](int) {
        const int target = reads.load() + 3;
        while (reads.load() < target)
            std::this_thread::yield();
    };
    Run([](FrontEnd& f) { f.AddLine(At(40, 40), 50, false, nullptr, false); });
    m_clock.hook = nullptr;
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(AxisVectorsEqual(m_machine.GetActualPosition(), At(40, 40)));
}

} // namespace

namespace {

// The I/O side as the worker sees it: what it switched, how often it was
// polled, and a machine stop to report from a chosen poll on.
class RecordingIo final : public RealMachineIo {
public:
    void Poll(bool) override { ++polls; }
    ErrorCode CheckMachineStop(bool) override
    {
        return stopFromPoll > 0 && polls.load() >= stopFromPoll ? stop : ErrorCode::Ok;
    }
    // The mist nozzles (outputs 20 to 23) switch at once.
    void SetOutput(int signal, bool on, bool unbuffered, OutputQueue&) override
    {
        if (signal >= 20 && signal <= 23)
            switched.push_back((on ? "+" : "-") + std::to_string(signal) + (unbuffered ? "" : " synced"));
    }

    std::atomic<int> polls{0};
    int stopFromPoll = 0;
    ErrorCode stop = ErrorCode::Ok;
    std::vector<std::string> switched;
};

TEST_F(RealMachineTest, ReadBackCountsTravelAndSwitchesTheMistNozzleOfTheDirection)
{
    RecordingIo io;
    m_machine.SetIo(&io);
    m_state.SetModeBit(MsbMistCoolant, true);
    Run([](FrontEnd& f) {
        f.AddLine(At(0, 30), 50, false, nullptr, false);
        f.AddLine(At(-40, 30), 50, false, nullptr, false);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_GT(io.polls.load(), 0);
    // At rest the nozzle of the last direction (X+ at first) is on.
    EXPECT_EQ(io.switched, (std::vector<std::string>{"+20", "-20", "+22", "-22", "+21"}));
    // The polls see the corner as a chord between their positions.
    const double travel = m_machine.TakeTravelDistance();
    EXPECT_LE(travel, 70.0 + 1e-9);
    EXPECT_GT(travel, 69.0);
    EXPECT_EQ(m_machine.TakeTravelDistance(), 0.0);
    m_state.SetModeBit(MsbMistCoolant, false);
    m_machine.PollIo();
    EXPECT_EQ(io.switched.back(), "-21");
    m_machine.SetIo(nullptr);
}

TEST_F(RealMachineTest, MachineStopOfTheIoHaltsTheModule)
{
    RecordingIo io;
    io.stop = ErrorCode::AlarmInput1;
    m_machine.SetIo(&io);
    io.stopFromPoll = io.polls.load() + 4;
    Run([](FrontEnd& f) { f.AddLine(At(100, 0), 50, false, nullptr, false); });
    m_machine.SetIo(nullptr);
    EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::AlarmInput1));
    EXPECT_TRUE(Has("Stop"));
    EXPECT_EQ(m_module.GetLevel(), 0);
    EXPECT_LT(m_module.GetCounts()[0], 100 * CountsPerMm);
    EXPECT_TRUE(m_machine.GetState() & BackEnd::StateEndedError);
}

} // namespace
