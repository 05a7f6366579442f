#include "mainwindow/FileWatchRules.h"

void FileWatchRules::Watch(const std::string& path, bool source)
{
    m_watched = path;
    m_isSource = source;
}

bool FileWatchRules::Settled(const std::string& path, int64_t nowMicros)
{
    auto it = m_lastEvent.find(path);
    const bool settled = it == m_lastEvent.end() || nowMicros - it->second >= SettleMicros;
    m_lastEvent[path] = nowMicros;
    // Old entries would only grow the map.
    for (auto e = m_lastEvent.begin(); e != m_lastEvent.end();)
        e = nowMicros - e->second >= SettleMicros * 4 ? m_lastEvent.erase(e) : std::next(e);
    return settled;
}

FileWatchRules::Action FileWatchRules::OnEvent(Event event, const std::string& path, bool busy, int64_t nowMicros)
{
    if (m_mode == Off || m_questionOpen || event == Event::Other)
        return Action::None;
    if (!Settled(path, nowMicros))
        return Action::None;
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
