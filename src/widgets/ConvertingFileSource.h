#pragma once

#include "interpreter/TextFileSource.h"

#include <cstdint>
#include <string>

// Reads a program file for the line index. A file behind a UTF-16 or UTF-32
// byte-order mark is converted to UTF-8 as a whole when it is opened, because
// its bytes cannot be split into lines; every other file streams from disk.
class ConvertingFileSource : public TextFileSource {
public:
    bool Open(const std::string& path) override;
    int64_t Size() override;
    int64_t Read(char* buffer, int64_t count) override;
    void Close() override;

    bool Converted() const { return m_converted; }

private:
    DiskFileSource m_disk;
    bool m_converted = false;
    std::string m_text;
    size_t m_at = 0;
};
