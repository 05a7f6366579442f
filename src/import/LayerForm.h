#pragma once

#include "postprocessor/PostProcessor.h"

#include <string>

// The texts of the layer dialog for one layer's machining values, and their
// reading back. Drill values of a layer without drill points stay at the
// dialog's initial texts and are read back as such.
struct LayerForm {
    bool enabled = false;
    std::string tool = "0", zDepth = "0.0", topOfMaterial = "0.0", zSafe = "0.0", spindle = "0.0", xyFeed = "0.0",
                zFeed = "0.0";
    std::string drillTool = "0", drillFeed = "0.0", drillDepth = "0.0", drillRetract = "0.0", drillPeck = "0.0",
                drillDwell = "0.0";
    int cycleChoice = 0;

    static LayerForm From(const PostProcessor::tLayerParams& p, bool withDrill);
    void Into(PostProcessor::tLayerParams& p) const;

    // 81, 82, 83, 0 <-> choices 0 to 3; -1 for anything else.
    static int CycleToChoice(int cycle);
    static int ChoiceToCycle(int choice);
};
