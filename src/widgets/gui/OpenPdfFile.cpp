/*
 * Has ManualOpener open the manual, giving it a translation function; an empty message means
 * success, and any other is shown in a message box.
 */
#include "widgets/gui/OpenPdfFile.h"

#include "widgets/ManualOpener.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

bool OpenPdfFile(const std::string& path, const std::string& chapter)
{
    const ManualOpener opener([](const char* english) { return wxGetTranslation(english).utf8_string(); });
    const std::string message = opener.OpenAt(path, chapter);
    if (message.empty())
        return true;
    wxMessageBox(wxString::FromUTF8(message), wxGetTranslation(ManualOpener::Title()), wxOK | wxCENTRE, nullptr);
    return false;
}
