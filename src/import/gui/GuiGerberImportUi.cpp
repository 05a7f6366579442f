/*
 * Runs the Gerber import's settings dialog, message box and path selection for a caller that
 * passes parents as void pointers and text as UTF-8.
 */
#include "import/gui/GuiGerberImportUi.h"

#include "import/DispenserSettings.h"
#include "import/gui/GERBER_Import.h"
#include "import/gui/ProgramPathDialog.h"

#include <wx/msgdlg.h>

bool GuiGerberImportUi::RunSettings(void* parent, DispenserSettings& settings)
{
    GERBER_Import dialog(static_cast<wxWindow*>(parent));
    dialog.SetValues(settings);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::string invalid;
    // The dialog's OK handler has already accepted these texts; this second read is the one that
    // fills settings. Cancel leaves settings unchanged.
    return dialog.GetValues(settings, invalid);
}

void GuiGerberImportUi::ShowMessages(void* parent, const std::string& text)
{
    wxMessageDialog(static_cast<wxWindow*>(parent), wxString::FromUTF8(text), _("Gerber import"),
                    wxOK | wxICON_INFORMATION)
        .ShowModal();
}

std::string GuiGerberImportUi::ChooseProgramPath(void* parent, const std::string& drawing)
{
    return ChooseProgramPathDialog(static_cast<wxWindow*>(parent), drawing);
}
