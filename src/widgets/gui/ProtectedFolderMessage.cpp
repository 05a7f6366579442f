/*
 * Stops a program from being written into a folder whose files have an effect of their own. The
 * path is classified first; an unguarded one returns false at once, and for the others a text is
 * chosen by the kind of folder, logged and shown. A caller must give up the write when the result
 * is true.
 */
#include "widgets/gui/ProtectedFolderMessage.h"

#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

bool RefuseGuardedFolder(wxWindow* parent, const std::string& file, const char* who)
{
    const GuardedFolder folder = GuardedFolderOf(file);
    if (folder == GuardedFolder::None)
        return false;
    const wxString path = wxString::FromUTF8(file);
    const std::string place = GuardedPlaceOf(file);
    const wxString where = wxString::FromUTF8(place);
    wxString text;
    switch (folder) {
    case GuardedFolder::Macros:
        text = wxString::Format(_("%s lies in the macro folder %s.\nNo program is written there: macros are "
                                  "changed in Configuration > Macros, with the right \"Macros\"."),
                                path, where);
        break;
    case GuardedFolder::Parameters:
        text = wxString::Format(_("%s lies in the parameter folder %s.\nNo program is written there: machine "
                                  "parameters are changed in Configuration > Machine, with the right \"Machine "
                                  "Settings\"."),
                                path, where);
        break;
    case GuardedFolder::UserData:
        text = wxString::Format(_("%s lies in the user data folder %s.\nNo program is written there: the "
                                  "controller applies its files at the start (desktop icons need the right "
                                  "\"Machine Settings\")."),
                                path, where);
        break;
    case GuardedFolder::StartFiles:
        // Two texts share this kind. When the place found differs from the kind's general path, it
        // is itself a folder whose content is applied, and the text names it. When both are equal,
        // the file is a start entry or lies in a hidden folder below that path.
        if (place != GuardedFolderPath(folder)) {
            text = wxString::Format(_("%s lies in the desktop's folder %s.\nNo program is written there: the desktop, "
                                      "its services and the controller apply what lies there by themselves."),
                                    path, where);
            break;
        }
        text = wxString::Format(_("%s is a start entry of the desktop or lies in a hidden folder of %s.\nNo "
                                  "program is written there: the desktop starts what these files name."),
                                path, where);
        break;
    // Already returned above; the case only completes the switch.
    case GuardedFolder::None:
        break;
    }
    // Logged before the message box, which blocks until the operator closes it.
    LogMessage(LogUserActions | LogWarning, "%s refused %s: it lies in %s", who, file.c_str(), place.c_str());
    wxMessageBox(text, _("Protected folder"), wxOK | wxICON_ERROR | wxCENTRE, parent);
    return true;
}
