/*
 * Shows how far a long operation has got and lets the operator stop it. The operation sets a
 * range, shows the window and passes values to UpdateProgress, which moves the gauge and lets
 * waiting events run, so that a click on Abort gets through. Abort sets no more than an atomic
 * flag: the operation itself must act on the false return or on IsAborted.
 */
#include "widgets/gui/ProgressDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ProgressDialog::ProgressDialog(wxWindow* parent, Clock& clock, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, _("Open file"), pos, size, wxDEFAULT_DIALOG_STYLE), m_parent(parent), m_estimate(clock)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_message = new wxStaticText(panel, wxID_ANY, _("Building toolpath..."), wxDefaultPosition, wxDefaultSize, 0,
                                 "ID_STATICTEXT1");
    column->Add(m_message, wxSizerFlags().Left().Border(wxALL, 5));
    m_gauge = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator,
                          "ID_GAUGE1");
    m_gauge->SetMinSize(wxSize(panel->ConvertDialogToPixels(wxSize(200, 0)).x, -1));
    column->Add(m_gauge, wxSizerFlags().Expand().Border(wxALL, 5));
    m_remaining = new wxStaticText(panel, wxID_ANY, _("Remaining time: ") + "00:00:00", wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT2");
    column->Add(m_remaining, wxSizerFlags().Center().Border(wxALL, 5));
    panel->SetSizer(column);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* abort =
        new wxButton(this, wxID_ANY, _("Abort"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    abort->Bind(wxEVT_BUTTON, &ProgressDialog::OnAbort, this);
    top->Add(abort, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();
}

ProgressDialog::~ProgressDialog()
{
    // With LeaveParentEnabled the parent was not disabled here, so its state is left alone.
    if (m_parent && m_disablesParent)
        m_parent->Enable();
}

void ProgressDialog::SetMessage(const wxString& text)
{
    m_message->SetLabel(text);
}

void ProgressDialog::SetRange(int64_t maximum)
{
    m_estimate.SetRange(maximum);
    m_gauge->SetRange(static_cast<int>(maximum));
}

bool ProgressDialog::Show(bool show)
{
    if (show && m_parent && m_disablesParent)
        m_parent->Disable();
    // A parent left usable also keeps the focus: a parent that lost it would
    // restyle all its controls as inactive, and again when it gets it back.
    if (show && !m_disablesParent && !m_showingInactive) {
        // The toolkit's ShowWithoutActivating calls the virtual Show again. The flag sends that
        // inner call on to wxDialog::Show; without it the two would call each other endlessly.
        m_showingInactive = true;
        ShowWithoutActivating();
        m_showingInactive = false;
        return IsShown();
    }
    return wxDialog::Show(show);
}

void ProgressDialog::ShowProgress(int64_t value)
{
    if (const auto text = m_estimate.Update(value))
        m_remaining->SetLabel(_("Remaining time: ") + wxString(*text));
    // A value outside the gauge's range leaves the bar where it is: with a range of 100, 101 moves
    // nothing.
    if (value >= 0 && value <= m_gauge->GetRange())
        m_gauge->SetValue(static_cast<int>(value));
}

bool ProgressDialog::UpdateProgress(int64_t value)
{
    ShowProgress(value);
    // A handler run by Yield may call UpdateProgress again. That inner call still moves the gauge
    // but must not yield a second time.
    if (!m_yielding) {
        m_yielding = true;
        wxTheApp->Yield(true);
        m_yielding = false;
    }
    // Read after the yield, because the click on Abort may have been handled during it.
    return !IsAborted();
}

void ProgressDialog::OnAbort(wxCommandEvent&)
{
    Abort();
}
