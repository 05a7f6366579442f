#pragma once

#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

// A table file opened on `name` in a folder of its own, whose place a folder
// then takes: it stays open, and its next write fails. Closed when it goes.
class UnwritableTableFile {
public:
    UnwritableTableFile(ParaFile& file, const std::string& name) : m_file(file)
    {
        if (!m_folder.Create("dz_unwritable_"))
            return;
        m_path = m_folder.Path() + "/" + name;
        std::ofstream(m_path) << "";
        m_open = m_file.Open(m_path);
        std::filesystem::remove(m_path);
        std::filesystem::create_directory(m_path);
    }
    ~UnwritableTableFile()
    {
        if (m_open)
            m_file.Close();
    }
    UnwritableTableFile(const UnwritableTableFile&) = delete;
    UnwritableTableFile& operator=(const UnwritableTableFile&) = delete;

    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }

private:
    ParaFile& m_file;
    TempFolder m_folder;
    std::string m_path;
    bool m_open = false;
};
