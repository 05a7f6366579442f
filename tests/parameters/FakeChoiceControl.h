/*
 * Keeps the entries of a choice list in a plain vector, so a test can read texts and selection
 * directly and tell from two counters whether the code under test edited single entries or
 * refilled the list.
 */
#pragma once

#include <string>
#include <vector>

#include "parameters/ChoiceControl.h"

// A choice list in memory that records how often items were touched.
class FakeChoiceControl : public ChoiceControl {
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    void Clear() override
    {
        items.clear();
        selection = -1;
    }
    void Append(const std::string& text) override { items.push_back(text); }
    void Insert(const std::string& text, int pos) override
    {
        // The position may run from 0 to the item count, where the count itself appends. The
        // selection index does not move along with the entries.
        items.insert(items.begin() + pos, text);
        ++inserts;
    }
    void Delete(int pos) override
    {
        items.erase(items.begin() + pos);
        ++deletes;
    }
    int GetSelection() const override { return selection; }
    void SetSelection(int pos) override { selection = pos; }
    // at() throws std::out_of_range for a bad position; -1 becomes a huge index and throws as
    // well.
    std::string GetString(int pos) const override { return items.at(static_cast<size_t>(pos)); }

    std::vector<std::string> items;
    int selection = -1;
    int inserts = 0;
    int deletes = 0;
};
