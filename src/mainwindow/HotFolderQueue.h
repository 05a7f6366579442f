#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

// The hot folder as a queue: the first plain file by name is loaded; after a
// run without error it is deleted and the next one follows.
class HotFolderQueue {
public:
    explicit HotFolderQueue(std::string folder) : m_folder(std::move(folder)) {}

    // Files another program may still be writing.
    using Unsettled = std::function<bool(const std::string& path)>;

    // The first plain file of the folder by name that is not unsettled; none
    // when the folder holds no such file or is missing.
    std::optional<std::string> Scan(const Unsettled& unsettled = {});
    // The current file is done: deleted; returns the next one. False in removed when it could not be deleted.
    std::optional<std::string> Next(bool& removed, const Unsettled& unsettled = {});
    // The same for the file that ran, whichever file a scan found since.
    std::optional<std::string> Done(const std::string& ran, bool& removed, const Unsettled& unsettled = {});
    const std::string& Current() const { return m_current; }

private:
    std::string m_folder;
    std::string m_current;
};
