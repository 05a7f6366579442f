// ns per conversion through transformation chains of growing cost.
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/LogFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

enum Chain { Empty = 0, G54Ops = 1, G54OpsMap50 = 2, G54OpsMap200 = 3 };

// The fixture is handed around by unique_ptr because state is given the address of g54 as its
// parent, and that address must stay the same. Being declared first, g54 is also destroyed after
// state.
struct Fixture {
    Transformation g54;
    Transformation state;
    std::vector<AxisVector> points;
};

void BuildMap(int n)
{
    SurfaceMapping& map = TheSurfaceMapping();
    map.Clear();
    map.SetBoundaries(0, 0, 400, 300, n, n);
    for (int iy = 0; iy < n; ++iy)
        for (int ix = 0; ix < n; ++ix)
            map.SetValue(ix, iy, 0.2 * std::sin(ix * 0.3) * std::cos(iy * 0.2));
}

std::unique_ptr<Fixture> MakeChain(int chain)
{
    LogFilter::SetMask(0);
    auto f = std::make_unique<Fixture>();
    f->state.SetParent(&f->g54);
    if (chain != Empty) {
        AxisVector off;
        off[0] = 120;
        off[1] = 80;
        off[2] = -40;
        f->g54.SetOffset(off);
        Matrix3 m;
        m.SetEntry(1, 0.0005);
        m.SetEntry(5, -0.0002);
        f->g54.SetMatrix(m);
        f->state.SetRotation(2, 12.5, XyzVector(10, 10, 0));
        f->state.SetScaling(1.01, 1.01, 1.0, XyzVector(0, 0, 0));
        f->state.SetOffset(off);
    }
    f->state.Recompute();
    if (chain == G54OpsMap50 || chain == G54OpsMap200) {
        BuildMap(chain == G54OpsMap50 ? 50 : 200);
        f->state.SetMapping(true);
    } else {
        // The map is shared by all chains in the process, so a chain without one empties it.
        // Otherwise the grid of an earlier benchmark would still be there.
        TheSurfaceMapping().Clear();
    }
    for (int i = 0; i < 256; ++i) {
        // The factors scatter the points so that neighbours in the list lie far apart. Point 7 has
        // x = 5 + 259 % 250 = 14 and y = 5 + 371 % 180 = 16. x stays below 255 and y below 185.
        AxisVector p;
        p[0] = 5 + (i * 37) % 250;
        p[1] = 5 + (i * 53) % 180;
        p[2] = -(i % 7);
        p[3] = i * 0.5;
        f->points.push_back(p);
    }
    return f;
}

void BM_WorkToMachine(benchmark::State& state)
{
    // The fixture is static so that all threads read the same one. Only thread 0 builds it, and
    // the others must not touch it before the loop, where the benchmark library holds every thread
    // until all have arrived.
    static std::unique_ptr<Fixture> f;
    if (state.thread_index() == 0)
        f = MakeChain(static_cast<int>(state.range(0)));
    // Each thread starts 17 points further on, so thread 3 begins at point 51. The mask with 255
    // wraps the index and depends on there being exactly 256 points.
    size_t i = static_cast<size_t>(state.thread_index()) * 17;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->state.WorkToMachine(f->points[i & 255]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MachineToWork(benchmark::State& state)
{
    // A local fixture is enough here because this benchmark is registered without threads.
    auto f = MakeChain(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->state.MachineToWork(f->points[i & 255]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void ChainArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("chain");
    for (int c : {Empty, G54Ops, G54OpsMap50, G54OpsMap200})
        b->Arg(c);
}

} // namespace

// chain: 0 empty, 1 G54 with rotation, scaling and matrix, 2 the same with a
// 50x50 surface map, 3 with a 200x200 surface map.
BENCHMARK(BM_WorkToMachine)->Apply(ChainArgs);
BENCHMARK(BM_MachineToWork)->Apply(ChainArgs);
// The surface map read by several threads at once, as preview and motion do.
BENCHMARK(BM_WorkToMachine)->Arg(G54OpsMap50)->ArgName("chain")->Threads(4)->UseRealTime();

namespace {

// Building the surface when the map is switched on, by grid size.
void BM_SurfaceEnable(benchmark::State& state)
{
    LogFilter::SetMask(0);
    const int n = static_cast<int>(state.range(0));
    SurfaceMapping map;
    map.SetBoundaries(0, 0, 1000, 1000, n, n);
    for (int iy = 0; iy < n; ++iy)
        for (int ix = 0; ix < n; ++ix)
            map.SetValue(ix, iy, 0.1 * std::sin(ix * 0.05) * std::cos(iy * 0.07));
    for (auto _ : state) {
        // Switching off again lets the next pass switch on from the same state. The reported time
        // therefore covers both calls.
        map.Enable(true);
        map.Enable(false);
    }
}

} // namespace

// The grids hold 2,500, 40,000 and 1,000,000 points, so the largest has 400 times as many as the
// smallest.
BENCHMARK(BM_SurfaceEnable)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
