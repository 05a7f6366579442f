#pragma once

#include <optional>
#include <string>
#include <utility>

// The hot folder as a queue: the first plain file by name is loaded; after a
// run without error it is deleted and the next one follows.
class HotFolderQueue {
public:
    explicit HotFolderQueue(std::string folder) : m_folder(std::move(folder)) {}

    // The first plain file of the folder by name; none when the folder is empty or missing.
    std::optional<std::string> Scan();
    // The current file is done: deleted; returns the next one. False in removed when it could not be deleted.
    std::optional<std::string> Next(bool& removed);
    const std::string& Current() const { return m_current; }

private:
    std::string m_folder;
    std::string m_current;
};
