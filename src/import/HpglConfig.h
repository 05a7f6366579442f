#pragma once

#include "import/HpglPen.h"
#include "import/HpglSettings.h"

#include <vector>

class ParaFile;

// The plot import's settings and per-pen values in the GUI parameter file.
class HpglConfig {
public:
    // The values the settings dialog starts from and resets to.
    static HpglSettings Defaults();
    // Stored globals replace the given ones, then every used pen takes its
    // stored values; a missing pen value takes the (loaded) global one.
    static void Load(ParaFile& file, HpglSettings& settings, std::vector<HpglPen>& pens);
    // Stores the globals and the values of every used pen as the pen table
    // lists them (the feed as a whole number), then writes the file.
    [[nodiscard]] static bool Save(ParaFile& file, const HpglSettings& settings, const std::vector<HpglPen>& pens);
};
