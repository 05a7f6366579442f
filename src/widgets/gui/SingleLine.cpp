/*
 * Lays out a prompt, an input field and the OK and Cancel buttons, leaves the controls public for
 * the caller, and routes Enter in the field to the OK button.
 */
#include "widgets/gui/SingleLine.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

SingleLine::SingleLine(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : BaseDialog(parent, id, _("Text input"), NoWindowId, pos, size)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_prompt = new wxStaticText(m_panel, wxID_ANY, _("Label"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    column->Add(m_prompt, wxSizerFlags().Left().Border(wxALL, 5));
    // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and the handler bound
    // below would not run.
    m_text = new myTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(416, -1), wxTE_PROCESS_ENTER,
                            wxDefaultValidator, "ID_TEXTCTRL1");
    m_text->Bind(wxEVT_TEXT_ENTER, &SingleLine::OnTextEnter, this);
    column->Add(m_text, wxSizerFlags(1).Expand().Border(wxALL, 5));
    column->AddStretchSpacer();
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(m_panel, wxID_OK));
    buttons->AddButton(new wxButton(m_panel, wxID_CANCEL));
    // Puts the buttons into the platform's order, so it has to follow the last AddButton.
    buttons->Realize();
    column->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    m_panel->SetSizer(column);
    top->Add(m_panel, wxSizerFlags(1).Expand());
    SetSizerAndFit(top);
    // Comes after the fit, because centring depends on the final size.
    Centre();
}

void SingleLine::OnTextEnter(wxCommandEvent&)
{
    // Goes through the button's click event, so Enter ends the dialog the way a mouse click does;
    // a disabled or hidden OK button does nothing.
    EmulateButtonClickIfPresent(wxID_OK);
}
