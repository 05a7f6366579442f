#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A configuration text file of key=value lines, optionally grouped into
// "[name]" sections, kept whole in memory and written back on request.
//
// Mode 0 (whole file): every line is searched; values are replaced in place or
// appended; keys can be removed. Mode 1 (section reader): positioned on one
// section, lookups see that section only and nothing is changed. Mode 2
// (section writer): section headers and key=value lines are only appended.
//
// Line terminators are remembered per line and written back unchanged; lines
// added by the program end with CR LF. The text is written as UTF-8.
class ParaFile {
public:
    enum Mode { WholeFile = 0, SectionReader = 1, SectionWriter = 2 };
    enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

    explicit ParaFile(int mode = WholeFile);
    virtual ~ParaFile();

    ParaFile(const ParaFile&) = delete;
    ParaFile& operator=(const ParaFile&) = delete;

    // Opens `name` in the parameter folder; a missing file is created empty
    // and false is returned (first start).
    // A file that exists but cannot be read, or cannot be created, is left
    // closed (its writes fail) and LoadProblem() says why.
    bool Load(const std::string& name);
    // Why Load found no file to use; "" when it read or created one.
    const std::string& LoadProblem() const { return m_loadProblem; }
    // Refuses every Write from now on: the file on disk stays as it was read.
    void KeepOnDisk() { m_keepOnDisk = true; }
    // For a run that stores nothing: the file is bound to no file on disk,
    // its changes hold in memory and Write stores nothing (and succeeds).
    void KeepInMemory() { m_inMemory = true; }
    // Opens the file at `path` and positions on the section `section`.
    bool OpenSection(const std::string& path, const std::string& section);
    // Advances to the next section header; its name, or "" at the end.
    std::string NextSection();
    // The next body line of the current section; "" after the last.
    std::string GetNextLine();
    // The same, moved out of the file: for a reader that reads each line
    // once, so that a large file's text is not held twice. The line is
    // left empty behind.
    std::string TakeNextLine();

    int FindKey(std::string_view key);
    bool GetValue(std::string_view key, std::string& value);
    void SetValue(const std::string& key, const std::string& value);
    void RemoveKey(std::string_view key);
    void AddSection(const std::string& name);
    bool Write();

    int GetMode() const { return m_mode; }
    // Held by whoever changes and writes a file that more than one thread
    // saves into (the parameter table: settings and work offsets; the tool table).
    std::mutex& Guard() { return m_guard; }
    bool IsModified() const { return m_modified; }
    // The caller wrote Serialize() to the file itself (several files
    // replaced together): the text in memory is the one on disk.
    void MarkWritten() { m_modified = false; }
    static void SyncFile();

    // Plain text-file operations. Line breaks inside an added line or a set
    // value are stored as the two characters \n, so a value can never split
    // its line. Write replaces the file through a temporary sibling and a
    // rename: a crash while saving leaves the old file whole. A symbolic link
    // is kept and its target written; a dangling link fails the write.
    bool Open(const std::string& path); // reads the file; false when it cannot be read
    // Files are read whole and take many times their size in memory: a
    // larger one (an archive from outside) is refused before it is read.
    static constexpr std::uintmax_t MaxFileBytes = std::uintmax_t{16} << 20;
    // Each line costs tens of bytes beside its text: a file of more lines
    // is refused as too large too.
    static constexpr std::size_t MaxFileLines = std::size_t{1} << 20;
    // Why the last Open read nothing, its size when it was too large; ""
    // after a read.
    const std::string& ReadProblem() const { return m_readProblem; }
    bool WasTooLarge() const { return m_tooLarge; }
    // Creates an empty file on disk and opens it empty; false when a file of
    // that name exists already or cannot be created.
    bool Create(const std::string& path);
    void Close();
    bool IsOpened() const { return m_opened; }
    const std::string& GetName() const { return m_path; }
    std::size_t GetLineCount() const { return m_lines.size(); }
    const std::string& GetLine(std::size_t index) const { return m_lines[index]; }
    LineEnd GetLineEnd(std::size_t index) const { return m_ends[index]; }
    void AddLine(const std::string& line, LineEnd end = LineEnd::CrLf);
    void AddLine(std::string&& line, LineEnd end = LineEnd::CrLf);
    void RemoveLine(std::size_t index);
    void Clear();

    // The file text as it would be written (terminators included).
    std::string Serialize() const;

    static bool IsSectionHeader(std::string_view line);
    static std::string_view KeyOf(std::string_view line);

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using KeyIndex = std::unordered_map<std::string, std::vector<std::uint64_t>, KeyHash, std::equal_to<>>;

    void ParseText(const std::string& text, std::size_t lineCount);
    // Unmodified, read cursors at the top.
    void ResetState(bool opened);
    void IndexLine(std::uint32_t index);
    void EnsureIndex();
    bool WriteAtomically(const std::string& text);

    int m_mode;
    std::mutex m_guard;
    std::uint32_t m_nextLine = 0;
    std::uint32_t m_sectionStart = 0;
    std::uint32_t m_sectionEnd = 0;
    bool m_modified = false;
    bool m_opened = false;
    bool m_keepOnDisk = false;
    bool m_inMemory = false;
    std::string m_path;
    std::string m_loadProblem;
    std::string m_readProblem;
    bool m_tooLarge = false;
    std::vector<std::string> m_lines;
    std::vector<LineEnd> m_ends;
    // Every line has an id that never changes while it lives; lines are only
    // appended or removed, so the ids ascend with the line numbers. The index
    // holds the ids of every key in ascending order: first-match lookups and
    // removals stay cheap on large tables. Built on the first lookup.
    std::vector<std::uint64_t> m_ids;
    std::uint64_t m_nextId = 0;
    KeyIndex m_index;
    bool m_indexValid = false;
};
