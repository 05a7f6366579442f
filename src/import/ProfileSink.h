#pragma once

// Where a profile drawing goes: a device context on screen, a recorder in
// tests. Coordinates are logical units, scaled by the user scale.
class ProfileSink {
public:
    virtual ~ProfileSink() = default;
    virtual void Clear() = 0;
    virtual void SetUserScale(double scale) = 0;
    virtual void SetPen(unsigned char red, unsigned char green, unsigned char blue) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Counter-clockwise from (x1, y1) to (x2, y2) about (xc, yc).
    virtual void Arc(int x1, int y1, int x2, int y2, int xc, int yc) = 0;
    virtual void Circle(int x, int y, int radius) = 0;
};
