#pragma once

#include <string>

// One text value kept as a single key=value line in a small file of the
// program's state folder ($XDG_STATE_HOME/dodizor2, by default
// ~/.local/state/dodizor2). Replacing the value writes a temporary file and
// renames it, so a crash leaves either the old or the new value.
class StateValueFile {
public:
    // A file of the state folder.
    StateValueFile(const std::string& fileName, const std::string& key);
    // A file at an explicit path (tests, other folders).
    static StateValueFile AtPath(const std::string& path, const std::string& key);

    // The value; empty when the file, the key or the folder cannot be read.
    std::string Read() const;
    // Stores the value; false when it cannot be written or holds a line break.
    [[nodiscard]] bool Write(const std::string& value) const;

    // Empty when there is no state folder.
    const std::string& GetPath() const { return m_path; }

    // Empty when neither the environment nor the user database names a home.
    static std::string GetStateFolder();

private:
    StateValueFile() = default;

    std::string m_path;
    std::string m_key;
};
