#pragma once

#include "import/HpglPen.h"
#include "import/HpglSettings.h"

#include <string>
#include <vector>

// Gives every listed pen its values from the chosen sources (plot data,
// global values or per-pen entries) and fills in globals where a pen lacks
// a feed, tool or spindle speed.
class HpglPenCheck {
public:
    enum Choice { FromPlot = 0, Global = 1, PerPen = 2 };

    // Walks the used pens in list order, passing over inactive ones, and
    // stores every checked record. One message line per substitution; true
    // when nothing had to be substituted.
    static bool Run(std::vector<HpglPen>& pens, const HpglSettings& globals, std::string& messages);
    // False when every choice takes the global value.
    static bool UsesPenSettings(const HpglSettings& settings);
};
