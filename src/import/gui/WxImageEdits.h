#pragma once

#include <wx/image.h>

// The picture edits of the bitmap import on the toolkit picture (colour
// kept until the conversion turns it grey). Each keeps the resolution the
// file stated, which the toolkit's turns, mirrors and cuts drop.
namespace WxImageEdits {

// A quarter turn; the X and Y resolutions change places with the axes.
wxImage Rotate90(const wxImage& image, bool clockwise);
wxImage Rotate180(const wxImage& image);
// horizontally: left to right; otherwise top to bottom.
wxImage Mirror(const wxImage& image, bool horizontally);

// Turned by the angle about the centre, with interpolation; the original
// when the angle turns nothing (0 degrees or less).
wxImage Rotate(const wxImage& image, double degrees);
// Pixels of exactly that colour become white, all others black.
wxImage Mono(const wxImage& image, unsigned char red, unsigned char green, unsigned char blue);
// The rectangle spanned by both corners inclusively, cut at the picture's edge.
wxImage Crop(const wxImage& image, int x0, int y0, int x1, int y1);
// Every red, green and blue value v becomes 255 - v; alpha and options stay.
wxImage Invert(const wxImage& image);
wxImage Grey(const wxImage& image);

} // namespace WxImageEdits
