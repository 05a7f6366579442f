#pragma once

#include <functional>
#include <memory>
#include <string>

class ZipWriter;

// "supportfile.zip" for the support team: the operator's message, the
// exported parameters, the log and, when agreed, the loaded NC program.
// The message and the export are made in a private folder, so nothing of
// the operator's in the chosen folder is touched but the package itself.
class SupportPackage {
public:
    static constexpr const char* PackageName = "supportfile.zip";
    static constexpr std::size_t MaxEntryBytes = 1000000;

    struct Inputs {
        std::string message;
        std::string targetFolder;
        std::string logPath;
        std::string ncFile; // empty: not sent
        // Writes every parameter section to the given path.
        std::function<bool(const std::string& path)> exportParameters;
        // Makes the writer for the archive on a new, empty file open for
        // writing; the writer owns the descriptor (and closes it on failure).
        std::function<std::unique_ptr<ZipWriter>(int fd)> openZip;
    };
    struct Result {
        bool ok = false;
        std::string error; // which step failed and why
        int entries = 0;
    };

    [[nodiscard]] static Result Create(const Inputs& in);

    // The name after the last '/' or '\'.
    static std::string EntryName(const std::string& path);
    // The whole file up to MaxEntryBytes; a longer one gives its first
    // MaxEntryBytes as text, ending at the first zero byte. Empty when unreadable.
    static std::string EntryContent(const std::string& path);
};
