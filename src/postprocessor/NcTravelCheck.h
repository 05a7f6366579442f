#pragma once

#include <optional>
#include <string>

// Where the Z words of an imported program may go: the machine's Z travel in
// the work coordinates the program will run in, and in machine coordinates
// for G53 lines.
struct ZTravel {
    double workLow = 0, workHigh = 0;
    double machineLow = 0, machineHigh = 0;
};

namespace NcTravelCheck {

// Why the program cannot run: the first Z word outside the travel, with its
// line; empty when every Z word fits (or the travel is not known). A part of
// a program names its lines counting linesBefore lines ahead of it.
std::string CheckZ(const std::string& program, const std::optional<ZTravel>& travel, std::size_t linesBefore = 0);

} // namespace NcTravelCheck
