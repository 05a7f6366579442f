#pragma once

#include <string>

// The texts and sizes of the coordinate read-out panels. Numbers are written
// with '.' whatever the locale.
class CoordFormat {
public:
    // A position: 5 decimals in inch for a linear axis shown in inch, else 3 decimals.
    static std::string Position(double mm, bool inch, bool rotary);
    // Feed, spindle speed and auxiliary value: one decimal, no trimming.
    static std::string OneDecimal(double value);
    // The degree sign for a rotary axis, else "inch" or "mm" (catalogue keys, translated by the panel).
    static std::string UnitText(bool inch, bool rotary);
    // Name font size for the number of shown axes; the unit font is two thirds of it.
    static int NameFontSize(int axisCount);
    static int UnitFontSize(int axisCount);

    struct Load {
        int gauge;        // gauge value, the percentage truncated
        bool overload;    // above 100 %: the alarm colour
        std::string text; // rounded percentage
    };
    static Load SpindleLoad(double percent);
};
