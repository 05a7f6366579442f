/*
 * Keeps the entered lines with a position one past the entry shown, which Enter sets back to 0.
 */
#include "interpreter/MdiHistory.h"

#include <cctype>

std::string MdiHistory::Enter(const std::string& line)
{
    std::string upper = line;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (m_entries.empty() || m_entries.front() != upper) {
        m_entries.push_front(upper);
        if (m_entries.size() > MaxEntries)
            m_entries.pop_back();
    }
    m_position = 0;
    return upper;
}

bool MdiHistory::Up(std::string& text)
{
    if (m_position >= m_entries.size())
        return false;
    text = m_entries[m_position++];
    return true;
}

// At position 3 entry 2 is showing, so Down goes to 2 and returns entry 1.
std::string MdiHistory::Down()
{
    if (m_position > 1) {
        --m_position;
        return m_entries[m_position - 1];
    }
    m_position = 0;
    return {};
}
