/*
 * Runs the commands that edit NC programs, macros and trajectory settings, and tells the frame
 * through Host what has to follow. Most of them first ask refuseWhileBusy and stop when it returns
 * true. EditNcFile has two ways: the built-in editor is modal and finishes before the call
 * returns, while an external one is awaited by a detached thread that posts afterEnd to the UI
 * queue. That thread shares only EditorWait with this object, whose lock guards both the queue
 * pointer and the running flag.
 */
#include "mainwindow/gui/FrameEditCommands.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/MachineState.h"
#include "interpreter/gui/GCodeEditor.h"
#include "interpreter/gui/MacroDialog.h"
#include "mainwindow/NcFileEdit.h"
#include "motion/gui/TrajectoryDialog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "widgets/ChildProcess.h"
#include "widgets/gui/ProtectedFolderMessage.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <mutex>
#include <thread>

// The queue the end of the external editor is posted to; null once the
// commands are gone, so a late end posts nothing.
struct FrameEditCommands::EditorWait {
    // Held for each access to the two fields once the waiting thread can run, since that thread
    // and the GUI thread both use them.
    std::mutex lock;
    UiMessageQueue* queue = nullptr;
    bool running = false;
};

FrameEditCommands::FrameEditCommands(wxWindow& parent, UiMessageQueue& queue, Clock& clock, Host host)
    : m_parent(parent), m_queue(queue), m_clock(clock), m_wait(std::make_shared<EditorWait>()), m_host(std::move(host))
{
    m_wait->queue = &queue;
    // The default asker, which SetSavePathAsker can replace. On cancel it returns false and leaves
    // path and folder unwritten.
    m_askSavePath = [this](const wxString& folder, wxString& path, wxString& chosenFolder) {
        wxFileDialog dialog(&m_parent, _("New NC-File..."), folder, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = dialog.GetPath();
        chosenFolder = dialog.GetDirectory();
        return true;
    };
}

FrameEditCommands::~FrameEditCommands()
{
    // The waiting thread posts while holding this lock, so it has either finished posting by now
    // or will find the null pointer.
    std::lock_guard<std::mutex> guard(m_wait->lock);
    m_wait->queue = nullptr;
}

bool FrameEditCommands::ExternalEditorRunning() const
{
    std::lock_guard<std::mutex> guard(m_wait->lock);
    return m_wait->running;
}

void FrameEditCommands::WaitForExternalEditor()
{
    // Before the first external editor there is no shared state, and waiting on such a future is
    // undefined.
    if (m_editorEnded.valid())
        m_editorEnded.wait();
}

bool FrameEditCommands::Allowed(int right) const
{
    return !m_host.rights || m_host.rights(right);
}

bool FrameEditCommands::RefuseGuardedFolder(const std::string& file)
{
    // The leading :: picks the free function; without it the name would mean this member.
    return ::RefuseGuardedFolder(&m_parent, file, Verbatim("NC editor"));
}

void FrameEditCommands::CreateNcFile()
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: MenuCreateNcFile");
    if (m_host.refuseWhileBusy())
        return;
    const std::string teachLog = NcFileEdit::TeachLogPath();
    // With an error code, exists does not throw; a failed look counts as no teach-in file.
    std::error_code ec;
    const bool takeOver = std::filesystem::exists(teachLog, ec) &&
                          wxMessageBox(_("Teach in program file found\nDo you want to load it?"), _("Create NC-File"),
                                       wxYES_NO | wxCENTRE, &m_parent) == wxYES;
    wxString path, folder;
    if (!m_askSavePath(wxString::FromUTF8(TheGuiParameters().ncFilePath), path, folder))
        return;
    // The folder is remembered as soon as it is chosen, even if the file is refused below.
    TheGuiParameters().ncFilePath = folder.utf8_string();
    const std::string file = path.utf8_string();
    // Before the teach-in file is taken over: refused, it stays where it is.
    if (RefuseGuardedFolder(file))
        return;
    // Takes the teach-in file only after a yes. If that fails, takenOver is false and EditNcFile
    // is asked to create a new program instead.
    const bool takenOver = takeOver && NcFileEdit::TakeOverTeachIn(teachLog, file);
    // The path is captured by value because an external editor ends long after this function has
    // returned.
    auto load = [this, file] { m_host.load(file); };
    const bool external = UsesExternalEditor();
    // True from the built-in editor means saved, so the file is loaded now. True from an external
    // one means only started: loading now would read the program before it is edited, so afterEnd
    // does it.
    if (EditNcFile(file, !takenOver, load) && !external)
        load();
}

void FrameEditCommands::EditProgram()
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: EditProgram");
    if (m_host.refuseWhileBusy() || !Allowed(RightEditProgram))
        return;
    const std::string file = m_host.programFile();
    if (file.empty() || RefuseGuardedFolder(file))
        return;
    // Saving it from here must not ask whether to reload it.
    if (m_host.suppressFileEvent)
        m_host.suppressFileEvent();
    auto load = [this, file] { m_host.load(file); };
    // The program is read again whatever the editor did; a started external
    // one first has to end.
    const bool external = UsesExternalEditor();
    // Only a started external editor skips the load here, as it has afterEnd for that. A cancelled
    // built-in edit, or an external editor that did not start, gives false and loads at once.
    if (!EditNcFile(file, false, load) || !external)
        load();
}

bool FrameEditCommands::EditNcFile(const std::string& file, bool create, std::function<void()> afterEnd)
{
    // An external editor writes wherever it is pointed: refused before it starts.
    if (RefuseGuardedFolder(file))
        return false;
    // On this way afterEnd is not called; the caller acts on the result.
    if (!UsesExternalEditor())
        return EditInOwnEditor(file, create);
    // One external editor at a time: m_editorEnded and the running flag can follow only one.
    if (ExternalEditorRunning())
        return false;
    // The external editor is given a path, so a new program is written with its header before the
    // start.
    if (create)
        NcFileEdit::CreateWithHeader(file, wxTheApp->GetAppDisplayName().utf8_string(), m_now());
    const pid_t pid = ChildProcess::Start(NcFileEdit::EditorCommand(TheGuiParameters().externalEditorPath, file));
    // When the start fails, afterEnd is dropped and the running flag stays false.
    if (pid < 0)
        return false;
    // The editor may stay open for hours: its end is awaited off the GUI
    // thread, and the program may close meanwhile without waiting for it.
    {
        std::lock_guard<std::mutex> guard(m_wait->lock);
        // Set before the thread starts; set later, it could overwrite the false of an editor that
        // had already ended.
        m_wait->running = true;
    }
    std::promise<void> ended;
    // The future is taken before the promise moves into the thread.
    m_editorEnded = ended.get_future().share();
    // The thread holds its own reference to the wait state and does not capture this object, so
    // the state outlives the commands if they go first. The lambda is mutable because it moves
    // afterEnd out and fulfils the promise.
    std::thread([wait = m_wait, pid, afterEnd = std::move(afterEnd), ended = std::move(ended)]() mutable {
        ChildProcess::Wait(pid);
        {
            std::lock_guard<std::mutex> guard(wait->lock);
            wait->running = false;
            if (wait->queue)
                wait->queue->Post(JobFinished{0, nullptr, std::move(afterEnd)});
        }
        // Fulfilled after the post, so once WaitForExternalEditor returns, the completion is
        // already in the queue, unless the commands were gone.
        ended.set_value();
    }).detach();
    return true;
}

bool FrameEditCommands::UsesExternalEditor()
{
    const GuiParameters& gui = TheGuiParameters();
    return NcFileEdit::UsesExternalEditor(gui.externalEditor, gui.externalEditorPath);
}

bool FrameEditCommands::EditInOwnEditor(const std::string& file, bool create)
{
    GCodeEditor editor(&m_parent, GCodeEditor::NcProgramWindow, m_queue, m_clock);
    editor.Display().SetTimeSource(m_now);
    editor.Open(wxString::FromUTF8(file), create);
    // Anything but OK writes nothing to the file.
    if (editor.ShowModal() != wxID_OK)
        return false;
    if (NcFileEdit::Save(file, editor.Display().GetText().utf8_string()))
        return true;
    wxMessageBox(wxString::Format(_("Could not create NC_File: %s"), wxString::FromUTF8(file)), _("GCode Editor"),
                 wxOK | wxICON_ERROR | wxCENTRE, &m_parent);
    // A failed save returns the same false as a cancel, so CreateNcFile loads nothing, while
    // EditProgram still reads the file again.
    return false;
}

void FrameEditCommands::OpenMacros()
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: MenuMacros");
    // A macro file must not change under the interpreter running it.
    if (m_host.refuseWhileBusy())
        return;
    MacroDialog dialog(&m_parent, *m_host.parameterFile, m_queue, m_clock);
    const bool saved = dialog.ShowModal() == wxID_OK;
    // The dialog can report changes even when it was not closed with OK, so either one refreshes
    // the macro list. The reload below asks for a real change.
    if ((saved || dialog.IsModified()) && m_host.macrosChanged)
        m_host.macrosChanged();
    // A changed macro can change what the loaded program does.
    const std::string file = m_host.programFile();
    if (dialog.IsModified() && !file.empty())
        m_host.load(file);
}

void FrameEditCommands::OpenTrajectorySettings()
{
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: TrajectorySettings");
    if (m_host.refuseWhileBusy())
        return;
    // The three pointers are dereferenced untested, so Host must have them set before this command
    // runs.
    TrajectoryDialog dialog(&m_parent, *m_host.parameterFile, *m_host.tools, *m_host.toolFile, m_host.rights);
    dialog.ShowModal();
    // Fetched after the dialog has closed, so the values are those it left behind.
    const auto general = TheGeneralSettings();
    if (m_host.machine) {
        // With a replacement of 1500 the variable F becomes 1500; with the replacement off, F is
        // left as it is.
        if (general->DoReplaceF)
            m_host.machine->SetLetterVar('F', general->ReplaceFby);
        if (general->DoReplaceS)
            m_host.machine->SetLetterVar('S', general->ReplaceSby);
    }
    if (dialog.NeedsRebuild())
        m_host.rebuildToolPath();
    dialog.ApplyToolSelection(m_host.setToolVisible);
    // Cancel switches the replacement off: the read-outs' marks follow
    // whichever way the dialog closed.
    if (m_host.trajectoryChanged)
        m_host.trajectoryChanged();
}
