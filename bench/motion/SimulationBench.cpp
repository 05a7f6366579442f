// How fast the simulated machine runs a long program on virtual time (the
// headless runner's goal: ten simulated minutes well under a second), and the
// cost of one vector filter step.
#include "foundation/Error_t.h"
#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"
#include "foundation/VirtualClock.h"
#include "interpreter/MachineState.h"
#include "motion/ProgramRunner.h"
#include "motion/Simulation.h"
#include "motion/VectorFilter.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// Ten minutes of zig-zag at 20 mm/s: 600 moves of 20 mm, one second each.
class ZigZag final : public ProgramRunner {
public:
    bool Run(FrontEnd& stage, MachineState&, const std::string*) override
    {
        AxisVector p;
        for (int i = 0; i < 600; ++i) {
            // Even moves go to 20 and odd ones back to 0, so each move after the first reverses
            // the first axis. The second axis gains 0.1 a move and ends at 59.9, which leaves the
            // length at about 20.0002 mm, one second at 20 mm/s.
            p[0] = (i % 2) ? 0.0 : 20.0;
            p[1] = i * 0.1;
            stage.AddLine(p, 20.0, false, nullptr, false);
        }
        return true;
    }
    [[noreturn]] void ThrowError(ErrorCode code) override { throw Error_t(code); }
};

void SetUpAxes()
{
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
        // Covers the three slots given a nonzero name above. The range of -1000 to 1000 holds the
        // whole zig-zag, and the velocity limit of 100 lies above its feed of 20.
        for (int c = 0; c < 3; ++c) {
            AxisParams& a = p.Axis[c];
            a.Resolution = 1000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 1e6;
            a.MinPosition = -1000;
            a.MaxPosition = 1000;
        }
        p.PosTolerance = 0.0005;
    });
}

void BM_TenSimulatedMinutes(benchmark::State& st)
{
    SetUpAxes();
    VirtualClock clock;
    ZigZag program;
    MachineState state("Bench");
    Simulation sim(&program, clock);
    sim.SetMachineState(&state);
    sim.StartThread();
    for (auto _ : st) {
        sim.RunProgram();
        // Waits for the run to end, so that an iteration times the whole program and not just its
        // start.
        while (sim.IsBusy())
            std::this_thread::yield();
        sim.Resume();
    }
    st.counters["ticks_per_run"] = static_cast<double>(sim.GetTicks()) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_TenSimulatedMinutes)->Unit(benchmark::kMillisecond);

void BM_VectorFilterStep(benchmark::State& st)
{
    VectorFilter f;
    // Nine axes with two averages each make 18 axis stages that a measured step has to pass.
    for (int axis = 0; axis < 9; ++axis) {
        f.AddAxisStage(axis, new MovingAvg(40, false));
        f.AddAxisStage(axis, new MovingAvg(200, false));
    }
    f.AddAuxStage(new RingBuffer(120, false));
    AxisCounts in;
    int k = 0;
    for (auto _ : st) {
        // Integer division holds the input for 100 steps and then jumps it by 37: 0 for k = 0 to
        // 99, 37 for 100 to 199.
        in[0] = (k++ / 100) * 37;
        // k is already incremented here, so the first step passes 0.5.
        benchmark::DoNotOptimize(f.DoFilter(in, k * 0.5));
    }
}
BENCHMARK(BM_VectorFilterStep);

} // namespace
