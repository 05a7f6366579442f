#pragma once

#include "toolpath/DrawState.h"
#include "toolpath/LineKind.h"

// The look of a segment by its kind, or the error colour while the moves
// break a limit.
class SegmentStyle {
public:
    static constexpr float ErrorColour[3] = {0.913f, 0.305f, 0.055f};
    static DrawState For(LineKind kind, bool limitViolation, const float engraveColour[3]);
};
