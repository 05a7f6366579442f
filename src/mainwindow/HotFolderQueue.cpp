#include "mainwindow/HotFolderQueue.h"

#include <filesystem>

namespace fs = std::filesystem;

std::optional<std::string> HotFolderQueue::Scan()
{
    m_current.clear();
    std::error_code ec;
    std::optional<std::string> first;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string path = it->path().string();
        if (!first || path < *first)
            first = path;
    }
    if (first)
        m_current = *first;
    return first;
}

std::optional<std::string> HotFolderQueue::Next(bool& removed)
{
    removed = true;
    if (!m_current.empty()) {
        std::error_code ec;
        removed = fs::remove(m_current, ec) && !ec;
    }
    if (!removed)
        return std::nullopt; // the same file would come again
    return Scan();
}
