/*
 * Chooses how a segment is drawn: rapid and programmed lines are stippled, engraving takes the
 * caller's colour, and feed and foam keep the defaults of DrawState.
 */
#include "toolpath/SegmentStyle.h"

namespace {
void SetColour(DrawState& s, const float* rgb)
{
    s.rgb[0] = rgb[0];
    s.rgb[1] = rgb[1];
    s.rgb[2] = rgb[2];
}
} // namespace

DrawState SegmentStyle::For(LineKind kind, bool limitViolation, const float engraveColour[3])
{
    static constexpr float Red[3] = {1.0f, 0.0f, 0.0f};
    static constexpr float Grey[3] = {0.5f, 0.5f, 0.5f};
    DrawState s;
    switch (kind) {
    case LineKind::Rapid:
        s.lit = false;
        s.stippleFactor = 4;
        s.stipplePattern = 0xAAAA;
        SetColour(s, Red);
        break;
    case LineKind::Programmed:
        s.lit = false;
        s.stippleFactor = 2;
        s.stipplePattern = 0xAAAA;
        SetColour(s, Grey);
        break;
    case LineKind::Engrave:
        s.lit = false;
        SetColour(s, engraveColour);
        break;
    case LineKind::Feed:
    case LineKind::Foam:
        break;
    }
    // Comes after the switch so that the error colour wins; a stipple set there stays, so a rapid
    // remains dashed.
    if (limitViolation) {
        s.lit = false;
        SetColour(s, ErrorColour);
    }
    return s;
}
