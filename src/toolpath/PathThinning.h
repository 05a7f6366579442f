#pragma once

#include <cstddef>
#include <vector>

#include "toolpath/PathRun.h"
#include "toolpath/PathVertex.h"

class PathList;
class ProgramBox;

// Coarser copies of a tool's path for views in which many segments fall into
// one pixel: along a line strip, a vertex closer than the tolerance to the
// last one kept is left out (the first and last of a run always stay). Runs
// of separate lines are kept whole. Each copy keeps the runs and their state.
class PathThinning {
public:
    // Lists with fewer vertices are drawn whole at every zoom.
    static constexpr size_t MinVertices = 20000;

    struct Level {
        float tolerance = 0; // view units
        std::vector<PathVertex> vertices;
        std::vector<PathRun> runs;
    };

    static Level Thin(const PathList& list, float tolerance);
    // Levels with tolerances of base times 4, 16, 64 and 256; a level is only
    // kept while it saves a quarter of the vertices of the one before.
    static std::vector<Level> Levels(const PathList& list, float base);
    // A base tolerance for a program: its diagonal over 4096.
    static float BaseTolerance(const ProgramBox& box);
    // The coarsest level whose tolerance is at most pixel (view units a
    // pixel where the program is nearest), or -1: draw the whole list.
    static int Choose(const std::vector<Level>& levels, float pixel);
};
