#pragma once

#include <string>
#include <utility>
#include <vector>

// Collects the messages of a file reader so the operator sees each text once,
// with how often it came up, instead of one box per statement.
class MessageTally {
public:
    void Report(const std::string& text);
    bool Empty() const { return m_messages.empty(); }
    // In the order the texts first came up.
    const std::vector<std::pair<std::string, int>>& Messages() const { return m_messages; }
    // One line per text; "(n times)" added when it came up more than once.
    std::string Summary() const;
    void Clear() { m_messages.clear(); }

private:
    std::vector<std::pair<std::string, int>> m_messages;
};
