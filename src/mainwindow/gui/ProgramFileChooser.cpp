/*
 * Runs the modal open dialog and returns the chosen path as UTF-8, or an empty string for any
 * result but OK.
 */
#include "mainwindow/gui/ProgramFileChooser.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

std::string ProgramFileChooser::ShowDialog(wxWindow& parent, const std::string& folder)
{
    // Pairs of description and pattern, split by "|"; the first pair is the filter shown at the
    // start.
    const wxString wildcard = _("All files (*.*)|*.*|DIN/ISO files (*.din;*.iso;*.nc;*.tap)|*.din;*.iso;*.nc;*.tap|"
                                "Text files (*.txt)|*.txt");
    wxFileDialog dialog(&parent, _("Select NC program file"), wxString::FromUTF8(folder), wxEmptyString, wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return "";
    return dialog.GetPath().utf8_string();
}
