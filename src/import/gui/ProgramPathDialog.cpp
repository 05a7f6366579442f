/*
 * Asks for a place to save a converted program, repeating the question until the path is accepted
 * or the operator cancels. An empty string stands for cancelling.
 */
#include "import/gui/ProgramPathDialog.h"

#include "foundation/TextMark.h"
#include "widgets/gui/ProtectedFolderMessage.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

std::string ChooseProgramPathDialog(wxWindow* parent, const std::string& drawing, const std::string& program)
{
    // Only the file name is kept, since the folder is the one that failed. The drawing's extension
    // stays: "plate.dxf" suggests "plate.dxf.nc".
    const wxString name = program.empty() ? wxFileName(wxString::FromUTF8(drawing)).GetFullName() + ".nc"
                                          : wxFileName(wxString::FromUTF8(program)).GetFullName();
    // Refused there, the operator chooses again in a fresh chooser.
    for (;;) {
        wxFileDialog dialog(parent, _("The drawing's folder cannot be written to: save the program as"), wxGetHomeDir(),
                            name, _("NC programs (*.nc)|*.nc|All files (*.*)|*.*"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return {};
        const std::string path = dialog.GetPath().utf8_string();
        // A refused path goes round the loop again, with the same suggested name.
        if (!RefuseGuardedFolder(parent, path, Verbatim("Drawing import")))
            return path;
    }
}
