/*
 * Goes through a program's text line by line and words the refusal for the first Z value outside
 * the Z travel. Code strips the comments and raises the rest to upper case, so a Z in a remark is
 * not taken for a move. A G53 in the same line selects the machine limits instead of the work
 * limits. Nothing is kept between calls.
 */
#include "postprocessor/NcTravelCheck.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Small differences from rounding the words are no reason to refuse.
constexpr double Tolerance = 1e-3;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The line without its comments.
std::string Code(std::string_view line)
{
    // A semicolon ends the line only outside parentheses: "g1 (a;b) z-5" becomes "G1  Z-5".
    std::string out;
    int depth = 0;
    for (char c : line) {
        if (c == ';' && depth == 0)
            break;
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

std::string NcTravelCheck::CheckZ(const std::string& program, const std::optional<ZTravel>& travel,
                                  std::size_t linesBefore)
{
    if (!travel)
        return {};
    std::string_view rest(program);
    std::size_t number = linesBefore;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string code = Code(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Counted ahead of the continues below, so lines without a Z still count; with linesBefore
        // 100 the first line here is 101.
        ++number;
        const std::size_t z = code.find('Z');
        if (z == std::string::npos)
            continue;
        char* stop = nullptr;
        const double value = std::strtod(code.c_str() + z + 1, &stop);
        // When no number follows the Z, strtod leaves stop where it began and there is no value to
        // compare.
        if (stop == code.c_str() + z + 1)
            continue;
        const bool machine = code.find("G53") != std::string::npos;
        const double low = machine ? travel->machineLow : travel->workLow;
        const double high = machine ? travel->machineHigh : travel->workHigh;
        const char* frame = machine ? " in machine coordinates" : " in the work coordinates";
        // With the top at Z0, 0.0005 still passes and 0.002 is refused.
        if (value > high + Tolerance)
            return "Line " + std::to_string(number) + " moves to Z" + Number(value) +
                   ", above the top of the Z travel (Z" + Number(high) + frame +
                   "). Select a work offset (G54..G59) whose zero lies lower, or set Z0 lower in the one in use; the "
                   "import's heights are changed in the drawing import's settings.";
        if (value < low - Tolerance)
            return "Line " + std::to_string(number) + " moves to Z" + Number(value) +
                   ", below the bottom of the Z travel (Z" + Number(low) + frame +
                   "). Select a work offset (G54..G59) whose zero lies higher, or set Z0 higher in the one in use; the "
                   "import's depths are changed in the drawing import's settings.";
    }
    return {};
}
