#pragma once

#include <vector>

class ToolTable;

// The tools the view knows, in table order after entry 0 (no tool). Each
// entry has the material its path is drawn with.
class ToolEntries {
public:
    struct Entry {
        int toolNumber = 0;
        int material = 0;
    };

    ToolEntries();
    explicit ToolEntries(const ToolTable& table);
    explicit ToolEntries(const std::vector<int>& toolNumbers);

    // Entry index of tool, 0 for a tool that is not known.
    int IndexOf(int tool) const;
    const Entry& At(int index) const;
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    void Add(int toolNumber);

    std::vector<Entry> m_entries;
};
