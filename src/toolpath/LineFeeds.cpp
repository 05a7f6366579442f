/*
 * Stores one feed per line number, with NaN marking the gaps, and answers a query by walking back
 * to the nearest known feed.
 */
#include "toolpath/LineFeeds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float Unknown = std::numeric_limits<float>::quiet_NaN();

} // namespace

void LineFeeds::Reset(size_t expectedLines)
{
    m_feeds.clear();
    m_feeds.reserve(expectedLines + 1);
}

void LineFeeds::Record(int line, double feed)
{
    if (line <= 0)
        return;
    const auto index = static_cast<size_t>(line);
    if (index >= m_feeds.size())
        m_feeds.resize(index + 1, Unknown);
    // A slot still NaN stays open, so a later run of the line can fill it.
    if (std::isnan(m_feeds[index]))
        m_feeds[index] = static_cast<float>(feed);
}

bool LineFeeds::InForceAt(int line, double& feed) const
{
    if (line <= 0 || m_feeds.empty())
        return false;
    // Lines past the table start at its last entry; slot 0 is never a line.
    for (size_t i = std::min(static_cast<size_t>(line), m_feeds.size() - 1); i > 0; --i) {
        if (!std::isnan(m_feeds[i])) {
            feed = m_feeds[i];
            return true;
        }
    }
    return false;
}
