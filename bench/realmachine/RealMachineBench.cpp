// How fast the real-machine back-end plans, interpolates and streams on a
// module that takes every position at once and a clock whose waits take no
// time. Streaming needs 200 positions a second; the goal is 100 times that,
// with no allocation per position.
#include "foundation/Error_t.h"
#include "foundation/VirtualClock.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateCmd.h"
#include "motion/ProgramRunner.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Drives the real-machine back-end through a fixed program of lines and arcs and reports positions
// per second and allocations per position. SetUpMachine fills the settings, then BM_ChordsAndArcs
// connects a RealMachine to a CountingModule and a VirtualClock and starts its thread. Each
// iteration runs ChordsAndArcs, which feeds moves to the stage, and the resulting positions arrive
// at the module. Both counters are read before and after the run, so start-up work stays out of
// the totals.
std::atomic<long> g_allocations{0};

} // namespace

// Every allocation of the process is counted, so that the run can report them
// per position. The replaced pair is malloc and free, which the compiler cannot
// see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // Relaxed order is enough for a plain tally: threads may add at the same time without losing a
    // count, and no other data depends on it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a request for zero bytes asks for one; null then means that
    // memory ran out.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Executes each position as it arrives: the queue is always empty.
class CountingModule final : public MotionModule {
public:
    // Keeps at most nine counts, the size of m_counts, and numbers the position. The reference is
    // 16 bits wide and wraps from 65535 to 0. Level 0 reports an empty queue, so the sender never
    // has to wait for room.
    bool SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level) override
    {
        ++positions;
        std::copy(counts, counts + std::min(n, 9), m_counts);
        *reference = ++m_ref;
        *level = 0;
        return true;
    }
    // Returns the last position set together with the latest reference, as if the axes had already
    // arrived.
    bool GetPosition(int32_t* counts, int n, uint16_t* reference) override
    {
        std::copy(m_counts, m_counts + std::min(n, 9), counts);
        *reference = m_ref;
        return true;
    }
    bool PollStatus(int* level, uint16_t* flags) override
    {
        *level = 0;
        *flags = 0;
        return true;
    }
    bool SetVelocity(double) override { return true; }
    int VelocityToRaw(double) override { return 0; }
    bool SetAcceleration(double, double, double, double) override { return true; }
    bool ClearBuffer() override { return true; }
    bool StopMotion() override { return true; }
    bool SendNop() override { return true; }
    bool SetAxisPosition(int, int32_t) override { return true; }
    bool SetHandwheelMode(double, double, double, double) override { return true; }
    bool HandwheelJogTo(int32_t, const int32_t*, int) override { return true; }
    bool SetFeedOverride(double) override { return true; }
    bool SetSpindleOverride(double) override { return true; }
    bool IsConnectionBad() override { return false; }
    // Outputs draw their references from the same counter as positions, so both kinds of command
    // share one numbering.
    bool SetOutputSynced(int, bool, uint16_t* reference) override
    {
        *reference = ++m_ref;
        return true;
    }
    bool SetOutputs(uint16_t, uint16_t* reference) override
    {
        *reference = ++m_ref;
        return true;
    }
    bool SetPwm(double, uint16_t* reference, bool, double) override
    {
        *reference = ++m_ref;
        return true;
    }
    bool UBufOutput(int, bool) override { return true; }
    bool SetParameter(uint16_t, const int32_t*, int) override { return true; }
    bool GetParameter(uint16_t, int32_t*, int) override { return true; }
    bool SetThc(const ThcSettings&) override { return true; }

    // Atomic because the benchmark reads it from its own thread while the back-end has a thread of
    // its own.
    std::atomic<long> positions{0};

private:
    int32_t m_counts[9] = {};
    uint16_t m_ref = 0;
};

// 100,000 chords of 0.05 mm at F3000 along a slowly turning path, blended,
// then 10,000 half circles of 1 mm radius, exact stop between them.
class ChordsAndArcs final : public ProgramRunner {
public:
    // Feeds the whole program in one call. The feed of 50.0 is F3000 divided by 60, in mm/s.
    bool Run(FrontEnd& stage, MachineState&, const std::string*) override
    {
        stage.StartProgram("bench");
        StateCmd blend('G', 62);
        blend.flag = true;
        stage.AddCmd(blend);
        AxisVector p;
        double heading = 0.0;
        for (int i = 0; i < 100000; ++i) {
            // A turn of 0.002 rad per 0.05 mm bends the path to a radius of 25 mm. The chords add
            // up to 5,000 mm, which is 100 s at 50 mm/s, or about 20,000 positions at 200 a
            // second.
            heading += 0.002;
            p[0] += 0.05 * std::cos(heading);
            p[1] += 0.05 * std::sin(heading);
            stage.AddLine(p, 50.0, false, nullptr, false);
        }
        // The same command without setting the flag ends the blending that was switched on above.
        StateCmd exact('G', 62);
        stage.AddCmd(exact);
        for (int i = 0; i < 10000; ++i) {
            // The end lies 2 mm along X and the centre halfway, which gives the 1 mm radius. The
            // direction alternates, and each arc starts at the end of the one before. Together
            // they advance 20,000 mm, well inside the axis limits from SetUpMachine.
            AxisVector end = p;
            end[0] += 2.0;
            const XyzVector centre(p[0] + 1.0, p[1], 0.0);
            stage.AddArc(end, centre, 50.0, 2, i % 2 == 0);
            p = end;
        }
        stage.WaitForMachine();
        stage.EndProgram();
        stage.StopProgram();
        return true;
    }
    [[noreturn]] void ThrowError(ErrorCode code) override { throw Error_t(code); }
};

// Sets up the first three axis slots and leaves the other six unassigned. The axis parameters have
// to be edited first, because the mapping is then assigned from them. The velocity limit of 100
// lies above the programmed 50, so it doesn't cap the straight moves.
void SetUpMachine()
{
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
        for (int c = 0; c < 3; ++c) {
            AxisParams& a = p.Axis[c];
            a.Resolution = 1000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 1000;
            a.MinPosition = -100000;
            a.MaxPosition = 100000;
        }
        p.PosTolerance = 0.0005;
    });
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    TheSettingsStore().EditGeneralSettings([](GeneralSettings& g) {
        g.TrajectTol = 0.01;
        g.MaxStopAngle = 100;
        g.MaxBendAngle = 60;
        g.CvAcceler = 1000;
    });
}

void BM_ChordsAndArcs(benchmark::State& st)
{
    SetUpMachine();
    // The clock, module, program and state are declared before the machine, so they are destroyed
    // after it and outlive its use of them.
    VirtualClock clock;
    CountingModule module;
    ChordsAndArcs program;
    MachineState state("Bench");
    RealMachine machine(&program, module, clock);
    machine.SetMachineState(&state);
    if (!machine.Connect(4, 512) || !machine.StartThread()) {
        st.SkipWithError("the back-end did not start");
        return;
    }
    long positions = 0;
    long allocations = 0;
    for (auto _ : st) {
        const long p0 = module.positions.load();
        const long a0 = g_allocations.load();
        machine.RunProgram();
        // RunProgram can return while the program is still running, so the totals are taken once
        // the machine is idle.
        while (machine.IsBusy())
            std::this_thread::yield();
        positions += module.positions.load() - p0;
        // Covers allocations by every thread during the run, planning included, not just those
        // made while sending positions.
        allocations += g_allocations.load() - a0;
    }
    // kIsRate divides the total by the measured time. UseRealTime below makes that wall time; the
    // CPU time of this thread would miss work done on the machine's thread.
    st.counters["positions_per_s"] = benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
    st.counters["positions_per_run"] = static_cast<double>(positions) / static_cast<double>(st.iterations());
    // Without a single position the ratio is reported as 0 instead of dividing by zero.
    st.counters["allocations_per_position"] = positions > 0 ? static_cast<double>(allocations) / positions : 0.0;
}
BENCHMARK(BM_ChordsAndArcs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
