#pragma once

#include "foundation/LogSink.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

// The log file: trimmed to its tail when opened, then appended line by line.
class LogFile : public LogSink {
public:
    static constexpr int64_t KeepBytes = 100000;

    LogFile() = default;
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Cuts the file to its last KeepBytes bytes (through a temporary file beside
    // it) and opens it for appending. False when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    void Write(std::string_view line) override;

    // Keeps only the last keepBytes bytes of the file. A missing file or one
    // at most keepBytes long is left alone. False on an I/O failure, in which
    // case the original file is unchanged.
    static bool Trim(const std::string& path, int64_t keepBytes);

private:
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};
