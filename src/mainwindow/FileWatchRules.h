#pragma once

#include <cstdint>
#include <map>
#include <string>

// What the main window does with a file event of its watched folder, by the
// "WatchFileMode" setting: reload a changed program, re-import a changed
// drawing, load a new file, or advance the hot-folder queue. Editors save by
// writing or by renaming a new file in place; both count as a change, and a
// burst of events for one path within the settle time counts once.
class FileWatchRules {
public:
    enum Mode : int { Off = 0, AskOnChange = 1, AskOnNew = 2, Automatic = 3, HotFolder = 4 };
    enum class Event { Written, MovedIn, Created, Other };
    enum class Action {
        None,
        Busy,      // refused: the machine runs
        AskReload, // the loaded program changed
        Reload,
        AskReimport, // its source drawing changed
        AskLoadNew,  // a new file arrived
        LoadNew,
        ScanHotFolder, // the hot folder got a file
    };
    static constexpr int64_t SettleMicros = 500000;

    void SetMode(int mode) { m_mode = mode; }
    // The loaded program, or the drawing it came from (source).
    void Watch(const std::string& path, bool source);
    // The program's own next write of the watched file is no outside change.
    void SuppressNextEvent() { m_swallow = true; }
    void SetQuestionOpen(bool open) { m_questionOpen = open; }

    Action OnEvent(Event event, const std::string& path, bool busy, int64_t nowMicros);

    const std::string& WatchedFile() const { return m_watched; }
    bool WatchedIsSource() const { return m_isSource; }

private:
    bool Settled(const std::string& path, int64_t nowMicros);

    int m_mode = Off;
    std::string m_watched;
    bool m_isSource = false;
    bool m_swallow = false;
    bool m_questionOpen = false;
    std::map<std::string, int64_t> m_lastEvent;
};
