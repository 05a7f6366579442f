#include "mainwindow/gui/FileMenuHandlers.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "import/DXF_Parser.h"
#include "import/DrawingImportOrder.h"
#include "import/DxfImportContext.h"
#include "import/Horseshoe_Import.h"
#include "import/SmartWOP_Parser.h"
#include "import/gui/HotwireDialog.h"
#include "import/gui/ImageParser.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "toolpath/gui/GraficHoleModelView.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

FileMenuHandlers::FileMenuHandlers(MenuHost& host, MainMenuBar& menus)
    : m_host(host), m_menus(menus), m_hpglUi(TheToolTable(), GuiSettingsFile), m_dxfUi(&TheToolTable())
{}

FileMenuHandlers::~FileMenuHandlers() = default;

void FileMenuHandlers::Bind()
{
    m_menus.Bind(MainMenuBar::Item::FileClose, [this] { OnClose(); });
    m_menus.Bind(MainMenuBar::Item::ImportDrawing, [this] { ImportDrawing({}); });
}

void FileMenuHandlers::OnClose()
{
    LogMessage(19, "UserAction: MenuFileClose");
    if (m_host.RefuseWhenBusy())
        return;
    if (m_host.CloseProgram())
        TheToolTable().ClearJobFlags();
}

std::unique_ptr<Importer> FileMenuHandlers::ClaimDrawing(const std::string& path)
{
    DrawingImportOrder::Uis uis;
    uis.hpgl = &m_hpglUi;
    uis.gerber = &m_gerberUi;
    uis.arcCentreAbsolute = TheGeneralSettings()->CenterAbs;
    Clock& clock = m_host.TimeSource();
    uis.picture = [&clock](const std::string& p) { return std::make_unique<ImageParser>(p, GuiSettingsFile, clock); };
    // A DXF written by the CAM carries its marker and goes to its own reader.
    uis.smartWop = [this](const std::string& p) {
        return std::make_unique<SmartWOP_Parser>(p, m_notifier, &TheToolTable());
    };
    uis.dxf = [this](const std::string& p) {
        DxfImportContext context;
        context.ui = &m_dxfUi;
        context.guiSettings = &GuiSettingsFile;
        context.setupAllowed = [this] { return m_host.HasRight(SetupDxfFilterRight); };
        return std::make_unique<DXF_Parser>(p, std::move(context));
    };
    // The hole job shows its model under the tool path it produces.
    m_holeView.reset();
    if (GCodeGrafic* view = m_host.ToolPathView()) {
        m_holeView = std::make_unique<GraficHoleModelView>(*view);
        uis.holeView = m_holeView.get();
        uis.guiSettings = &GuiSettingsFile;
    }
    wxBusyCursor wait;
    return DrawingImportOrder::Claim(path, uis);
}

void FileMenuHandlers::ImportDrawing(std::string path)
{
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    if (path.empty()) {
        GuiParameters& gui = TheGuiParameters();
        wxFileDialog dialog(&m_host.Window(), _("Select NC program file"), wxString::FromUTF8(gui.ncFilePath),
                            wxEmptyString,
                            _("All files (*.*)|*.*|HPGL files (*.hpg;*.hpgl;*plt)|*.hpg;*.hpgl;*plt|DXF files "
                              "(*.dxf)|*.dxf"),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        gui.ncFilePath = dialog.GetDirectory().utf8_string();
        path = dialog.GetPath().utf8_string();
    }
    if (DrawingImportOrder::OpensHotwireDialog(TheGeneralSettings()->MachineType)) {
        HotwireDialog dialog(&m_host.Window(), wxID_ANY);
        dialog.ShowModal();
        return;
    }
    std::unique_ptr<Importer> importer = ClaimDrawing(path);
    if (!importer) {
        wxMessageBox(_("No matching import filter found."), _("Import file"), wxOK | wxCENTRE, &m_host.Window());
        return;
    }
    if (importer->Import(&m_host.Window())) {
        if (dynamic_cast<Horseshoe_Import*>(importer.get()) != nullptr)
            m_host.EnterHoleJobMode();
        m_host.LoadProgram(importer->GetOutputFileName(), path);
        return;
    }
    // The other filters have told the operator why; the hole job has no dialog.
    if (dynamic_cast<Horseshoe_Import*>(importer.get()) != nullptr)
        wxMessageBox(_("No matching import filter found."), _("Import file"), wxOK | wxCENTRE, &m_host.Window());
}
