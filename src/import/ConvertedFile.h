#pragma once

#include <string>

// Where a program pre-filter writes its copy: <folder>/<name>.converted next to
// the program, or in a fresh folder only this user can enter under the
// temporary folder when the program's folder is not writable or is the macro
// or the parameter folder.
class ConvertedFile {
public:
    explicit ConvertedFile(std::string tempBase = std::string());
    ~ConvertedFile(); // the private folder goes when it holds nothing
    ConvertedFile(const ConvertedFile&) = delete;
    ConvertedFile& operator=(const ConvertedFile&) = delete;

    // The copy's path for input, e.g. /a/prog.ncp gives /a/prog.converted.
    std::string PathFor(const std::string& input);
    // Opens path for writing without following a link; in the private folder
    // the file must be new. A descriptor, or -1 with errno set.
    int Open(const std::string& path) const;
    bool InPrivateFolder() const { return !m_privateFolder.empty(); }

    // Writes all of text; false on a write error (errno set).
    static bool WriteAll(int fd, const std::string& text);
    static std::string FileName(const std::string& path);
    static std::string Folder(const std::string& path);
    static std::string WithoutExtension(const std::string& name);

private:
    std::string m_tempBase;
    std::string m_privateFolder;
};
