#pragma once

#include "postprocessor/PostProcessor.h"

// The layer dialog's machining values for one layer. Drill values of a
// layer without drill points stay at the dialog's initial values (0) and are
// stored as such.
struct LayerForm {
    bool enabled = false;
    int tool = 0;
    double zDepth = 0, topOfMaterial = 0, zSafe = 0, spindle = 0, xyFeed = 0, zFeed = 0;
    int drillTool = 0;
    double drillFeed = 0, drillDepth = 0, drillRetract = 0, drillPeck = 0, drillDwell = 0;
    int cycleChoice = 0;

    static LayerForm From(const PostProcessor::tLayerParams& p, bool withDrill);
    void Into(PostProcessor::tLayerParams& p) const;

    // 81, 82, 83, 0 <-> choices 0 to 3; -1 for anything else.
    static int CycleToChoice(int cycle);
    static int ChoiceToCycle(int choice);
};
