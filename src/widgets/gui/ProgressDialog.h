#pragma once

#include "widgets/ProgressEstimate.h"

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>

class Clock;
class wxGauge;
class wxStaticText;

// The small window of a long operation: message, gauge, remaining time and
// Abort. While it is shown its parent is disabled (unless LeaveParentEnabled
// was called); it enables the parent again when it goes, however the
// operation ended.
class ProgressDialog : public wxDialog {
public:
    ProgressDialog(wxWindow* parent, Clock& clock, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~ProgressDialog() override;

    void SetMessage(const wxString& text);
    void SetRange(int64_t maximum);
    // Disables the parent, then shows the window modelessly.
    bool Show(bool show = true) override;
    // Before Show: the parent stays usable beside the window (its own
    // actions refuse what must wait for the operation), and keeps the focus.
    void LeaveParentEnabled() { m_disablesParent = false; }

    // GUI thread: gauge and estimate, then pending events are handled (not
    // re-entered from inside that). False once Abort was pressed.
    bool UpdateProgress(int64_t value);
    bool IsAborted() const { return m_aborted.load(); }
    // Gauge and estimate only, for a caller that keeps the GUI running itself.
    void ShowProgress(int64_t value);
    void Abort() { m_aborted.store(true); }

    wxStaticText* m_message;
    wxGauge* m_gauge;
    wxStaticText* m_remaining;

private:
    void OnAbort(wxCommandEvent& event);

    wxWindow* m_parent;
    ProgressEstimate m_estimate;
    std::atomic<bool> m_aborted{false};
    bool m_yielding = false;
    bool m_disablesParent = true;
    bool m_showingInactive = false; // in the toolkit's show without activation
};
