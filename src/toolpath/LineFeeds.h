#pragma once

#include <cstddef>
#include <vector>

// The feed (F, mm/min) in force as each program line first runs, its own F
// word included, indexed by line number: a feed the lines before set, a
// subprogram's too, holds on. Single precision: one value a line.
class LineFeeds {
public:
    // expectedLines only sizes the table ahead (0 when not known).
    void Reset(size_t expectedLines = 0);
    // Line runs with feed in force (NaN: none known yet); only its first run counts.
    void Record(int line, double feed);
    // The feed line runs at; a line that never ran takes the one of the
    // nearest line before it that did. False when no feed is known there.
    bool InForceAt(int line, double& feed) const;

private:
    std::vector<float> m_feeds; // NaN: the line has not run, or no feed was known
};
