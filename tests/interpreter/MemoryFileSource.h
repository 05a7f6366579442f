#pragma once

#include "interpreter/TextFileSource.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Files held in memory; a file can claim a larger size than it delivers.
class MemoryFileSource : public TextFileSource {
public:
    struct File {
        std::string content;
        int64_t claimedSize = -1; // -1: the content's length
    };

    void Add(const std::string& path, const std::string& content, int64_t claimedSize = -1)
    {
        files[path] = File{content, claimedSize};
    }

    bool Open(const std::string& path) override
    {
        ++opens;
        auto it = files.find(path);
        if (it == files.end())
            return false;
        current = &it->second;
        offset = 0;
        return true;
    }
    int64_t Size() override
    {
        return current->claimedSize >= 0 ? current->claimedSize : static_cast<int64_t>(current->content.size());
    }
    int64_t Read(char* buffer, int64_t count) override
    {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(current->content.size()) - offset);
        std::memcpy(buffer, current->content.data() + offset, static_cast<size_t>(n));
        offset += n;
        ++reads;
        return n;
    }
    void Close() override { current = nullptr; }
    // With inPlace set, a file is read again from its content as it is then,
    // which a test may change after the load.
    std::unique_ptr<TextFileReader> TakeReader() override
    {
        class Reader : public TextFileReader {
        public:
            Reader(const File& f, std::function<std::string()> stamp) : m_file(f), m_stamp(std::move(stamp)) {}
            std::string ChangeStamp() override { return m_stamp ? m_stamp() : std::string(); }
            int64_t ReadAt(char* buffer, int64_t count, int64_t offset) override
            {
                const int64_t size = static_cast<int64_t>(m_file.content.size());
                const int64_t n = std::clamp<int64_t>(size - offset, 0, count);
                std::memcpy(buffer, m_file.content.data() + offset, static_cast<size_t>(n));
                return n;
            }

        private:
            const File& m_file;
            std::function<std::string()> m_stamp;
        };
        if (!inPlace || current == nullptr)
            return nullptr;
        return std::make_unique<Reader>(*current, stamp);
    }

    std::map<std::string, File> files;
    File* current = nullptr;
    int64_t offset = 0;
    bool inPlace = false;
    // What the readers tell of the file's state; the same always when unset.
    std::function<std::string()> stamp;
    int opens = 0;
    int reads = 0;
};
