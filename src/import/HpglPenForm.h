#pragma once

#include "import/HpglPen.h"
#include "import/HpglSettings.h"

// What the pen tool settings show for one pen under the three source
// choices, and which fields the operator may change there.
struct HpglPenForm {
    struct Field {
        double value = 0;
        bool enabled = false;
    };
    bool active = true;
    Field zDepth, feed, zFeed, tool, spindleSpeed;
    bool selectToolEnabled = false;

    static HpglPenForm For(const HpglPen& pen, const HpglSettings& globals);
    // OK stores every field, enabled or not.
    void ApplyTo(HpglPen& pen) const;
};
