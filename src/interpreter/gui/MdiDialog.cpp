/*
 * Builds a small window that passes typed lines to the owner's execute callback and recalls
 * earlier ones. Enter runs a line through the history, which returns the form to execute, then
 * logs it and hands it over. A refusal restores the typed text, and acceptance enables the stop
 * button. The owner sets the callbacks and later switches input and stop button as the command
 * proceeds.
 */
#include "interpreter/gui/MdiDialog.h"

#include "foundation/LogMessage.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

MdiDialog::MdiDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, "Dodizor2 MDI", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_entry = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                             wxDefaultValidator, "ID_TEXTCTRL1");
    m_entry->SetMinSize(ConvertDialogToPixels(wxSize(150, -1)));
    m_entry->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    sizer->Add(m_entry, wxSizerFlags().Expand().Border(wxALL, 5));
    m_stop = new wxButton(this, wxID_ANY, _("Stop MDI Command"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                          wxDefaultValidator, "ID_BUTTON1");
    m_stop->Disable();
    sizer->Add(m_stop, wxSizerFlags().Centre().Border(wxALL, 5));
    SetSizerAndFit(sizer);

    m_entry->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnTextEnter(); });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_stopMdi)
            m_stopMdi();
    });
    // Only the width may change, between the fitted width and 600 pixels.
    const int minHeight = m_entry->GetSize().y + m_stop->GetSize().y + (GetSize().y - GetClientSize().y) + 20;
    wxSize minimum = GetSize();
    minimum.y = std::max(minimum.y, minHeight);
    SetMinSize(minimum);
    // Minimum and maximum share one height, which fixes it.
    SetMaxSize(wxSize(std::max(600, minimum.x), minimum.y));
    wxSize wanted = size == wxDefaultSize ? minimum : size;
    // With a fitted width of 250, a wanted 900 becomes 600 and a wanted 100 becomes 250. A fitted
    // width above 600 raises the upper bound with it, since std::clamp needs low <= high.
    wanted.x = std::clamp(wanted.x, minimum.x, std::max(600, minimum.x));
    wanted.y = minimum.y;
    SetSize(wanted);
    SetTitle(wxString::Format("%s MDI", "Dodizor2"));
    if (pos != wxDefaultPosition)
        Move(pos);
    m_entry->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { OnKeyDown(e); });
}

void MdiDialog::SetCallbacks(std::function<bool(const std::string&)> execute, std::function<void()> stop)
{
    m_execute = std::move(execute);
    m_stopMdi = std::move(stop);
}

void MdiDialog::OnTextEnter()
{
    const wxString typed = m_entry->GetValue();
    const std::string line = m_history.Enter(typed.utf8_string());
    LogMessage(0x13, "UserAction: MDI line entered: %s", line.c_str());
    // Cleared before execute runs; ChangeValue sends no text event.
    m_entry->ChangeValue(wxEmptyString);
    if (m_execute && !m_execute(line)) {
        // Refused: the operator tries again with Enter once the machine is homed or ready.
        m_entry->ChangeValue(typed);
        m_entry->SetInsertionPointEnd();
        return;
    }
    m_stop->Enable();
}

void MdiDialog::OnKeyDown(wxKeyEvent& event)
{
    // The keys handled here are not skipped, so the text control does not act on them as well.
    // Others need Skip, or typing would stop working.
    switch (event.GetKeyCode()) {
    case WXK_UP: {
        std::string text;
        // Without an entry to recall, the text stays as it is.
        if (m_history.Up(text))
            m_entry->SetValue(wxString::FromUTF8(text));
        break;
    }
    case WXK_DOWN:
        m_entry->SetValue(wxString::FromUTF8(m_history.Down()));
        break;
    case WXK_ESCAPE:
        // Hiding keeps the window and its history for the next time.
        Hide();
        break;
    default:
        event.Skip();
        break;
    }
}

void MdiDialog::EnableInput(bool enable)
{
    // Focus is noted before disabling, because a disabled control cannot keep it.
    if (!enable && m_entry->HasFocus())
        m_refocus = true;
    m_entry->Enable(enable);
    if (enable && m_refocus)
        m_entry->SetFocus();
}

void MdiDialog::EnableStopButton(bool enable)
{
    m_stop->Enable(enable);
}
