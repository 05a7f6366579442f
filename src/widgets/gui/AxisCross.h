#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

#include <functional>

class wxGraphicsContext;

// Arrows and the X/Y axis cross, drawn rather than shipped as files; the jog
// field and the configuration's origin corner show the same cross.
namespace AxisCross {

// A unit direction on screen (y grows downwards).
struct Dir {
    double x, y;
};
inline constexpr Dir Up{0, -1}, Down{0, 1}, Left{-1, 0}, Right{1, 0};

// A straight arrow through the centre (cx, cy) along d, length len.
void Arrow(wxGraphicsContext& gc, double cx, double cy, Dir d, double len, double width, const wxColour& colour);

// X (black) and Y (grey) from their common origin in a 32 x 32 square;
// quarter 0 has X right and Y up, each further quarter turns both a quarter
// turn counter-clockwise (1: X up, Y left; 2: X left, Y down; 3: X down, Y right).
void Paint(wxGraphicsContext& gc, int quarter);
// The cross on white, size x size; an empty bitmap outside 0..3.
wxBitmap Draw(int quarter, int size = 32);
// What `paint` draws into a 32 x 32 square on white, scaled to size x size.
wxBitmap OnWhite(const std::function<void(wxGraphicsContext&)>& paint, int size);

} // namespace AxisCross
