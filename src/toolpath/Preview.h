#pragma once

#include <cstddef>
#include <vector>

#include "foundation/AxisVector.h"
#include "toolpath/LineFeeds.h"
#include "toolpath/LineStarts.h"
#include "toolpath/PathList.h"
#include "toolpath/PathThinning.h"
#include "toolpath/ProgramBox.h"

// A recorded program preview: what the recorder hands to the view in one piece.
struct Preview {
    std::vector<PathList> lists; // one per tool change, in program order
    // Per list, coarser copies for views where many segments share a pixel.
    std::vector<std::vector<PathThinning::Level>> coarse;
    ProgramBox box;
    // Every drawn segment's ends, rapids too: what frames a program without feed moves.
    ProgramBox drawn;
    double totalTime = 0.0; // seconds
    // Lines past the preview's limit were left out of the drawing (limit in program lines).
    bool cut = false;
    int cutLimit = 0;
    int cutMode = 0; // how it was cut: the end, the middle or every k-th line
    LineStarts lineStarts;
    LineFeeds lineFeeds;
    bool rotaryActive = false;
    int rotaryAxis = 3;
    float rotaryPoint[3] = {0, 0, 0}; // a point of the drum axis, view space

    size_t SegmentCount() const
    {
        size_t n = 0;
        for (const PathList& l : lists)
            n += l.SegmentCount();
        return n;
    }
    // Shows or hides the lists of one tool; false when it has none.
    bool SetToolVisible(int tool, bool visible)
    {
        bool found = false;
        for (PathList& l : lists)
            if (l.toolNumber == tool) {
                l.visible = visible;
                found = true;
            }
        return found;
    }
};
