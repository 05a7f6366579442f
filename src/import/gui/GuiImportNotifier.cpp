/*
 * Shows an importer's message modally and returns once it is dismissed.
 */
#include "import/gui/GuiImportNotifier.h"

#include <wx/msgdlg.h>

void GuiImportNotifier::Message(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
