#include "widgets/gui/SaveFailure.h"

#include "foundation/LogMessage.h"
#include "parameters/ParameterMessageBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

void ShowSaveFailure(wxWindow* parent, const std::vector<std::string>& paths, const wxString& consequence)
{
    wxString files;
    for (const std::string& path : paths) {
        files << "\n" << wxString::FromUTF8(path);
        LogMessage(LogAlways | LogError, "could not write %s", path.c_str());
    }
    wxMessageBox(
        wxString::Format(_("Could not save to:%s\nThe file keeps what it held before. %s"), files, consequence),
        wxGetTranslation(SaveFailedTitle), wxOK | wxICON_ERROR, parent);
}
