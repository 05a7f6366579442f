// A 10,000-tool table: building and sorting the list rows (by number and by
// name) and writing the CSV text. Each should stay well under 50 ms.

#include "parameters/ToolTable.h"
#include "tools/ToolCsvWriter.h"
#include "tools/ToolListRow.h"
#include "tools/ToolRowList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int Tools = 10000;

const ToolTable& BigTable()
{
    // Built once, at the first call, and shared by the benchmarks. They call this ahead of their
    // timed loops, so the building is not counted.
    static ToolTable table = [] {
        ToolTable t;
        std::vector<ToolRecord> records;
        for (int i = 0; i < Tools; ++i) {
            ToolRecord r;
            r.numT = i + 1;
            r.numP = i % 7;
            r.type = i % 20;
            // 7919 and 10,000 share no factor, so the names all differ and come out of order: tool
            // 0, tool 7919, tool 5838. A sort by name thus has real work to do, while the numbers
            // are already ascending.
            r.name = "tool " + std::to_string((i * 7919) % Tools);
            r.dia1 = (i % 97) * 0.25;
            r.len1 = 30 + i % 13;
            r.maxRpm = 24000;
            t.AddTool(r); // ascending numbers append at the end
        }
        return t;
    }();
    return table;
}

void BM_SortRows(benchmark::State& state)
{
    const ToolTable& table = BigTable();
    ToolRowList list;
    list.SetSortColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The column is set once above; each round fills the same list object again.
        list.Refill(table);
        benchmark::DoNotOptimize(list.RowCount());
    }
}
BENCHMARK(BM_SortRows)
    ->Arg(ToolListRow::NumberColumn)
    ->Arg(ToolListRow::NameColumn)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

void BM_WriteCsv(benchmark::State& state)
{
    const std::vector<ToolRecord> tools = BigTable().GetTools();
    const ToolCsvWriter writer(0, static_cast<ToolCsvWriter::Layout>(state.range(0)));
    // A fixed time keeps the clock out of the written text.
    std::tm now{};
    for (auto _ : state) {
        // The string dies within the round, so freeing it counts in the time.
        std::string text = writer.Write(tools, now, "bench");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteCsv)->Arg(ToolCsvWriter::Plain)->Arg(ToolCsvWriter::EstlCam)->Unit(benchmark::kMillisecond);

} // namespace
