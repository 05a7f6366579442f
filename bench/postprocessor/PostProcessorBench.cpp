// Large drawings through the post processor. Goals: 100,000 disjoint lines
// and a 100,000-piece chain fed in random order and direction each taken in
// and written in under 1 s; a shuffled 10,000-piece chain optimised in under 1 s.
#include "postprocessor/PostProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures a post processor on three generated inputs and compares the times with fixed goals.
// Every case builds its geometry untimed, configures a new PostProcessor through Setup, and then
// runs the measured step inside Seconds. The first two cases feed lines through the normal intake
// and write a program; the third fills the segment list directly and times the optimiser alone. A
// missed goal doesn't stop later cases but makes the exit code 1, while a failed write ends the
// run at once.
struct Piece {
    double x1, y1, x2, y2;
};

// Runs f once and returns wall time in seconds, taken from a clock that adjustments of the system
// time don't move.
double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A zigzag chain of n pieces, shuffled and each turned round at random.
std::vector<Piece> ShuffledChain(int n, unsigned seed)
{
    std::vector<Piece> pieces;
    pieces.reserve(n);
    // Piece i ends where piece i + 1 starts: for n = 3, (0,0)-(1,1), (1,1)-(2,0), (2,0)-(3,1).
    for (int i = 0; i < n; ++i)
        pieces.push_back({i * 1.0, (i % 2) * 1.0, i + 1.0, ((i + 1) % 2) * 1.0});
    // The fixed seed repeats the same order and directions from run to run with the same standard
    // library.
    std::mt19937 rng(seed);
    std::shuffle(pieces.begin(), pieces.end(), rng);
    std::bernoulli_distribution flip(0.5);
    for (Piece& p : pieces)
        if (flip(rng))
            p = {p.x2, p.y2, p.x1, p.y1};
    return pieces;
}

void Feed(PostProcessor& pp, const std::vector<Piece>& pieces)
{
    for (const Piece& p : pieces)
        pp.GCaddLine(DL_LineData(p.x1, p.y1, 0, p.x2, p.y2, 0), "L");
}

// A bench whose program was not written measured nothing.
void MustWrite(PostProcessor& pp, const std::string& path)
{
    if (!pp.WriteNcFile(path, false, 0)) {
        std::fprintf(stderr, "the program could not be written to %s\n", path.c_str());
        std::exit(1);
    }
}

// Configures layer "L", the name Feed gives to its lines, so the settings must stay tied to that
// name.
void Setup(PostProcessor& pp)
{
    const int l = pp.GetLayerIndex("L");
    auto& p = pp.m_layers[l].m_params;
    p.m_tool = 1;
    p.m_zDepth = -1;
    p.m_xyFeed = 1000;
    p.m_zFeed = 100;
    pp.m_settings.m_zSafe = 5;
}

} // namespace

int main()
{
    const std::string source = (std::filesystem::temp_directory_path() / "postprocessor_bench.dxf").string();
    std::printf("%-44s %10s %10s %8s\n", "case", "intake s", "write s", "goal");
    bool missed = false;

    {
        std::vector<Piece> lines;
        // Unit diagonals on a grid with pitch 3, 300 to a row, so no two touch: i = 301 gives
        // (3,3)-(4,4).
        for (int i = 0; i < 100000; ++i)
            lines.push_back({(i % 300) * 3.0, (i / 300) * 3.0, (i % 300) * 3.0 + 1, (i / 300) * 3.0 + 1});
        PostProcessor pp;
        Setup(pp);
        const double in = Seconds([&] { Feed(pp, lines); });
        const double out = Seconds([&] { MustWrite(pp, source); });
        std::printf("%-44s %10.3f %10.3f %8s\n", "100000 disjoint lines", in, out, in + out < 1 ? "ok" : "MISSED");
        // Intake and writing are judged by their sum, not one by one.
        missed = missed || in + out >= 1;
    }
    {
        const std::vector<Piece> chain = ShuffledChain(100000, 1);
        PostProcessor pp;
        Setup(pp);
        const double in = Seconds([&] { Feed(pp, chain); });
        const double out = Seconds([&] { MustWrite(pp, source); });
        std::printf("%-44s %10.3f %10.3f %8s\n", "100000-piece chain, random order/direction", in, out,
                    in + out < 1 ? "ok" : "MISSED");
        missed = missed || in + out >= 1;
    }
    {
        // Separate segments that only optimisation can join.
        const std::vector<Piece> chain = ShuffledChain(10000, 2);
        PostProcessor pp;
        Setup(pp);
        // One segment per piece, placed straight in the list because GCaddLine isn't wanted here.
        // Index 0 has to be the layer that Setup configured.
        for (const Piece& p : chain) {
            PostProcessor::tSegment s;
            PostProcessor::tElement e;
            e.m_start = {p.x1, p.y1, 0};
            e.m_end = {p.x2, p.y2, 0};
            s.m_elements.push_back(e);
            pp.m_layers[0].m_segments.push_back(s);
        }
        // The segments were added without the processor's own methods, so any chain index it holds
        // must be dropped before optimising.
        pp.InvalidateChainIndex();
        const double opt = Seconds([&] { pp.OptimizeAllSegments(); });
        // Segments still enabled after the joining; the count is printed for the reader and has no
        // part in the pass or fail result.
        int enabled = 0;
        for (const auto& s : pp.m_layers[0].m_segments)
            enabled += s.m_enabled ? 1 : 0;
        std::printf("%-44s %10.3f %10s %8s  (%d segment left)\n", "optimise shuffled 10000-piece chain", opt, "-",
                    opt < 1 ? "ok" : "MISSED", enabled);
        missed = missed || opt >= 1;
    }
    std::filesystem::remove(source + ".nc");
    return missed ? 1 : 0;
}
