#pragma once

#include <string>

// Where a program pre-filter writes its copy: <folder>/<name> next to the
// program, or in a fresh folder only this user can enter under the temporary
// folder when the program's folder is not writable or is the macro or the
// parameter folder, or when the operator keeps a file of that name.
class ConvertedFile {
public:
    explicit ConvertedFile(std::string tempBase = std::string());
    ~ConvertedFile(); // the private folder goes when it holds nothing
    ConvertedFile(const ConvertedFile&) = delete;
    ConvertedFile& operator=(const ConvertedFile&) = delete;

    // The path of the copy named name made from input: beside input when
    // its folder takes it, else in the private folder.
    std::string PathFor(const std::string& input, const std::string& name);
    // name in the private folder (made on the first call).
    std::string PrivatePathFor(const std::string& name);
    // Opens path for writing without following a link; in the private folder
    // the file must be new. A descriptor, or -1 with errno set.
    int Open(const std::string& path) const;
    bool InPrivateFolder() const { return !m_privateFolder.empty(); }

    // Writes all of text; false on a write error (errno set).
    [[nodiscard]] static bool WriteAll(int fd, const std::string& text);
    static std::string FileName(const std::string& path);
    static std::string Folder(const std::string& path);
    static std::string WithoutExtension(const std::string& name);

private:
    std::string m_tempBase;
    std::string m_privateFolder;
};
