/*
 * Closes the loaded program and turns a drawing into a program that the window then loads. An
 * import has two stages: ClaimDrawing finds the filter and lets it read ahead in one job with a
 * progress window, then ImportDrawing calls Import, and the writing comes back through the
 * uis.write callback as a second job. The callbacks handed to the filters capture this object, so
 * it has to outlive the importer. m_writeAborted carries an aborted write back to ImportDrawing.
 */
#include "mainwindow/gui/FileMenuHandlers.h"

#include "coordinates/TransformationView.h"
#include "foundation/Clock.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "import/DXF_Parser.h"
#include "import/DrawingImportOrder.h"
#include "import/DxfImportContext.h"
#include "import/Horseshoe_Import.h"
#include "import/HpglImportEntry.h"
#include "import/SmartWOP_Parser.h"
#include "import/gui/HotwireDialog.h"
#include "import/gui/ImageParser.h"
#include "import/gui/ImportJob.h"
#include "interpreter/MachineState.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/ProgramFolders.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "toolpath/gui/GraficHoleModelView.h"
#include "widgets/gui/ReplaceQuestion.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

FileMenuHandlers::FileMenuHandlers(MenuHost& host, MainMenuBar& menus)
    : m_host(host), m_menus(menus), m_hpglUi(TheToolTable(), GuiSettingsFile), m_dxfUi(&TheToolTable())
{}

// Defined here because the header only forward-declares GraficHoleModelView, and unique_ptr needs
// the full type to delete it.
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
    // The job flags go only with the program: when CloseProgram returns false, they stay as they
    // were.
    if (m_host.CloseProgram())
        TheToolTable().ClearJobFlags();
}

std::optional<ZTravel> FileMenuHandlers::ZTravelNow()
{
    // The travel of Z in machine coordinates, and where its ends lie in the
    // work coordinates the program will run in.
    MachineState& state = m_host.State();
    ZTravel travel;
    travel.machineLow = state.GetAxisMin(2);
    travel.machineHigh = state.GetAxisMax(2);
    // Negated so that a NaN limit counts as no travel too. Low 0 with high -1 gives none; equal
    // limits pass.
    if (!(travel.machineLow <= travel.machineHigh))
        return std::nullopt;
    const TransformationView t = state.GetPublishedTrans();
    AxisVector low, high;
    low[2] = travel.machineLow;
    high[2] = travel.machineHigh;
    const double a = t.MachineToWork(low)[2], b = t.MachineToWork(high)[2];
    // The transformation may turn Z round: if the ends -100 and 0 come out as 100 and 0, the work
    // range is still 0 to 100.
    travel.workLow = std::min(a, b);
    travel.workHigh = std::max(a, b);
    return travel;
}

std::unique_ptr<Importer> FileMenuHandlers::ClaimDrawing(const std::string& path, std::string& refusal, bool& cancelled)
{
    DrawingImportOrder::Uis uis;
    uis.hpgl = &m_hpglUi;
    uis.gerber = &m_gerberUi;
    uis.arcCentreAbsolute = TheGeneralSettings()->CenterAbs;
    uis.zTravel = ZTravelNow();
    Clock& clock = m_host.TimeSource();
    // The program is written on the worker too, behind its own progress window.
    uis.write = [this](const Importer::Work& work) {
        const bool finished = ImportJob::Run(&m_host.Window(), m_host.TimeSource(), _("Writing the program..."), work);
        // Once set, the flag stays set through later writes of the same import; ImportDrawing
        // clears it before Import.
        m_writeAborted = m_writeAborted || !finished;
        return finished;
    };
    uis.replace = [this](const std::string& program) {
        return MayReplaceFile(&m_host.Window(), program, _("Import file"));
    };
    uis.picture = [&clock](const std::string& p) { return std::make_unique<ImageParser>(p, GuiSettingsFile, clock); };
    // A DXF written by the CAM carries its marker and goes to its own reader.
    uis.smartWop = [this](const std::string& p) {
        return std::make_unique<SmartWOP_Parser>(p, m_notifier, &TheToolTable());
    };
    // The reading reports how far it got; Abort stops it.
    auto report = std::make_shared<const ImportJob::Report*>(nullptr);
    // The callbacks are built before the job has a report, so they look through a shared slot that
    // the job fills. While it is null, as after the reading, they return true and the filter
    // carries on.
    uis.progress = [report](int percent) { return *report == nullptr || (**report)(percent); };
    uis.dxf = [this, report](const std::string& p) {
        DxfImportContext context;
        context.ui = &m_dxfUi;
        context.guiSettings = &GuiSettingsFile;
        context.setupAllowed = [this] { return m_host.HasRight(SetupDxfFilterRight); };
        context.zTravel = [this] { return ZTravelNow(); };
        context.progress = [report](long, int percent) { return *report == nullptr || (**report)(percent); };
        return std::make_unique<DXF_Parser>(p, std::move(context));
    };
    // The hole job reads its model on the worker too; the model goes into
    // the tool-path view only when the job is imported.
    m_holeView.reset();
    // Kept in a member because the importer is used after this function has returned. Without a
    // tool-path view, holeView and guiSettings stay at their defaults.
    if (GCodeGrafic* view = m_host.ToolPathView(); view != nullptr) {
        m_holeView = std::make_unique<GraficHoleModelView>(*view);
        uis.holeView = m_holeView.get();
        uis.guiSettings = &GuiSettingsFile;
    }
    std::unique_ptr<Importer> claimed;
    // The job works on locals by reference, so claimed and refusal may be read only once Run has
    // returned. The slot is emptied at the end because r belongs to this job and must not be
    // called later.
    cancelled = !ImportJob::Run(&m_host.Window(), clock, _("Reading the drawing..."), [&](const ImportJob::Report& r) {
        *report = &r;
        claimed = DrawingImportOrder::Claim(path, uis, &refusal);
        if (claimed)
            claimed->ReadAhead();
        *report = nullptr;
    });
    // An abort may come after a filter claimed the file; returning null drops that importer and
    // what it has read.
    if (cancelled) {
        refusal.clear();
        return nullptr;
    }
    return claimed;
}

void FileMenuHandlers::ReportAborted(const std::string& path)
{
    LogMessage(LogUserActions | LogMessageLevel, "Import of %s aborted", path.c_str());
    m_host.Print(wxString::Format(_("Import of %s aborted"), wxString::FromUTF8(path)).utf8_string());
}

void FileMenuHandlers::ImportDrawing(std::string path)
{
    if (m_host.RefuseWhenBusy())
        return;
    // Holds until the function returns, so it covers the dialogs, both jobs and the loading.
    OperatorInputGate::Section modal(m_host.Inputs());
    if (path.empty()) {
        GuiParameters& gui = TheGuiParameters();
        wxFileDialog dialog(&m_host.Window(), _("Select drawing file"),
                            wxString::FromUTF8(ProgramFolders::StartFolder(gui.ncFilePath)), wxEmptyString,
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
    std::string refusal;
    bool cancelled = false;
    std::unique_ptr<Importer> importer = ClaimDrawing(path, refusal, cancelled);
    // Tested first, since an abort returns null as well and would otherwise be shown as a missing
    // filter.
    if (cancelled) {
        // The program loaded before stays; the operator reads why nothing came.
        ReportAborted(path);
        return;
    }
    if (!importer) {
        const wxString text =
            refusal.empty() ? _("No matching import filter found.") : wxString::FromUTF8(refusal.c_str());
        wxMessageBox(text, _("Import file"), wxOK | wxICON_ERROR | wxCENTRE, &m_host.Window());
        return;
    }
    m_writeAborted = false;
    if (importer->Import(&m_host.Window())) {
        if (dynamic_cast<Horseshoe_Import*>(importer.get()) != nullptr)
            m_host.EnterHoleJobMode();
        // The drawing goes along as the program's source; a program loaded directly is given an
        // empty one.
        m_host.LoadProgram(importer->GetOutputFileName(), path);
        return;
    }
    // Checked before LastError, so an aborted write is reported as an abort and not as a failed
    // import.
    if (m_writeAborted) {
        ReportAborted(path);
        return;
    }
    // The other filters have told the operator why; the plot and hole-job
    // imports have no message of their own. Nothing is said after a cancel.
    const bool silent = dynamic_cast<Horseshoe_Import*>(importer.get()) != nullptr ||
                        dynamic_cast<HpglImportEntry*>(importer.get()) != nullptr;
    if (silent && !importer->LastError().empty())
        wxMessageBox(wxString::FromUTF8(importer->LastError().c_str()), _("Import file"),
                     wxOK | wxICON_ERROR | wxCENTRE, &m_host.Window());
}
