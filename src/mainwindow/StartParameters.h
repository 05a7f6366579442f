#pragma once

#include "foundation/AxisVector.h"

#include <array>
#include <cstdint>

class Parameters;

// Local variables #0 to #12 written before every start, read by the program
// start and resume macros to learn how the run begins.
class StartParameters {
public:
    static constexpr int Count = 13;

    struct Input {
        AxisVector position;     // work coordinates: stop position, or where the fast-forward ended
        uint32_t modeBefore = 0; // #939 of the machine now (before a fast-forward)
        uint32_t modeAtLine = 0; // #939 reached at the chosen line; 0 for a plain start
        bool immediate = false;  // run from the line starting at the current position
        bool rapidXY = false;    // rapid XY at the safe Z level
        double safeZ = 0.0;
    };

    // A start from the first line or a resume where the program stopped.
    static Input PlainStart(const AxisVector& stopPosition, uint32_t modeNow, double safeZ);

    static std::array<double, Count> Values(const Input& in);
    static void Write(Parameters& vars, const Input& in);
};
