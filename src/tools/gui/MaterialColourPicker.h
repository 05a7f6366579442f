#pragma once

#include "tools/gui/ToolColourPicker.h"

class GcgMaterial;

// Picks a tool's path colour from the tool-path view's material table with
// the "Color selection" dialog.
class MaterialColourPicker : public ToolColourPicker {
public:
    explicit MaterialColourPicker(const GcgMaterial& materials) : m_materials(materials) {}

    wxColour ColourOf(int colourIndex) const override;
    bool Pick(wxWindow* parent, int& colourIndex, wxColour& colour) const override;

private:
    const GcgMaterial& m_materials;
};
