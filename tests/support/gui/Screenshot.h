#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <string>

class wxWindow;

// What the operator sees of a window: its screen area read back from the X
// server after the window has been painted.
wxImage CaptureWindow(wxWindow* window);

// Captures the window and writes build/screenshots/<name>.png; the name
// defaults to "<suite>_<test>" of the running test. Returns the capture.
wxImage SaveScreenshot(wxWindow* window, const std::string& name = "");
// Writes an image read back some other way (an OpenGL frame) under the same naming.
void SaveImage(const wxImage& image, const std::string& name = "");

// Share (0..1) of the pixels in the rectangle whose channels all lie within
// tolerance of the colour. The rectangle is cut to the image.
double ShareNear(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance = 24);

// True when both are the same size and every pixel has the same colour and,
// where the images have one, the same alpha.
bool SameImage(const wxImage& a, const wxImage& b);

// True when the rectangle is not of one uniform colour (something is drawn).
bool IsPainted(const wxImage& image, const wxRect& area);

// The colour most pixels of the rectangle have.
wxColour MainColour(const wxImage& image, const wxRect& area);
