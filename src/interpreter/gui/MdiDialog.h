#pragma once

#include "interpreter/MdiHistory.h"

#include <functional>
#include <string>

#include <wx/dialog.h>

class wxButton;
class wxKeyEvent;
class wxTextCtrl;

// The modeless MDI window: one line entry with a recall history and a
// "Stop MDI Command" button. It runs nothing itself: every entered line
// (upper-cased) goes to the owner's execute operation; a line it refuses
// (machine not homed or not ready, busy) stays in the entry as typed.
class MdiDialog : public wxDialog {
public:
    explicit MdiDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize);

    void SetCallbacks(std::function<bool(const std::string&)> execute, std::function<void()> stop);
    void EnableInput(bool enable);
    void EnableStopButton(bool enable);
    const MdiHistory& History() const { return m_history; }

private:
    void OnTextEnter();
    void OnKeyDown(wxKeyEvent& event);

    wxTextCtrl* m_entry;
    wxButton* m_stop;
    MdiHistory m_history;
    bool m_refocus = false;
    std::function<bool(const std::string&)> m_execute;
    std::function<void()> m_stopMdi;
};
