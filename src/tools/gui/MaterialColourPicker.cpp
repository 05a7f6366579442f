/*
 * Supplies tool colours from a material table by handing both the lookup and the dialog to
 * MaterialPicker.
 */
#include "tools/gui/MaterialColourPicker.h"

#include "tools/gui/MaterialPicker.h"

wxColour MaterialColourPicker::ColourOf(int colourIndex) const
{
    return MaterialPicker::ColourOf(m_materials, colourIndex);
}

bool MaterialColourPicker::Pick(wxWindow* parent, int& colourIndex, wxColour& colour) const
{
    MaterialPicker dialog(parent, m_materials);
    dialog.SetSelection(colourIndex);
    // On cancel colourIndex and colour stay as the caller passed them.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    colour = dialog.GetSelection(colourIndex);
    return true;
}
