/*
 * Events are collected per path in m_waiting and become an action only when TakeSettled finds the
 * path quiet. Decide then weighs mode, watched file and busy state. TakeSettled returns one action
 * per call, so several settled paths need several calls.
 */
#include "mainwindow/FileWatchRules.h"

void FileWatchRules::Watch(const std::string& path, bool source)
{
    m_watched = path;
    m_isSource = source;
}

void FileWatchRules::OnEvent(Event event, const std::string& path, int64_t nowMicros)
{
    if (m_mode == Off || event == Event::Other)
        return;
    // The first event opens the burst; later ones move its time on and can replace a stored
    // Written by a more telling event.
    auto [it, added] = m_waiting.try_emplace(path, Burst{event, nowMicros});
    if (added)
        return;
    it->second.lastMicros = nowMicros;
    // A file created and then written is a new file.
    if (it->second.event == Event::Written)
        it->second.event = event;
}

std::optional<FileWatchRules::Settled>
FileWatchRules::TakeSettled(int64_t nowMicros, bool busy, const std::function<bool(const std::string&)>& exists)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        // An event at 1000000 settles at 1500000 exactly; one microsecond earlier it still waits.
        if (nowMicros - it->second.lastMicros < SettleMicros) {
            ++it;
            continue;
        }
        // Copied out first, since erase destroys the map entry.
        const std::string path = it->first;
        const Event event = it->second.event;
        it = m_waiting.erase(it);
        if (!exists(path))
            continue;
        const Action action = Decide(event, path, busy);
        if (action != Action::None)
            return Settled{path, action};
    }
    return std::nullopt;
}

FileWatchRules::Action FileWatchRules::Decide(Event event, const std::string& path, bool busy)
{
    // Paths that settle while a question is open are dropped, not kept for later.
    if (m_mode == Off || m_questionOpen)
        return Action::None;
    // Used up by one decision on the watched path, so a whole burst from one write is swallowed
    // together.
    if (m_swallow && path == m_watched) {
        m_swallow = false;
        return Action::None;
    }
    if (path == m_watched) {
        // A change of the watched file, however the editor saved it.
        if (m_mode != AskOnChange && m_mode != Automatic)
            return Action::None;
        if (busy)
            return Action::Busy;
        if (m_isSource)
            return m_mode == AskOnChange ? Action::AskReimport : Action::None;
        return m_mode == AskOnChange ? Action::AskReload : Action::Reload;
    }
    if (event == Event::Written)
        return Action::None; // another file changed: only new files matter
    if (busy)
        return Action::Busy;
    switch (m_mode) {
    case HotFolder:
        return Action::ScanHotFolder;
    case AskOnNew:
        return Action::AskLoadNew;
    case Automatic:
        return Action::LoadNew;
    default:
        return Action::None;
    }
}
