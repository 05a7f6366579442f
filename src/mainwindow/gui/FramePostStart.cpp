/*
 * Runs the checks and questions that follow the program's start, one after another and at most
 * once. Folder access is reported first, then the saved surface map or the saved scaling and
 * rotation are dealt with, the last job is loaded and due maintenance is announced. Decisions are
 * written into the machine state and its active transformation, and the offsetsChanged callback at
 * the end lets the window show the result. The operator's inputs stay paused throughout.
 */
#include "mainwindow/gui/FramePostStart.h"

#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/FolderSettings.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "foundation/Print.h"
#include "interpreter/MachineState.h"
#include "mainwindow/OperatorInputGate.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParameterMessageBox.h"
#include "widgets/gui/OpenPdfFile.h"
#include "widgets/gui/SaveFailure.h"

#include <filesystem>

#include <wx/msgdlg.h>

namespace {

// Mode bits of the surface map, the scaling (G51) and the rotation (G68).
constexpr int SurfaceMapBit = 19;
constexpr int ScalingBit = 20;
constexpr int RotationBit = 21;
// A debugging-level line: the log filter passes it only at that level.
constexpr int DebugLevelCode = 3558;

} // namespace

void FramePostStart::Run()
{
    if (m_done)
        return;
    // Set before the first box opens: a modal box keeps handling events, and a second call
    // arriving from there must return at once.
    m_done = true;
    const OperatorInputGate::Section modal(m_host.inputs);
    // A notice, not a question: it must not hold up an unattended start.
    if (LogFilter::Pass(DebugLevelCode))
        Print(_("Please note that the message priority in the logfile options is set to debugging level. This is OK "
                "if you like to debug the software. If not, you should set the priority to a higher level to avoid "
                "long loading times and decreased performance (see Support Menu -> Logfile options).")
                  .utf8_string());
    ReportFolderAccess();
    // The question about scaling and rotation comes only when no surface map was switched on. With
    // the map on, they stay as they are without a question.
    if (!AskToKeepSurfaceMap())
        AskToKeepTransformation();
    LoadLastJob();
    MaintenanceReminder();
    // Called whatever was answered, after the last step that can change the offsets.
    m_host.offsetsChanged();
}

void FramePostStart::ReportFolderAccess()
{
    // Creates what is missing first, so that a folder which merely did not exist yet is not
    // reported as one without access.
    Utils::CreateMissingFolders(FolderSettings::Active());
    std::string missing;
    std::vector<std::string> blocked;
    if (Utils::CheckFolderAccess(
            FolderSettings::Active(), missing,
            [](const std::string& line) { return wxGetTranslation(line).utf8_string(); }, &blocked))
        return;
    LogMessage(LogAlways | LogError, "folder access: %s", missing.c_str());
    // Later failures to write there are what this box announces: they go to
    // the message list. Those that came before are named here, in this box.
    MarkFoldersReported(blocked);
    // Each path brings its own leading line break, so the list starts on the line below its
    // heading.
    wxString unsaved;
    for (const WriteFailure& failure : TakeWriteFailures())
        unsaved << "\n" << wxString::FromUTF8(failure.path);
    wxString text = wxString::Format(_("Some important files or folders do not have\nthe correct access rights:\n%s\n"
                                       "The program needs these rights to work properly."),
                                     wxString::FromUTF8(missing));
    if (!unsaved.empty())
        text << "\n\n" << wxString::Format(_("These files could not be saved:%s"), unsaved);
    // Saves into these folders would fail: the operator must know before working.
    wxMessageDialog box(&m_host.window,
                        text + "\n\n" +
                            _("Give the user who runs the program the right to read and write these folders, then "
                              "start the program again. Until then, settings changed here are not saved."),
                        _("Critical system error"), wxOK | wxICON_ERROR | wxCENTRE);
    const NoticeBoxScope open;
    box.ShowModal();
}

// Setting 1 restores without asking, 2 never restores and does not even load the map, any other
// value asks. False covers a refusal as well as a missing map, and lets Run go on to the scaling
// and rotation.
bool FramePostStart::AskToKeepSurfaceMap()
{
    const int mode = TheGeneralSettings()->RestoreTransformation;
    if (mode == 2 || !TheSurfaceMapping().Load())
        return false;
    bool restore = mode == 1;
    if (!restore) {
        wxMessageDialog question(&m_host.window,
                                 _("A surface mapping saved from the last\nsession has been found. Do you want to "
                                   "re-activate it?\n"),
                                 _("Surface mapping"), wxYES_NO | wxCENTRE);
        restore = question.ShowModal() == wxID_YES;
    }
    MachineState& state = m_host.state();
    Transformation* trans = state.GetActiveTrans();
    // The map belongs to a work offset: none is switched on under G53.
    if (!restore || trans == nullptr || state.GetCurrTransNum() == 0)
        return false;
    trans->SetMapping(true);
    // Read back instead of assumed: the mode bit, the state and the return value follow what the
    // transformation reports after the switch.
    const bool mapped = trans->IsSurfaceMapped();
    state.SetModeBit(SurfaceMapBit, mapped);
    state.SetSurfaceMapping(mapped);
    state.SetOffsetChanged();
    state.PublishTrans();
    return mapped;
}

// Here the saved values are already active, so keeping them needs no action and only discarding
// changes the state. Setting 1 keeps them silently, 2 discards them silently, any other value
// asks.
void FramePostStart::AskToKeepTransformation()
{
    MachineState& state = m_host.state();
    Transformation* trans = state.GetActiveTrans();
    if (trans == nullptr || !(state.GetModeBit(ScalingBit) || state.GetModeBit(RotationBit)))
        return;
    const int mode = TheGeneralSettings()->RestoreTransformation2;
    bool discard = mode == 2;
    if (mode != 1 && mode != 2) {
        wxMessageDialog question(&m_host.window,
                                 _("A coordinate transformation (G51/G68) saved from the last\nsession has been found. "
                                   "Do you want to re-activate it?\n"),
                                 _("Coordinate Transformation"), wxYES_NO | wxCENTRE);
        // Anything but Yes discards.
        discard = question.ShowModal() != wxID_YES;
    }
    if (!discard)
        return;
    LogMessage(19, "PostStartChecks: saved G51/G68 discarded");
    // Both are cleared even if only one was set. The transformation and its mode bits must change
    // together, or the state would announce a G51 or G68 that no longer has an effect.
    trans->ClearRotation();
    trans->ClearScaling();
    state.ClearModeBit(ScalingBit);
    state.ClearModeBit(RotationBit);
    state.PublishTrans();
    state.SetOffsetChanged();
}

void FramePostStart::LoadLastJob()
{
    if (!TheGeneralSettings()->LoadLastJob)
        return;
    const std::string path = TheGuiParameters().recentFiles[0];
    // With the error code, a path that cannot be examined counts as no file instead of throwing. A
    // job that has since been deleted is passed over silently.
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec))
        m_host.load(path);
}

// Nothing is shown when the callback is unset or returns null, as both mean that there is no timer
// to ask.
void FramePostStart::MaintenanceReminder()
{
    MachineTimer* timer = m_host.timer ? m_host.timer() : nullptr;
    if (timer == nullptr || !timer->CheckMaintenanceRequired())
        return;
    const auto general = TheGeneralSettings();
    // Needed although Run holds one too, because this method is public and can be called on its
    // own.
    const OperatorInputGate::Section modal(m_host.inputs);
    wxMessageDialog dialog(&m_host.window, wxString::FromUTF8(timer->GetMaintenanceMessage([](const char* text) {
        return wxGetTranslation(wxString::FromUTF8(text)).utf8_string();
    })),
                           _("Maintenance required"), wxYES_NO | wxCENTRE);
    // Yes carries the label of what it will do. Under either label it also clears the reminder.
    dialog.SetYesNoLabels(general->MaintDsiplayPdf ? _("Display instructions") : _("Maintenance done"),
                          _("Remind me later"));
    // Any other answer leaves the timer untouched, so the maintenance remains due.
    if (dialog.ShowModal() != wxID_YES)
        return;
    // Cleared before the document is opened, so the reminder is settled whether or not the
    // document can be shown.
    timer->ClearMaintenance();
    if (general->MaintDsiplayPdf) {
        LogMessage(19, "Open PDF: %s", general->MaintPdfName.c_str());
        OpenPdfFile(general->MaintPdfName);
    }
}
