#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// What the main window does with a file event of its watched folder, by the
// "WatchFileMode" setting: reload a changed program, re-import a changed
// drawing, load a new file, or advance the hot-folder queue. Editors save by
// writing or by renaming a new file in place; both count as a change. Another
// program may still be writing a file, so an event only notes its path: the
// decision for a path is taken once no event came for it for the settle
// time, and a burst of events counts once.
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
    struct Settled {
        std::string path;
        Action action;
    };
    static constexpr int64_t SettleMicros = 500000;

    void SetMode(int mode) { m_mode = mode; }
    // The loaded program, or the drawing it came from (source).
    void Watch(const std::string& path, bool source);
    // The program's own next write of the watched file is no outside change.
    void SuppressNextEvent() { m_swallow = true; }
    void SetQuestionOpen(bool open) { m_questionOpen = open; }

    // Notes an event; it is decided on once its path settled.
    void OnEvent(Event event, const std::string& path, int64_t nowMicros);
    // The next path whose events settled by now and that asks for an action;
    // the paths it passes are decided on and forgotten. A path that no longer
    // exists (a temporary file renamed away) asks for nothing.
    std::optional<Settled> TakeSettled(int64_t nowMicros, bool busy,
                                       const std::function<bool(const std::string&)>& exists);
    // Events came for path that did not settle yet: another program may still write it.
    bool Unsettled(const std::string& path) const { return m_waiting.count(path) != 0; }

    const std::string& WatchedFile() const { return m_watched; }
    bool WatchedIsSource() const { return m_isSource; }

private:
    Action Decide(Event event, const std::string& path, bool busy);

    struct Burst {
        Event event;
        int64_t lastMicros;
    };

    int m_mode = Off;
    std::string m_watched;
    bool m_isSource = false;
    bool m_swallow = false;
    bool m_questionOpen = false;
    std::map<std::string, Burst> m_waiting;
};
