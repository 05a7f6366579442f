#pragma once

#include <wx/colour.h>

class wxWindow;

// Shows and picks the colour a tool's path is drawn in (the tool-path view's
// material table stands behind it).
class ToolColourPicker {
public:
    virtual ~ToolColourPicker() = default;
    virtual wxColour ColourOf(int colourIndex) const = 0;
    // Runs the picker preset to the index; false when cancelled.
    virtual bool Pick(wxWindow* parent, int& colourIndex, wxColour& colour) const = 0;
};
