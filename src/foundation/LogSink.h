#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// Where finished log lines go. The application installs the log file; until
// then lines go to standard error. Implementations serialise their writes.
class LogSink {
public:
    // A longer line is cut to at most this many bytes (on a UTF-8 character
    // boundary) and ends with CutMark, so a huge value read from a file cannot
    // flood the log.
    static constexpr std::size_t MaxLineBytes = 4096;
    static constexpr std::string_view CutMark = "\u2026[cut]";

    virtual ~LogSink() = default;
    // One line, without line end.
    virtual void Write(std::string_view line) = 0;
    // False while the sink drops every line: a message need not be built.
    bool Keeps() const { return m_keeps.load(std::memory_order_acquire); }

    // Installs sink (nullptr restores standard error) and returns the previous
    // one, which no thread is writing to any more when this returns. The caller
    // keeps the sink alive while it is installed. Not to be called from Write.
    static LogSink* Install(LogSink* sink);
    // Writes a line to the installed sink, unfiltered, cut to MaxLineBytes.
    static void Emit(std::string_view line);
    // Whether the installed sink keeps lines: one atomic read, as it is asked
    // for every message the filter passes.
    static bool Wanted() { return s_wanted.load(std::memory_order_acquire); }
    // The line as Emit passes it on.
    static std::string Cut(std::string_view line);

protected:
    explicit LogSink(bool keeps = true) : m_keeps(keeps) {}
    // For a sink whose keeping changes after it is made. Not to be called from Write.
    void SetKeeps(bool keeps);

private:
    std::atomic<bool> m_keeps;
    // Whether the installed sink keeps lines, changed only while no line is being written.
    static inline std::atomic<bool> s_wanted{true};
};
