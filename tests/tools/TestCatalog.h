/*
 * Answers text lookups from a map while it is the active catalogue. The destructor leaves no
 * catalogue active instead of bringing back an earlier one, so two instances must not overlap.
 */
#pragma once

#include "interpreter/TextCatalog.h"

#include <map>
#include <string>

// A language catalogue for one test: registered while it lives.
class TestCatalog : public TextCatalog {
public:
    explicit TestCatalog(std::map<std::string, std::string> entries) : m_entries(std::move(entries))
    {
        TextCatalog::SetActive(this);
    }
    ~TestCatalog() override { TextCatalog::SetActive(nullptr); }
    std::string Lookup(const std::string& english) const override
    {
        auto it = m_entries.find(english);
        return it == m_entries.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, std::string> m_entries;
};
