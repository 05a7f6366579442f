#pragma once

#include <wx/dialog.h>

// "Connection Problem": stays on top while the link to the machine is
// disturbed. It only records Cancel; its owner (ConnectionWarning) acts.
class InformeDialog : public wxDialog {
public:
    InformeDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    bool IsCancelled() const { return m_cancelled; }
    // A lost link is not taken up again by itself: the text says what to do.
    void ShowLost(bool lost);

private:
    bool m_cancelled = false;
    bool m_lost = false;
};
