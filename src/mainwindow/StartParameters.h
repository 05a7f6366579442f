#pragma once

#include "foundation/AxisVector.h"

#include <array>
#include <cstdint>
#include <string>

class MachineState;
class Parameters;

// Local variables #0 to #13 written before every start, read by the program
// start and resume macros to learn how the run begins.
class StartParameters {
public:
    static constexpr int Count = 14;

    struct Input {
        AxisVector position;     // work coordinates: stop position, or where the fast-forward ended
        uint32_t modeBefore = 0; // #939 of the machine now (before a fast-forward)
        uint32_t modeAtLine = 0; // #939 reached at the chosen line; 0 for a plain start
        bool immediate = false;  // run from the line starting at the current position
        bool rapidXY = false;    // rapid XY at the safe Z level
        double safeZ = 0.0;
        double toolZ = 0.0; // work coordinates: where the tool stands as the start begins
    };

    // A start from the first line or a resume where the program stopped.
    static Input PlainStart(const AxisVector& stopPosition, uint32_t modeNow, double safeZ, double toolZ);

    // The lowest safe Z level an approach from above may use, and what sets
    // it: never below where the tool stands nor below where the line starts,
    // so that it only ever lifts before the XY move and only ever goes down
    // to the line; nor below the highest Z the program reaches before the
    // line, so that the move across clears the work. The stored level is no
    // bound: it is what the operator typed last. Unknown bounds are -infinity.
    struct Lowest {
        enum Why { ToolOrLine, Reached };
        double z = 0.0;
        Why why = ToolOrLine;
    };
    static Lowest LowestSafeZ(double toolZ, double lineStartZ, double reachedZ);
    // Z of a machine position in the state's work coordinates.
    static double WorkZ(const MachineState& state, const AxisVector& machine);
    // The refusal of a safe Z level below the lowest (both in mm), naming the
    // field, the bound and the lowest value, in inch with `inch`; empty when
    // the level is taken.
    static std::string SafeZRefusal(double safeZ, const Lowest& lowest, bool inch);

    // The level a dialog offers: the configured one, or the lowest one where
    // that lies below it, rounded up to the field's last digit (mm).
    static double OfferedSafeZ(double configured, const Lowest& lowest, bool inch);

    static std::array<double, Count> Values(const Input& in);
    static void Write(Parameters& vars, const Input& in);
};
