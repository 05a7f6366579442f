// Times one I/O poll of the real machine (status, inputs of both modules,
// the logic array and the output switching) with 2048 mapped signals and 200
// logic lines, against the module emulator in a private network namespace,
// and counts the heap allocations a poll makes. Goal: under 100 us, none.

#include "BenchModules.h"
#include "FakeModuleIoHost.h"

#include "foundation/Clock.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "realmachine/ModuleIo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// Allocations of the polling thread only; the link's own threads allocate
// frames as they please.
thread_local long t_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    ++t_allocations;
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

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kSignalsEach = 1024; // inputs and outputs: 2048 signals
constexpr int kLogicLines = 200;
constexpr int kPolls = 5000;
constexpr double kGoalMicros = 100.0;

// 1024 inputs on nets and 1024 outputs on Modbus bits, a few on module pins.
void MapSignals(IoMapping& map)
{
    for (int k = 0; k < kSignalsEach; ++k) {
        const int n = 1000 + k;
        map.AssignInput(n, IoPin::NetPin(1 + k % 200), false, "in");
        map.AssignOutput(n, IoPin::ModbusBit(1, 100 + k / 16, k % 16), "out");
    }
    map.Publish();
}

std::string Logic()
{
    std::string text;
    for (int k = 0; k < kLogicLines; ++k) {
        const int in = 1000 + k;
        switch (k % 4) {
        case 0:
            text += "AND,#N" + std::to_string(1 + k) + ",#I" + std::to_string(in) + ",!#I" + std::to_string(in + 1) +
                    ",#O" + std::to_string(in + 2) + "\n";
            break;
        case 1:
            text += "OR,#O" + std::to_string(in) + ",#N" + std::to_string(k) + ",#I" + std::to_string(in + 3) + "\n";
            break;
        case 2:
            text += "DEL,#N" + std::to_string(1 + k) + ",#I" + std::to_string(in) + ",3\n";
            break;
        default:
            text += "DFF,#O" + std::to_string(in) + ",#N" + std::to_string(k) + ",#I" + std::to_string(in + 5) + "\n";
            break;
        }
    }
    return text;
}

} // namespace

int main()
{
    const std::string why = NetNamespacePair::Unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "skipped: %s\n", why.c_str());
        return 0;
    }
    IoMapping map;
    BenchModules modules;
    if (!modules.Start({"--name", "Corvane Bench", "--ext-name", "Ferrow1 Bench", "--hw", "Hw V1.00", "--ioext"}, map,
                       true))
        return 1;
    if (map.CheckModulesOpen() != 2) {
        std::fprintf(stderr, "modules did not open\n");
        return 1;
    }
    MapSignals(map);
    LogicArray logic;
    logic.ReadFromText(Logic());
    FakeModuleIoHost host;
    auto settings = std::make_shared<const GeneralSettings>();
    auto axes = std::make_shared<const AxisMapping>();
    ModuleIo io(map, logic, modules.driver.get(), host, Clock::System(),
                ModuleIo::Sources{[&] { return settings; }, [&] { return axes; }});
    if (!io.InitInOut()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }

    for (int i = 0; i < 200; ++i) // DEL counters and output states settle
        io.DoPollIo(true);
    std::vector<double> micros;
    micros.reserve(kPolls);
    const long allocationsBefore = t_allocations;
    for (int i = 0; i < kPolls; ++i) {
        const auto start = Steady::now();
        io.DoPollIo(true);
        micros.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    const long allocations = t_allocations - allocationsBefore;
    const bool linkUp = io.IsLinkUp();
    io.ShutdownInOut();
    modules.Stop(map);

    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    const double mean = sum / static_cast<double>(micros.size());
    const double p99 = micros[micros.size() * 99 / 100];
    std::printf("DoPollIo, %d signals, %d logic lines: mean %.1f us, median %.1f us, p99 %.1f us, "
                "%ld allocations in %d polls%s\n",
                2 * kSignalsEach, kLogicLines, mean, micros[micros.size() / 2], p99, allocations, kPolls,
                linkUp ? "" : " (link went down)");
    const bool ok = linkUp && mean < kGoalMicros && allocations == 0;
    if (!ok)
        std::printf("goal missed: under %.0f us and no allocation per poll\n", kGoalMicros);
    return ok ? 0 : 1;
}
