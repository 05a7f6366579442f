#pragma once

#include <string_view>

// Where finished log lines go. The application installs the log file; until
// then lines go to standard error. Implementations serialise their writes.
class LogSink {
public:
    virtual ~LogSink() = default;
    // One line, without line end.
    virtual void Write(std::string_view line) = 0;

    // Installs sink (nullptr restores standard error) and returns the previous
    // one, which no thread is writing to any more when this returns. The caller
    // keeps the sink alive while it is installed. Not to be called from Write.
    static LogSink* Install(LogSink* sink);
    // Writes a line to the installed sink, unfiltered.
    static void Emit(std::string_view line);
};
