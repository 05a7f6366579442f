#pragma once

#include "import/GerberRecords.h"

#include <vector>

// Turns the areas swept by draws into pads: areas that touch (one's edge
// coordinates inside the other's box widened by 0.01 mm) grow together, each
// finished area becomes one pad with an aperture of its size.
class GerberPadMerger {
public:
    static constexpr double Widening = 0.01;
    static constexpr double SizeTolerance = 0.05;

    // Takes the areas in list order: the first one grows by the earliest
    // later area that touches it until none does, then becomes a pad. Areas
    // are looked up in a grid of their corners, so large layers stay fast.
    static void Merge(const std::vector<GerberRect>& areas, std::vector<GerberAperture>& apertures,
                      std::vector<GerberPad>& pads);

    // Whether one of s's corners lies in the box r widened by Widening.
    static bool Touches(const GerberRect& r, const GerberRect& s);
    // Appends the pad of a finished area; its aperture is the first one
    // within SizeTolerance of the widened size, else a new one with the
    // D-code (aperture count) + 100.
    static void AddPad(const GerberRect& r, std::vector<GerberAperture>& apertures, std::vector<GerberPad>& pads);
};
