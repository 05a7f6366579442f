#pragma once

#include <cstddef>
#include <cstdint>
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
    bool Load(const std::string& name);
    // Opens the file at `path` and positions on the section `section`.
    bool OpenSection(const std::string& path, const std::string& section);
    // Advances to the next section header; its name, or "" at the end.
    std::string NextSection();
    // The next body line of the current section; "" after the last.
    std::string GetNextLine();

    int FindKey(std::string_view key);
    bool GetValue(std::string_view key, std::string& value);
    void SetValue(const std::string& key, const std::string& value);
    void RemoveKey(std::string_view key);
    void AddSection(const std::string& name);
    bool Write();

    int GetMode() const { return mode_; }
    bool IsModified() const { return modified_; }
    static void SyncFile();

    // Plain text-file operations. Line breaks inside an added line or a set
    // value are stored as the two characters \n, so a value can never split
    // its line. Write replaces the file through a temporary sibling and a
    // rename: a crash while saving leaves the old file whole.
    bool Open(const std::string& path);   // reads the file; false when it cannot be read
    // Creates an empty file on disk and opens it empty; false when a file of
    // that name exists already or cannot be created.
    bool Create(const std::string& path);
    void Close();
    bool IsOpened() const { return opened_; }
    const std::string& GetName() const { return path_; }
    std::size_t GetLineCount() const { return lines_.size(); }
    const std::string& GetLine(std::size_t index) const { return lines_[index]; }
    LineEnd GetLineEnd(std::size_t index) const { return ends_[index]; }
    void AddLine(const std::string& line, LineEnd end = LineEnd::CrLf);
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

    void ParseText(std::string text);
    // Unmodified, read cursors at the top.
    void ResetState(bool opened);
    void IndexLine(std::uint32_t index);
    void EnsureIndex();
    bool WriteAtomically(const std::string& text);

    int mode_;
    std::uint32_t nextLine_ = 0;
    std::uint32_t sectionStart_ = 0;
    std::uint32_t sectionEnd_ = 0;
    bool modified_ = false;
    bool opened_ = false;
    std::string path_;
    std::vector<std::string> lines_;
    std::vector<LineEnd> ends_;
    // Every line has an id that never changes while it lives; lines are only
    // appended or removed, so the ids ascend with the line numbers. The index
    // holds the ids of every key in ascending order: first-match lookups and
    // removals stay cheap on large tables. Built on the first lookup.
    std::vector<std::uint64_t> ids_;
    std::uint64_t nextId_ = 0;
    KeyIndex index_;
    bool indexValid_ = true;
};
