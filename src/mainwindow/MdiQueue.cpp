/*
 * Hands out queued MDI lines one at a time, each behind a readiness check.
 */
#include "mainwindow/MdiQueue.h"

bool MdiQueue::IsDropped(const std::string& line, double var940)
{
    return line == "G79" && var940 == 0.0;
}

std::optional<std::string> MdiQueue::TakeNext(const std::function<bool()>& ready)
{
    if (m_lines.empty())
        return std::nullopt;
    if (!ready()) {
        // Drops every waiting line, so none runs later once the machine is ready again.
        m_lines.clear();
        return std::nullopt;
    }
    std::string line = std::move(m_lines.front());
    m_lines.pop_front();
    return line;
}
