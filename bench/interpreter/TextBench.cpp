/*
 * Times three parts of the interpreter: loading a program text, fetching lines by number and
 * evaluating an expression. The first two build their text with MakeProgram and feed it to a
 * TextControl through ProgramSource, which stands in for a file. Texts and readers are set up
 * ahead of the timed loops.
 */
#include "interpreter/Expressions.h"
#include "interpreter/FileParser.h"
#include "interpreter/TextControl.h"
#include "interpreter/TextFileSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

// One program held in memory, so the benchmark measures splitting and indexing, not the disk.
class ProgramSource : public TextFileSource {
public:
    explicit ProgramSource(std::string text) : m_text(std::move(text)) {}
    bool Open(const std::string&) override
    {
        // Rewinds, so that one source can be loaded again in each iteration.
        m_offset = 0;
        return true;
    }
    int64_t Size() override { return static_cast<int64_t>(m_text.size()); }
    // Loads read in steps: each call continues where the last one ended.
    int64_t Read(char* buffer, int64_t count) override
    {
        // Clips to what is left: a read at the end copies nothing and returns 0.
        count = std::min<int64_t>(count, static_cast<int64_t>(m_text.size()) - m_offset);
        std::memcpy(buffer, m_text.data() + m_offset, static_cast<size_t>(count));
        m_offset += count;
        return count;
    }
    void Close() override {}

private:
    std::string m_text;
    int64_t m_offset = 0;
};

std::string MakeProgram(int lines)
{
    std::string text = "%\r\n";
    for (int i = 0; i < lines; ++i)
        text += "G1 X" + std::to_string(i % 1000) + ".125 Y-" + std::to_string(i % 777) + ".5 F1200\r\n";
    return text;
}

void BM_LoadProgram(benchmark::State& state)
{
    ProgramSource source(MakeProgram(static_cast<int>(state.range(0))));
    const int64_t bytes = source.Size();
    // The TextControl is built and destroyed inside the loop, so each load starts empty and its
    // clean-up is timed too.
    for (auto _ : state) {
        TextControl text;
        benchmark::DoNotOptimize(text.LoadFile("prog.nc", source));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadProgram)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FindLine(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    ProgramSource source(MakeProgram(lines));
    TextControl text;
    text.LoadFile("prog.nc", source);
    // The fixed seed repeats the same sequence of picks from run to run; the draw itself is timed
    // along with the lookup.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, lines);
    for (auto _ : state)
        benchmark::DoNotOptimize(text.GetLine(pick(random)));
}
BENCHMARK(BM_FindLine)->Arg(1000)->Arg(1000000);

class PlainReader : public FileParser {
public:
    using FileParser::FileParser;
    double ReadVariable() override { return 0.0; }
};

void BM_ParseExpression(benchmark::State& state)
{
    PlainReader reader{std::string("SQRT(3.5^2+4.25*2)-ROUND(1.5)*ATAN(1)/0.25")};
    for (auto _ : state) {
        // Puts the reader back on the expression's line before every parse.
        reader.GotoLine(1);
        benchmark::DoNotOptimize(ParseSumExpression(reader));
    }
}
BENCHMARK(BM_ParseExpression);

} // namespace
