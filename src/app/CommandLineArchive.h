#pragma once

#include <string>

// The configuration archive the program may be started with: its sections
// go over the table files before anything reads them.
class CommandLineArchive {
public:
    // The first parameter of the command line; empty when none was given.
    explicit CommandLineArchive(std::string path);

    bool Given() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // Logs the argument; true when anything (file, folder, other) exists
    // under the path.
    bool Check() const;

private:
    std::string m_path;
};
