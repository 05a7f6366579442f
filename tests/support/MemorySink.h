/*
 * Collects log lines in memory so that a test can search them afterwards. Writing and searching
 * take the same mutex, so lines may arrive from other threads meanwhile; code that reads the
 * public list directly has to lock it itself.
 */
#pragma once

#include "foundation/LogSink.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Keeps every log line written to it, for tests to look at.
class MemorySink : public LogSink {
public:
    void Write(std::string_view line) override
    {
        std::lock_guard<std::mutex> g(m);
        lines.emplace_back(line);
    }
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> g(m);
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Counts matching lines, not occurrences: a line holding the text twice adds one.
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> g(m);
        size_t n = 0;
        for (const auto& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::mutex m;
    std::vector<std::string> lines;
};
