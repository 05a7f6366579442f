#pragma once

#include <cstdint>

// Where the segment preview draws: a device context on screen, a recorder in tests.
class PreviewSink {
public:
    virtual ~PreviewSink() = default;
    virtual void Clear() = 0;
    // Every coordinate below is multiplied by this factor.
    virtual void SetUserScale(double scale) = 0;
    virtual void SetPen(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Counter-clockwise on the screen from (x1, y1) to (x2, y2) around (cx, cy).
    virtual void Arc(int x1, int y1, int x2, int y2, int cx, int cy) = 0;
    virtual void Circle(int cx, int cy, int radius) = 0;
};
