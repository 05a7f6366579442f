#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Reads an open file at any offset; outlives the source that handed it out.
class TextFileReader {
public:
    virtual ~TextFileReader() = default;
    // Reads up to count bytes from offset; returns the number read (less at end of file or on error).
    virtual int64_t ReadAt(char* buffer, int64_t count, int64_t offset) = 0;
    // The file's state as the system keeps it (when it last changed, its
    // size): a different answer after reading says it changed meanwhile.
    // The same for every call when it cannot be told.
    virtual std::string ChangeStamp() { return {}; }
};

// Where a program text reads its files from. The default reads the disk;
// tests substitute files that fail in ways a disk rarely does.
class TextFileSource {
public:
    virtual ~TextFileSource() = default;
    virtual bool Open(const std::string& path) = 0;
    // Length in bytes, or a negative value when it cannot be taken.
    virtual int64_t Size() = 0;
    // Reads up to count bytes; returns the number read (less at end of file or on error).
    virtual int64_t Read(char* buffer, int64_t count) = 0;
    virtual void Close() = 0;
    // A reader of the open file for reading in place later, while this source
    // goes on reading and closes as usual; null when the source cannot give
    // one, and then the text keeps the file's bytes itself.
    virtual std::unique_ptr<TextFileReader> TakeReader() { return nullptr; }
};

// Plain POSIX file reading.
class DiskFileSource : public TextFileSource {
public:
    ~DiskFileSource() override;
    bool Open(const std::string& path) override;
    int64_t Size() override;
    int64_t Read(char* buffer, int64_t count) override;
    void Close() override;
    std::unique_ptr<TextFileReader> TakeReader() override;

private:
    int m_fd = -1;
};
