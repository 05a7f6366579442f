#pragma once

#include <deque>
#include <string>

// Recall list of the MDI window: entered lines, newest first, at most 20;
// only a repetition of the newest entry is left out. Up and Down walk it.
class MdiHistory {
public:
    static constexpr std::size_t MaxEntries = 20;

    // Upper-cases the line, records it and returns what is to run.
    std::string Enter(const std::string& line);
    // The text the entry shows after Up; false when nothing changes.
    bool Up(std::string& text);
    // The text after Down (empty once past the newest).
    std::string Down();

    const std::deque<std::string>& Entries() const { return m_entries; }
    std::size_t Position() const { return m_position; }

private:
    std::deque<std::string> m_entries;
    std::size_t m_position = 0;
};
