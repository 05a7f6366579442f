/*
 * Gives a test a real settings file on disk together with a ParaFile opened on it. The constructor
 * prepares the folder, creates the file and opens it, in that order; a failed open is only
 * recorded, so a test should check Opened() first. Text() reads the disk through its own stream,
 * not through the ParaFile.
 */
#pragma once

#include "parameters/ParaFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// An empty settings file in a folder of its own, opened; the folder goes
// with the object.
class TempSettingsFile {
public:
    TempSettingsFile(const std::string& folder, const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / (folder + "-" + std::to_string(::getpid()))),
          m_path((m_dir / name).string())
    {
        // Clears what an earlier run with the same process id may have left behind.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_path) << "";
        m_opened = m_file.Open(m_path);
    }
    ~TempSettingsFile() { std::filesystem::remove_all(m_dir); }

    bool Opened() const { return m_opened; }
    ParaFile& File() { return m_file; }
    const std::string& Path() const { return m_path; }
    const std::filesystem::path& Dir() const { return m_dir; }
    std::string Text() const
    {
        std::ifstream in(m_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // Must stay declared before m_path, whose initializer reads it.
    std::filesystem::path m_dir;
    std::string m_path;
    ParaFile m_file;
    bool m_opened = false;
};
