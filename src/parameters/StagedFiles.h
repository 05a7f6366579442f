#pragma once

#include <string>
#include <vector>

// Files replaced whole: each new text is written and synced to a temporary
// sibling first, and only when every one was written are they renamed over
// their targets, so a crash or a full disk leaves the old files. A symbolic
// link is replaced by the file like any other, its target left as it was;
// a device, pipe or folder of that name is refused and left as it is.
class StagedFiles {
public:
    enum class Failure { None, CannotCreate, CannotWrite, CannotRename };

    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    [[nodiscard]] bool Stage(const std::string& path, const std::string& text);
    // Renames every staged file into place and syncs their folders.
    [[nodiscard]] bool Commit();
    // Removes what was staged and not committed.
    void Discard();

    Failure LastFailure() const { return m_failure; }
    const std::string& FailedFile() const { return m_failedFile; }
    const std::string& Reason() const { return m_reason; }
    // The staged paths that were symbolic links, replaced by files of their own.
    const std::vector<std::string>& ReplacedLinks() const { return m_replacedLinks; }
    // "<file>: <reason>"
    std::string Error() const { return m_failedFile + ": " + m_reason; }

private:
    struct Entry {
        std::string temp;
        std::string target;
    };
    bool Fail(Failure failure, const std::string& path, const std::string& reason);

    std::vector<Entry> m_entries;
    std::vector<std::string> m_replacedLinks;
    Failure m_failure = Failure::None;
    std::string m_failedFile;
    std::string m_reason;
};
