#pragma once

#include "tools/ToolColourChoice.h"
#include "widgets/gui/BaseDialog.h"

#include <vector>

class GcgMaterial;
class wxButton;

// "Color selection": the tool-path colours as a grid of buttons, three per
// row, and a swatch with the current choice. Button k stands for colour
// index k.
class MaterialPicker : public BaseDialog {
public:
    MaterialPicker(wxWindow* parent, const GcgMaterial& materials);

    // Indexes outside the material table become 0.
    void SetSelection(int colourIndex);
    // The chosen index and the swatch's colour.
    wxColour GetSelection(int& colourIndex) const;

    // The colour a tool of the index is drawn in.
    static wxColour ColourOf(const GcgMaterial& materials, int colourIndex);

private:
    void OnColourButton(wxCommandEvent& event);

    const GcgMaterial& m_materials;
    ToolColourChoice m_choice;
    wxButton* m_currentColour = nullptr;
    std::vector<wxWindowID> m_buttonIds;
};
