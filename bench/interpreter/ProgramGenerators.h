#pragma once

#include <cstdint>
#include <string>

// A benchmark input written to disk; the same arguments give the same bytes.
struct GeneratedProgram {
    std::string name;
    std::string path;
    int64_t lines = 0;         // lines in the file
    int64_t executedLines = 0; // lines a full run executes
    int64_t bytes = -1;        // -1 when the file could not be written
};

// G1 X Y Z lines of a zig-zag surfacing pass, about 28 bytes each.
GeneratedProgram MakeSurfacing(const std::string& path, int64_t moves);
// Alternating G2 and G3 half circles with I and J.
GeneratedProgram MakeArcs(const std::string& path, int64_t arcs);
// Blocks of ten lines that mix rapids, lines and arcs with feeds, spindle
// words, M3/M5, comments and G20/G21, blocks times.
GeneratedProgram MakeMixed(const std::string& path, int64_t blocks);
// A REPEAT loop of # variable arithmetic and an IF/ELSE block, passes times.
GeneratedProgram MakeExpressionLoop(const std::string& path, int64_t passes);
