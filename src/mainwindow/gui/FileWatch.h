#pragma once

#include "mainwindow/FileWatchRules.h"
#include "mainwindow/HotFolderQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class MenuHost;
class wxFileSystemWatcherBase;
class wxFileSystemWatcherEvent;
class wxString;

// The main window's watch on one folder, by "WatchFileMode": it offers to
// reload a changed program or re-import its changed drawing, to load a new
// file, or works through the folder as the hot-folder queue.
class FileWatch {
public:
    using Reimport = std::function<void(const std::string& drawing)>;

    FileWatch(MenuHost& host, Reimport reimport);
    ~FileWatch();

    // Makes the watcher once an event loop runs and registers "WatchFileDir".
    void Start();
    bool IsStarted() const { return m_watcher != nullptr; }
    // Watches the folder of path; a missing folder keeps the previous watch.
    void Retarget(const std::string& path);
    // "WatchFileDir" again, after the configuration changed.
    void RetargetToSetting();
    // After each load: the program, or the drawing it was made from.
    void WatchLoadedFile(const std::string& file, const std::string& source);
    // The program's own next write of the watched file is no outside change.
    void SuppressNextEvent() { m_rules.SuppressNextEvent(); }

    // One event of the watched folder, as the watcher reports it: noted
    // until its path settled.
    void OnEvent(FileWatchRules::Event event, const std::string& path);
    // Timer duty: acts on the paths that settled, then, once the idle step
    // has run, loads the hot-folder file that waits.
    void Tick();
    // The idle step after the start-up checks: loads the hot-folder file that waits.
    void LoadPendingFile();
    // A program run ended without error: when it was the file the hot folder
    // loaded last, that file goes and the next one follows.
    void ProgramCompleted(const std::string& program);
    // Whether a new file in the watched folder is loaded or offered (or, in
    // the hot folder, queued): a program's converted copy must not land there.
    bool TakesNewFiles() const;

    const std::string& Folder() const { return m_folder; }
    const FileWatchRules& Rules() const { return m_rules; }
    // The configured folder; a relative one lies in the parameter folder.
    static std::string ConfiguredFolder();

private:
    void LoadPending();
    void OnWatcherEvent(wxFileSystemWatcherEvent& event);
    bool Ask(const wxString& caption, const wxString& text);
    void Act(const FileWatchRules::Settled& settled);
    void ScanHotFolder();
    HotFolderQueue::Unsettled Unsettled() const;

    MenuHost& m_host;
    Reimport m_reimport;
    std::unique_ptr<wxFileSystemWatcherBase> m_watcher;
    FileWatchRules m_rules;
    std::string m_folder;
    std::unique_ptr<HotFolderQueue> m_queue;
    std::optional<std::string> m_pending;
    // The queue's file the window loaded last: its run's end deletes it,
    // whatever a scan found since.
    std::string m_job;
    // The idle step after the start-up checks has run: from then on the tick loads too.
    bool m_idleStepReached = false;
};
