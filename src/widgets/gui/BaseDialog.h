#pragma once

#include <wx/dialog.h>

// The base of the system's dialogs. With a window id (0 to 12) the dialog
// comes up where it was last closed (and at its last size when it can be
// resized) and remembers its geometry when it closes. Results are wxID_OK
// (5100) and wxID_CANCEL (5101); Escape and the close box mean Cancel when
// the dialog has a Cancel button, else OK. OK is refused while a number
// field holds no number of its kind or one outside its range (the field's
// validator says which and why), so nothing is taken.
class BaseDialog : public wxDialog {
public:
    static constexpr int NoWindowId = -1;

    BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, int windowId = NoWindowId,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_DIALOG_STYLE);

    int GetWindowId() const { return m_windowId; }

    int ShowModal() override;

    // Puts the dialog where its window id says (before showing).
    void RestoreGeometry();
    // Remembers the dialog's geometry under its window id.
    void StoreGeometry();

private:
    int m_windowId;
};
