/*
 * Declares a version dialog whose two text controls other code can reach.
 */
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

// Names the program and shows its version.
class AboutDialog : public wxDialog {
public:
    explicit AboutDialog(wxWindow* parent);

    // Both accessors return controls the dialog owns; callers must not delete them.
    wxStaticText* ProgramName() const { return m_name; }
    wxTextCtrl* VersionField() const { return m_version; }

private:
    wxStaticText* m_name = nullptr;
    wxTextCtrl* m_version = nullptr;
};
