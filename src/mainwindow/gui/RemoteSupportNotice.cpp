/*
 * Builds a coloured bar with a text and an end button once, then only shows or hides it. Showing
 * stores the callback that ends the session, a click calls it, and hiding drops it. The click
 * itself does not hide the bar; that is left to the hide call.
 */
#include "mainwindow/gui/RemoteSupportNotice.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

RemoteSupportNotice::RemoteSupportNotice(wxWindow& window, wxSizer& sizer) : m_window(window)
{
    m_bar = new wxPanel(&window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "remote_support_notice");
    m_bar->SetBackgroundColour(wxColour(255, 200, 0));
    m_bar->SetForegroundColour(*wxBLACK);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* text = new wxStaticText(m_bar, wxID_ANY, _("Remote support: a supporter sees this program."));
    text->SetFont(text->GetFont().Bold());
    row->Add(text, wxSizerFlags(1).CentreVertical().Border(wxALL, 6));
    m_endButton = new wxButton(m_bar, wxID_ANY, _("End session"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "end_remote_support");
    row->Add(m_endButton, wxSizerFlags().CentreVertical().Border(wxALL, 4));
    m_bar->SetSizer(row);
    m_bar->Hide();
    // Index 0 puts the bar above what the sizer already holds; while hidden it takes no room.
    sizer.Insert(0, m_bar, wxSizerFlags().Expand());
    m_endButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Ending hides the bar, which drops the callback: call a copy.
        const std::function<void()> end = m_endSession;
        if (end)
            end();
    });
}

void RemoteSupportNotice::ShowRemoteSupportBanner(std::function<void()> endSession)
{
    m_endSession = std::move(endSession);
    // The window disables its controls at times; this one always works.
    m_endButton->Enable();
    m_bar->Show();
    // Showing or hiding a child does not move its neighbours, so the window is laid out again.
    m_window.Layout();
}

void RemoteSupportNotice::HideRemoteSupportBanner()
{
    m_endSession = nullptr;
    m_bar->Hide();
    m_window.Layout();
}

bool RemoteSupportNotice::IsShown() const
{
    // The bar's own flag, which stays true even while the window around it is hidden.
    return m_bar->IsShown();
}
