/*
 * Shows the tool colours as a grid of buttons and keeps the picked one. m_choice holds the index,
 * and the swatch is repainted from it through ColourOf after a preset and after a click. A
 * button's place in m_buttonIds is its colour index, which ties the grid to m_choice.
 */
#include "tools/gui/MaterialPicker.h"

#include "toolpath/GcgMaterial.h"
#include "tools/ToolColour.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

MaterialPicker::MaterialPicker(wxWindow* parent, const GcgMaterial& materials)
    : BaseDialog(parent, wxID_ANY, _("Color selection")), m_materials(materials), m_choice(materials.GetCount())
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* rows = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridSizer(3, 0, 0);
    for (int k = 0; k < m_choice.ButtonCount(); ++k) {
        // The ids are created at run time and stored in grid order, so OnColourButton can turn an
        // id back into k.
        const wxWindowID id = wxWindow::NewControlId();
        m_buttonIds.push_back(id);
        auto* button = new wxButton(panel, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    wxString::Format("ID_BUTTON%d", ToolColourFirstEntry + k));
        button->SetBackgroundColour(ColourOf(m_materials, k));
        button->Bind(wxEVT_BUTTON, &MaterialPicker::OnColourButton, this);
        grid->Add(button, wxSizerFlags().Expand());
    }
    rows->Add(grid, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* current = new wxBoxSizer(wxHORIZONTAL);
    current->Add(
        new wxStaticText(panel, wxID_ANY, _("current color:"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
        wxSizerFlags().CenterVertical().Border(wxALL, 5));
    m_currentColour = new wxButton(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "ID_BUTTON2");
    current->Add(m_currentColour, wxSizerFlags(1).Expand());
    rows->Add(current, wxSizerFlags().Expand().Border(wxALL, 5));
    panel->SetSizer(rows);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    // Gives the swatch a colour even when the caller presets nothing. It needs m_currentColour, so
    // it comes after the controls are built.
    SetSelection(0);
}

void MaterialPicker::SetSelection(int colourIndex)
{
    m_choice.Preset(colourIndex);
    // The index is read back from m_choice because Preset may have replaced the one passed in.
    m_currentColour->SetBackgroundColour(ColourOf(m_materials, m_choice.Selection()));
    m_currentColour->Refresh();
}

wxColour MaterialPicker::GetSelection(int& colourIndex) const
{
    colourIndex = m_choice.Selection();
    // The swatch is repainted with each change of m_choice, so its background belongs to the index
    // returned.
    return m_currentColour->GetBackgroundColour();
}

wxColour MaterialPicker::ColourOf(const GcgMaterial& materials, int colourIndex)
{
    // When ToolColourMaterial gives a negative entry, material 0 supplies the colour.
    const int entry = ToolColourMaterial(colourIndex, materials.GetCount());
    const GcgMaterial::Rgba8 c = materials.GetColour(entry < 0 ? 0 : entry);
    return wxColour(c.r, c.g, c.b);
}

void MaterialPicker::OnColourButton(wxCommandEvent& event)
{
    const auto found = std::find(m_buttonIds.begin(), m_buttonIds.end(), event.GetId());
    // The id stored at position 4 becomes Click(4); an id that is not in the list is passed on as
    // -1.
    m_choice.Click(found == m_buttonIds.end() ? -1 : static_cast<int>(found - m_buttonIds.begin()));
    m_currentColour->SetBackgroundColour(ColourOf(m_materials, m_choice.Selection()));
    m_currentColour->Refresh();
}
