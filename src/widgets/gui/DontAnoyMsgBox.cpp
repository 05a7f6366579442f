/*
 * Shows a message box that its own check box can silence. The constructor lays out the text and
 * the check box; ShowDontAnoyMsgBox looks up the flag for the id, then adds buttons, caption and
 * text, runs the box and records the tick.
 */
#include "widgets/gui/DontAnoyMsgBox.h"

#include "parameters/GuiParameters.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

DontAnoyMsgBox::DontAnoyMsgBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : BaseDialog(parent, id, wxEmptyString, NoWindowId, pos, size)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_message =
        new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    column->Add(m_message, wxSizerFlags(1).Expand().Border(wxALL, 5));
    m_dontShow = new wxCheckBox(m_panel, wxID_ANY, _("Don't display this message again"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    column->Add(m_dontShow, wxSizerFlags().Center().Border(wxALL, 5));
    m_panel->SetSizer(column);
    top->Add(m_panel, wxSizerFlags(1).Expand());
    SetSizer(top);
}

int ShowDontAnoyMsgBox(const wxString& text, const wxString& caption, int id, long flags, wxWindow* parent)
{
    if (TheGuiParameters().GetDontAnoyFlag(id))
        return wxID_OK;
    DontAnoyMsgBox box(parent);
    box.SetTitle(caption);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(&box, wxID_OK);
    buttons->AddButton(ok);
    if (flags & wxCANCEL)
        buttons->AddButton(new wxButton(&box, wxID_CANCEL));
    // Realize arranges the buttons in the platform's order, so it has to follow the last
    // AddButton.
    buttons->Realize();
    // Enter takes OK and Escape the way out the box offers, whichever
    // control has the focus.
    ok->SetDefault();
    ok->SetFocus();
    box.SetEscapeId((flags & wxCANCEL) ? wxID_CANCEL : wxID_OK);
    box.GetSizer()->Add(buttons, wxSizerFlags().Center().Border(wxALL, 5));
    box.m_message->SetLabel(text);
    box.m_panel->GetSizer()->Fit(box.m_panel);
    box.GetSizer()->SetSizeHints(&box);
    // Centring needs the final size, so it follows the fitting. The box has NoWindowId, so
    // ShowModal restores no saved position over it.
    box.CentreOnParent();
    const int result = box.ShowModal();
    // The box is a local object and outlives ShowModal, so its check box can still be read here.
    // An unticked box leaves the flag as it was.
    if (box.m_dontShow->IsChecked())
        TheGuiParameters().SetDontAnoyFlag(id, true);
    return result;
}
