/*
 * Builds the lamp as XPM lines by turning a fixed letter map into pixel symbols and putting the
 * caller's two colours into the palette. Symbol and the palette in Lines must agree, since each
 * symbol needs a colour entry.
 */
#include "widgets/LedPicture.h"

namespace {

// B background, G grey rim, L light rim, W highlight, C lamp colour.
const char* const kRows[LedPicture::Size] = {
    "BBBBBBGGGGGBBBBBB", "BBBBGGGGGGGGGBBBB", "BBBGGGGGGGGGGGBBB", "BBGGGGGCCCGGGGLBB", "BGGGGCCWWCCCGLLLB",
    "BGGGCWWWCCCCCLLLB", "GGGGCWWCCCCCCLLLL", "GGGCWWCCCCCCCCLLL", "GGGCCCCCCCCCCCLLL", "GGGCCCCCCCCCCCLLL",
    "GGGGCCCCCCCCCLLLL", "BGGGCCCCCCCCCLLLB", "BGGGLCCCCCCCLLLLB", "BBLLLLLCCCLLLLLBB", "BBBLLLLLLLLLLLBBB",
    "BBBBLLLLLLLLLBBBB", "BBBBBBLLLLLBBBBBB",
};

char Symbol(char cell)
{
    switch (cell) {
    case 'G':
        return '-';
    case 'L':
        return '_';
    case 'W':
        return '*';
    case 'C':
        return 'X';
    default:
        return ' ';
    }
}

} // namespace

std::vector<std::string> LedPicture::Lines(const std::string& background, const std::string& colour)
{
    std::vector<std::string> lines;
    lines.reserve(6 + Size);
    // XPM header: width, height, number of colours and characters per pixel. The 5 must match the
    // palette lines that follow.
    lines.push_back(std::to_string(Size) + " " + std::to_string(Size) + " 5 1");
    // The first blank is the pixel symbol of the background.
    lines.push_back(("  c " + background).substr(0, Size));
    lines.push_back("- c #C0C0C0");
    lines.push_back("_ c #F8F8F8");
    lines.push_back("* c #FFFFFF");
    lines.push_back("X c " + colour.substr(0, 8));
    for (const char* row : kRows) {
        std::string line(row);
        for (char& c : line)
            c = Symbol(c);
        lines.push_back(line);
    }
    return lines;
}
