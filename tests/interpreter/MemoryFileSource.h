#pragma once

#include "interpreter/TextFileSource.h"

#include <algorithm>
#include <cstring>
#include <map>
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

    std::map<std::string, File> files;
    File* current = nullptr;
    int64_t offset = 0;
    int opens = 0;
    int reads = 0;
};
