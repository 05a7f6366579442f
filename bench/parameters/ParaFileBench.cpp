// Loading and saving a 1000-tool table file through ParaFile: read and parse,
// the tool table's key lookups, and the replace-all-then-write of a save.

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include "foundation/LogFilter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times three jobs on a parameter file: loading with a read of every tool value, rewriting the
// values before a save, and removing one key per tool. The three benchmarks share one temporary
// folder, which TheFolder creates on first use and which is deleted at exit. They call TheFolder
// first, because it sets the configuration directory and writes ToolTable.txt before a ParaFile
// loads it by bare name.
const char* const ToolKeys[] = {"numT",     "numP",       "type",       "dia1",   "dia2",    "len1",    "len2",
                                "defaultS", "defaultF",   "pressure",   "maxRpm", "maxLife", "useTime", "name",
                                "material", "overrideS",  "overrideF",  "colour", "offsetX", "offsetY", "offsetZ",
                                "altZaxis", "altSpindle", "toolOrient", "SW_ab",  "SW_ae",   "SW_zp",   "SW_zf",
                                "SW_fm",    "SW_fz",      "SW_zw"};
constexpr int Tools = 1000;

struct Folder {
    Folder()
    {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/dz_bench_params_XXXXXX";
        root = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        LogFilter::SetMask(0); // keep the report free of log lines
        std::filesystem::create_directories(root + "/dodizor2");
        std::ofstream out(root + "/dodizor2/ToolTable.txt", std::ios::binary);
        // Writes 31 keys per tool, 31,000 lines in all. The largest value, 999 * 0.125 = 124.875,
        // has six significant digits, so the stream's default precision prints it in full.
        for (int i = 0; i < Tools; ++i)
            for (const char* key : ToolKeys)
                out << Parameters::MakeIndexedKey(key, i) << "=" << (i * 0.125) << "\r\n";
        out << "numTools=" << Tools << "\r\n";
    }
    ~Folder() { std::filesystem::remove_all(root); }
    std::string root;
};

Folder& TheFolder()
{
    // A function-local static runs its constructor once, at the first call, and its destructor at
    // normal exit.
    static Folder folder;
    return folder;
}

void BM_LoadToolTable(benchmark::State& state)
{
    TheFolder();
    for (auto _ : state) {
        ParaFile file;
        file.Load("ToolTable.txt");
        // Stays 0 if numTools can't be read; the loops below then look nothing up.
        int32_t count = 0;
        Parameters::GetInt(file, "numTools", count);
        double sum = 0;
        for (int i = 0; i < count; ++i)
            for (const char* key : ToolKeys) {
                double v = 0;
                Parameters::GetIndexedDouble(file, key, i, v);
                sum += v;
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LoadToolTable)->Unit(benchmark::kMillisecond);

void BM_SaveToolTable(benchmark::State& state)
{
    TheFolder();
    ParaFile file;
    file.Load("ToolTable.txt");
    double value = 0;
    for (auto _ : state) {
        // A new value per iteration makes the stored numbers differ from those of the round
        // before.
        value += 1;
        for (int i = 0; i < Tools; ++i)
            for (const char* key : ToolKeys)
                Parameters::SetIndexedDouble(file, key, i, value);
        Parameters::SetInt(file, "numTools", Tools);
        if (!file.Write())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveToolTable)->Unit(benchmark::kMillisecond);

// A table shrinking by many keys: each removal is followed by a lookup, as
// when a smaller grid drops the heights a larger one left behind.
void BM_RemoveManyKeys(benchmark::State& state)
{
    TheFolder();
    for (auto _ : state) {
        // Keeps the load out of the measured time; a fresh file is needed because the loop below
        // uses up its keys.
        state.PauseTiming();
        ParaFile file;
        file.Load("ToolTable.txt");
        state.ResumeTiming();
        // Ends at the first index without a dia1 key. With 1000 tools that is index 1000, after
        // 1000 removals and 1001 lookups.
        for (int i = 0; file.FindKey(Parameters::MakeIndexedKey("dia1", i)) >= 0; ++i)
            Parameters::RemoveIndexedKey(file, "dia1", i);
        benchmark::DoNotOptimize(file.GetLineCount());
    }
}
BENCHMARK(BM_RemoveManyKeys)->Unit(benchmark::kMillisecond);

} // namespace
