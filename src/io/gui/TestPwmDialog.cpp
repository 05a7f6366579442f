/*
 * Drives one PWM output straight from a slider of 0 to 100, passing the slider value on unscaled.
 * The constructor brings the output to a known zero and the destructor restores the idle state, so
 * the effect lasts as long as the object, not just until Close is pressed. The back end must
 * outlive the dialog.
 */
#include "io/gui/TestPwmDialog.h"

#include "motion/BackEnd.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>

TestPwmDialog::TestPwmDialog(wxWindow* parent, BackEnd& backEnd, bool engraver, double laserBias)
    : wxDialog(parent, wxID_ANY, _("Test PWM output")), m_backEnd(backEnd), m_engraver(engraver), m_laserBias(laserBias)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    m_slider = new wxSlider(panel, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                            wxSL_HORIZONTAL | wxSL_LABELS | wxSL_AUTOTICKS | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL,
                            wxDefaultValidator, "ID_SLIDER1");
    m_slider->SetTickFreq(10);
    m_slider->SetMinSize(ConvertDialogToPixels(wxSize(133, -1)));
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(m_slider, wxSizerFlags(1).Expand().Border(wxALL, 5));
    panel->SetSizer(inner);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    top->Add(new wxButton(this, wxID_CANCEL, _("Close")), wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);

    // One movement can raise several of these events. That does no harm, because OnSlider ignores
    // the event and sends the slider's current value, so a repeat sends the same number.
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        m_slider->Bind(type, [this](wxScrollEvent&) { OnSlider(); });
    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSlider(); });

    if (m_engraver)
        m_backEnd.UpdatePwm(-1.0);
    m_backEnd.SetSignalValue(kPwmOutput, 0.0);
}

TestPwmDialog::~TestPwmDialog()
{
    // The zero goes out before the bias is restored, so that the bias is the last command sent.
    // The setting is a percentage and UpdatePwm gets a fraction: 5 becomes 0.05.
    m_backEnd.SetSignalValue(kPwmOutput, 0.0);
    if (m_engraver)
        m_backEnd.UpdatePwm(m_laserBias / 100.0);
}

void TestPwmDialog::OnSlider()
{
    m_backEnd.SetSignalValue(kPwmOutput, static_cast<double>(m_slider->GetValue()));
}
