/*
 * Connects the HPGL import to its dialogs: pens are edited in place in the parser, while the
 * general settings come back as a copy.
 */
#include "import/gui/GuiHpglImportUi.h"

#include "import/gui/HPGL_Import.h"
#include "import/gui/ProgramPathDialog.h"

#include <wx/msgdlg.h>

bool GuiHpglImportUi::RunSettings(void* parent, HPGL_Parser& parser, HpglSettings& settings)
{
    HPGL_Import dialog(static_cast<wxWindow*>(parent), m_tools);
    dialog.Init(&parser, m_file);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Settings() reads the controls, so it has to run before the dialog goes out of scope.
    settings = dialog.Settings();
    return true;
}

void GuiHpglImportUi::ShowMessages(void* parent, const std::string& text)
{
    wxMessageDialog(static_cast<wxWindow*>(parent), wxString::FromUTF8(text), _("HPGL import"),
                    wxOK | wxICON_INFORMATION)
        .ShowModal();
}

std::string GuiHpglImportUi::ChooseProgramPath(void* parent, const std::string& drawing)
{
    return ChooseProgramPathDialog(static_cast<wxWindow*>(parent), drawing);
}
