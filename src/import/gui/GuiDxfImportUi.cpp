/*
 * Shows the DXF import's dialogs and hands their results back as plain values, so callers deal
 * only in void pointers and UTF-8 text. A parent is cast without a check and must therefore be a
 * wxWindow pointer or null.
 */
#include "import/gui/GuiDxfImportUi.h"

#include "import/DXF_Parser.h"
#include "import/gui/DXF_Import.h"
#include "import/gui/ImportSetup.h"
#include "import/gui/ProgramPathDialog.h"
#include "import/gui/dxfDrawPanel.h"
#include "widgets/gui/SaveFailure.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

DxfImportUi::SetupAnswer GuiDxfImportUi::RunSetup(void* parent, const SetupInfo& info)
{
    ImportSetup dialog(static_cast<wxWindow*>(parent));
    dialog.m_setupButton->Enable(info.setupAllowed);
    dialog.m_fileName->ChangeValue(wxString::FromUTF8(info.fileName));
    dialog.m_layerCount->SetLabel(wxString::Format("%d", info.layerCount));
    dialog.SetSkipped(wxString::FromUTF8(info.skipped));
    SetupAnswer answer;
    answer.ok = dialog.ShowModal() == wxID_OK;
    // The request counts only together with OK; after a cancel both flags are false.
    answer.setupRequested = answer.ok && dialog.m_setupRequested;
    return answer;
}

bool GuiDxfImportUi::RunImportDialog(void* parent, DXF_Parser& parser, DXF_Settings& settings, bool& save)
{
    // The post processor gets the segment dialog as a function, before DXF_Import starts working
    // on that same post processor.
    parser.GetPostProcessor().BindSegmentDialog(&dxfDrawPanel::Run);
    DXF_Import dialog(static_cast<wxWindow*>(parent), parser.GetPostProcessor(), settings, m_tools);
    // Cancel leaves save untouched. The dialog holds settings by reference, and nothing is rolled
    // back here.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    save = dialog.SaveRequested();
    return true;
}

void GuiDxfImportUi::ShowMessage(void* parent, const std::string& text, bool error)
{
    wxMessageBox(wxString::FromUTF8(text), _("Import file"), wxOK | wxCENTRE | (error ? wxICON_ERROR : wxICON_WARNING),
                 static_cast<wxWindow*>(parent));
}

void GuiDxfImportUi::TellSaveFailure(void* parent, const std::string& path, const std::string& consequence)
{
    ShowSaveFailure(static_cast<wxWindow*>(parent), {path}, wxString::FromUTF8(consequence));
}

std::string GuiDxfImportUi::ChooseProgramPath(void* parent, const std::string& drawing)
{
    return ChooseProgramPathDialog(static_cast<wxWindow*>(parent), drawing);
}
