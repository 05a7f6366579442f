/*
 * Builds the label, slider and button for one camera property and lays them out in a horizontal
 * sizer. A finished slider change or a click on the button goes out through the callback with the
 * property's id. The controls are children of the page but the row destroys them itself, so it has
 * to go while the page still exists.
 */
#include "camera/gui/PropertyRow.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

PropertyRow::PropertyRow(wxWindow* page, const CamProperty& property, Send send)
    : m_page(page), m_sizer(new wxBoxSizer(wxHORIZONTAL)), m_id(property.id), m_defaultValue(property.defaultValue),
      m_send(std::move(send))
{
    m_label = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(property.name), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_NAME");
    m_slider = new wxSlider(page, wxID_ANY, property.value, property.minimum, property.maximum, wxDefaultPosition,
                            wxSize(150, 30), wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS, wxDefaultValidator,
                            "ID_SLIDER1");
    m_default = new wxButton(page, wxID_ANY, _("Default Value"), wxDefaultPosition, wxSize(-1, 30), 0,
                             wxDefaultValidator, "ID_BUTTON1");
    m_sizer->Add(m_label, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_sizer->Add(m_slider, 0, wxALL, 4);
    m_sizer->AddStretchSpacer(1);
    m_sizer->Add(m_default, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // A change counts when it is finished, not while the thumb is dragged.
    m_slider->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent& e) { m_send(m_id, e.GetPosition()); });
    m_default->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Setting the slider from code raises no finished-change event, so the value is sent
        // separately.
        m_slider->SetValue(m_defaultValue);
        m_send(m_id, m_defaultValue);
    });
}

PropertyRow::~PropertyRow()
{
    // The page's sizer would otherwise keep a pointer to the deleted one; Detach removes the entry
    // without deleting the sizer.
    if (wxSizer* pageSizer = m_page->GetSizer())
        pageSizer->Detach(m_sizer);
    m_label->Destroy();
    m_slider->Destroy();
    m_default->Destroy();
    delete m_sizer;
}
