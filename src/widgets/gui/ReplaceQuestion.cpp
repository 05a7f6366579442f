/*
 * Hands MayWrite a question to ask when needed; only Yes counts as consent, and No is the default
 * button, so a hasty Enter replaces nothing.
 */
#include "widgets/gui/ReplaceQuestion.h"

#include "foundation/FileReplace.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

bool MayReplaceFile(wxWindow* parent, const std::string& path, const wxString& caption)
{
    return FileReplace::MayWrite(path, [&](const std::string& there) {
        return wxMessageBox(wxString::Format(_("The file %s exists already.\nDo you want to replace it?"),
                                             wxString::FromUTF8(there)),
                            caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, parent) == wxYES;
    });
}
