/*
 * Serves a folder's files in name order without keeping a list: each scan reads the folder anew
 * and remembers only the smallest path. Deleting the finished file is what moves the queue on.
 */
#include "mainwindow/HotFolderQueue.h"

#include <filesystem>

namespace fs = std::filesystem;

std::optional<std::string> HotFolderQueue::Scan(const Unsettled& unsettled)
{
    // Cleared first, so that Next has no old file to delete after a scan that found nothing.
    m_current.clear();
    std::error_code ec;
    std::optional<std::string> first;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string path = it->path().string();
        if (unsettled && unsettled(path))
            continue; // half written: its last event scans again
        // Plain string order, not numeric: job10 comes before job2.
        if (!first || path < *first)
            first = path;
    }
    if (first)
        m_current = *first;
    return first;
}

std::optional<std::string> HotFolderQueue::Next(bool& removed, const Unsettled& unsettled)
{
    return Done(m_current, removed, unsettled);
}

std::optional<std::string> HotFolderQueue::Done(const std::string& ran, bool& removed, const Unsettled& unsettled)
{
    removed = true;
    if (!ran.empty()) {
        // One taken away meanwhile is gone as well.
        std::error_code ec;
        fs::remove(ran, ec);
        removed = !ec;
    }
    if (!removed)
        return std::nullopt; // the same file would come again
    return Scan(unsettled);
}
