#pragma once

#include <filesystem>
#include <string>

// A private configuration and data folder for a tool's run, so that nothing
// the interpreter stores reaches the user's own folders. Removed at the end.
class ScratchFolders {
public:
    // The folder is /tmp/<tool>-XXXXXX.
    explicit ScratchFolders(const std::string& tool);
    ~ScratchFolders();
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    bool Ok() const { return !m_path.empty(); }

private:
    std::filesystem::path m_path;
};
