#include "mainwindow/gui/FileWatch.h"

#include "foundation/Clock.h"
#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "mainwindow/gui/MenuHost.h"
#include "parameters/GeneralSettings.h"

#include <filesystem>

#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace fs = std::filesystem;

namespace {

FileWatchRules::Event KindOf(int change)
{
    switch (change) {
    case wxFSW_EVENT_MODIFY:
        return FileWatchRules::Event::Written;
    case wxFSW_EVENT_CREATE:
        return FileWatchRules::Event::Created;
    case wxFSW_EVENT_RENAME:
        return FileWatchRules::Event::MovedIn;
    default:
        return FileWatchRules::Event::Other;
    }
}

} // namespace

FileWatch::FileWatch(MenuHost& host, Reimport reimport) : m_host(host), m_reimport(std::move(reimport))
{}

FileWatch::~FileWatch() = default;

std::string FileWatch::ConfiguredFolder()
{
    const std::string& dir = TheGeneralSettings()->WatchFileDir;
    if (dir.empty())
        return {};
    const fs::path path(dir);
    return (path.is_absolute() ? path : fs::path(Utils::GetConfigFolder()) / path).lexically_normal().string();
}

void FileWatch::Start()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<wxFileSystemWatcher>();
    m_watcher->SetOwner(&m_host.Window());
    m_host.Window().Bind(wxEVT_FSWATCHER, &FileWatch::OnWatcherEvent, this);
    RetargetToSetting();
}

void FileWatch::RetargetToSetting()
{
    const std::string folder = ConfiguredFolder();
    // The folder itself, not its parent: a path inside it names it.
    Retarget(folder.empty() ? folder : folder + "/");
}

void FileWatch::Retarget(const std::string& path)
{
    if (path.empty())
        return;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    m_folder = folder.string();
    if (m_watcher) {
        m_watcher->RemoveAll();
        m_watcher->Add(wxFileName::DirName(wxString::FromUTF8(m_folder)), wxFSW_EVENT_ALL);
    }
    // Only a folder starts the queue: the folder of a loaded file keeps it.
    if (TheGeneralSettings()->WatchFileMode == FileWatchRules::HotFolder && fs::is_directory(path, ec)) {
        m_queue = std::make_unique<HotFolderQueue>(m_folder);
        ScanHotFolder();
    }
}

void FileWatch::WatchLoadedFile(const std::string& file, const std::string& source)
{
    const std::string& watched = source.empty() ? file : source;
    m_rules.Watch(watched, !source.empty());
    Retarget(watched);
}

void FileWatch::OnWatcherEvent(wxFileSystemWatcherEvent& event)
{
    OnEvent(KindOf(event.GetChangeType()), event.GetNewPath().GetFullPath().utf8_string());
}

bool FileWatch::Ask(const wxString& caption, const wxString& text)
{
    // A path that settles while the question is open is dropped.
    m_rules.SetQuestionOpen(true);
    const bool yes = wxMessageBox(text, caption, wxYES_NO | wxCENTRE, &m_host.Window()) == wxYES;
    m_rules.SetQuestionOpen(false);
    return yes;
}

void FileWatch::OnEvent(FileWatchRules::Event event, const std::string& path)
{
    m_rules.SetMode(TheGeneralSettings()->WatchFileMode);
    m_rules.OnEvent(event, path, m_host.TimeSource().NowMicros());
}

void FileWatch::Tick()
{
    m_rules.SetMode(TheGeneralSettings()->WatchFileMode);
    const auto exists = [](const std::string& path) {
        std::error_code ec;
        return fs::exists(path, ec);
    };
    // Busy is asked anew for each path: the action before may have started a load.
    while (const auto settled = m_rules.TakeSettled(m_host.TimeSource().NowMicros(), m_host.IsMachineBusy(), exists))
        Act(*settled);
    // A file found at start waits for the checks of the start.
    if (m_idleStepReached)
        LoadPending();
}

void FileWatch::Act(const FileWatchRules::Settled& settled)
{
    using A = FileWatchRules::Action;
    const std::string watched = m_rules.WatchedFile();
    const std::string& path = settled.path;
    switch (settled.action) {
    case A::None:
        return;
    case A::Busy:
        m_host.RefuseWhenBusy();
        return;
    case A::AskReload:
        if (Ask(_("File change notification"),
                _("The currently loaded NC-File was changed.\n Do you want to reload it?")))
            m_host.LoadProgram(watched, {});
        return;
    case A::Reload:
        m_host.LoadProgram(watched, {});
        return;
    case A::AskReimport:
        if (Ask(_("File change notification"), _("The original drawing was changed. You want to start the\nimport "
                                                 "again discarding the currently loaded NC-File?")))
            m_reimport(watched);
        return;
    case A::AskLoadNew:
        if (!Ask(_("New NC-File received"),
                 wxString::Format(_("A new file was found:\n%s\nDo you want to load it?"), wxString::FromUTF8(path))))
            return;
        m_host.LoadProgram(path, {});
        return;
    case A::LoadNew:
        m_host.LoadProgram(path, {});
        return;
    case A::ScanHotFolder:
        ScanHotFolder();
        return;
    }
}

HotFolderQueue::Unsettled FileWatch::Unsettled() const
{
    return [this](const std::string& path) { return m_rules.Unsettled(path); };
}

void FileWatch::ScanHotFolder()
{
    if (m_queue)
        m_pending = m_queue->Scan(Unsettled());
}

void FileWatch::LoadPendingFile()
{
    m_idleStepReached = true;
    LoadPending();
}

void FileWatch::LoadPending()
{
    // A load that runs would refuse it: the file waits for the next tick.
    // One written again meanwhile waits until it settled.
    if (!m_pending || m_host.IsProgramBusy() || m_rules.Unsettled(*m_pending))
        return;
    const std::string path = *m_pending;
    m_pending.reset();
    std::error_code ec;
    // A file that vanished meanwhile is skipped.
    if (!fs::is_regular_file(path, ec))
        return;
    // A scan found the file the window holds for its run again: loading it
    // anew would ask the pre-filter's question again.
    if (path == m_job && m_host.CurrentProgram() == path)
        return;
    m_job = path;
    m_host.LoadProgram(path, {});
}

bool FileWatch::TakesNewFiles() const
{
    const int mode = TheGeneralSettings()->WatchFileMode;
    return mode == FileWatchRules::AskOnNew || mode == FileWatchRules::Automatic || mode == FileWatchRules::HotFolder;
}

void FileWatch::ProgramCompleted(const std::string& program)
{
    if (TheGeneralSettings()->WatchFileMode != FileWatchRules::HotFolder || !m_queue || m_job.empty())
        return;
    // A program loaded by hand leaves the queue's file alone.
    if (fs::path(program).lexically_normal() != fs::path(m_job).lexically_normal())
        return;
    const std::string ran = m_job;
    m_job.clear();
    bool removed = false;
    m_pending = m_queue->Done(ran, removed, Unsettled());
    if (!removed) {
        // It would run again: the queue stops, and the operator learns why.
        LogMessage(0x13, "hot folder: %s could not be deleted", ran.c_str());
        m_host.Print(wxString::Format(_("The hot folder's file %s ran but could not be deleted: the hot folder "
                                        "stops. Take the file away; the next file put into the folder starts it "
                                        "again."),
                                      wxString::FromUTF8(ran))
                         .utf8_string());
    }
    LoadPendingFile();
}
