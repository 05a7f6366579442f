/*
 * Moves macro and icon files between a folder and the sections of an archive. Export turns the
 * matching files of a folder into one section each, macros as text lines and icons as hexadecimal.
 * Import takes three steps on one object: Read parses a section into memory, Stage checks the name
 * and target and writes a hidden temporary file, and Commit clears the folder if asked and renames
 * that file into place. SectionBodies measures the sections beforehand, so that Read can refuse a
 * count larger than its section. The object owns its temporary file until the rename.
 */
#include "parameters/CarriedFile.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Shared by ExportIcons and Read: Read works out the number of icon lines from the byte size
// alone, so another value here would misread icon sections already written.
constexpr std::size_t BytesPerLine = 32;

const char* SectionName(CarriedFile::Kind kind)
{
    return kind == CarriedFile::Kind::Macro ? "Macros" : "Icons";
}

// Icon export, ClearFolder and the name check take their extensions from here; ExportMacros names
// "*.txt" itself.
std::vector<const char*> Patterns(CarriedFile::Kind kind)
{
    if (kind == CarriedFile::Kind::Macro)
        return {"*.txt"};
    return {"*.png", "*.jpg"};
}

bool MatchesKind(CarriedFile::Kind kind, const std::string& name)
{
    const auto patterns = Patterns(kind);
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const char* p) { return Utils::MatchFileNameNoCase(name, p); });
}

// The visible regular files of `folder` matching `pattern`, in name order.
std::vector<fs::path> ListFiles(const std::string& folder, const char* pattern)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and a failing step ends the walk with
    // the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A table file is no carried file, also when the folder is the
        // parameter folder itself.
        if (name.empty() || name[0] == '.' || !it->is_regular_file(ec) || Parameters::IsTableFile(it->path().string()))
            continue;
        if (Utils::MatchFileNameNoCase(name, pattern))
            files.push_back(it->path());
    }
    // Directory order is arbitrary; sorting gives the same section order for the same files.
    std::sort(files.begin(), files.end());
    return files;
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    // lstat examines the link itself, where stat would follow it and describe the file behind it.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // A link whose target is gone still counts as existing, because lstat does not follow it.
    return ::lstat(path.c_str(), &st) == 0;
}

// A pair that is not hexadecimal gives 0.
char DecodePair(char high, char low)
{
    const int h = Utils::HexDigitValue(high);
    const int l = Utils::HexDigitValue(low);
    if (h < 0 || l < 0)
        return 0;
    // For example '4' and 'F' give 4 * 16 + 15 = 79.
    return static_cast<char>(h * 16 + l);
}

bool WriteAll(int fd, const std::string& data)
{
    // fclose also closes the descriptor beneath it, so the stream gets a duplicate: Stage still
    // needs fd for fsync and close.
    FILE* out = ::fdopen(::dup(fd), "wb");
    if (out == nullptr)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    // The call stands before "&& ok" so that it runs even after a failed write; the fclose below
    // must run in any case to release the stream.
    ok = std::fflush(out) == 0 && ok;
    return std::fclose(out) == 0 && ok;
}

} // namespace

bool CarriedFile::ExportMacros(const std::string& folder, ParaFile& archive, std::string& error)
{
    for (const fs::path& file : ListFiles(folder, "*.txt")) {
        ParaFile text;
        if (!text.Open(file.string()))
            continue;
        // The whole text is checked before its section is opened, so a refused file leaves no
        // partial section. Sections of earlier files are already in the archive by then.
        for (std::size_t i = 0; i < text.GetLineCount(); ++i) {
            if (!text.GetLine(i).empty() && text.GetLine(i)[0] == '[') {
                error = file.string();
                return false;
            }
        }
        archive.AddSection(SectionName(Kind::Macro));
        archive.AddLine("Filename=" + file.filename().string());
        archive.AddLine("NumLines=" + std::to_string(text.GetLineCount()));
        for (std::size_t i = 0; i < text.GetLineCount(); ++i)
            archive.AddLine(text.GetLine(i));
    }
    return true;
}

void CarriedFile::ExportIcons(const std::string& folder, ParaFile& archive)
{
    for (const char* pattern : Patterns(Kind::Icon)) {
        for (const fs::path& file : ListFiles(folder, pattern)) {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                continue;
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            archive.AddSection(SectionName(Kind::Icon));
            archive.AddLine("Filename=" + file.filename().string());
            archive.AddLine("Filesize=" + std::to_string(bytes.size()));
            // 70 bytes give lines of 32, 32 and 6 bytes, that is 64, 64 and 12 digits. An empty
            // file gives no data line.
            for (std::size_t pos = 0; pos < bytes.size(); pos += BytesPerLine) {
                std::string line;
                const std::size_t end = std::min(bytes.size(), pos + BytesPerLine);
                // Without the cast a byte of 0x80 or more could be negative as a char and would
                // not convert to two digits.
                for (std::size_t i = pos; i < end; ++i)
                    line += Utils::IntToHexText(static_cast<unsigned char>(bytes[i]), 2);
                archive.AddLine(line);
            }
        }
    }
}

std::vector<std::size_t> CarriedFile::SectionBodies(const ParaFile& archive)
{
    // A section ends at the next line that begins with '['.
    std::vector<std::size_t> bodies;
    bool inSection = false;
    for (std::size_t i = 0; i < archive.GetLineCount(); ++i) {
        const std::string& line = archive.GetLine(i);
        const bool opens = !line.empty() && line[0] == '[';
        // A '[' line that is no section header still ends the section before it, and the lines
        // after it are counted for none.
        if (opens)
            inSection = ParaFile::IsSectionHeader(line);
        if (opens && inSection)
            bodies.push_back(0);
        else if (!opens && inSection)
            ++bodies.back();
    }
    return bodies;
}

CarriedFile CarriedFile::Read(Kind kind, ParaFile& archive, std::size_t bodyLines)
{
    CarriedFile file(kind);
    std::string line = archive.GetNextLine();
    // Counts the body lines used up by keys, so that the rest can be compared with the lines the
    // content needs.
    std::size_t keyLines = 1;
    if (ParaFile::KeyOf(line) == "ClearDirectory") {
        file.m_clear = true;
        line = archive.GetNextLine();
        ++keyLines;
    }
    // The action is still None here but m_clear is kept, so a section holding only
    // "ClearDirectory" still empties the folder on Commit.
    if (ParaFile::KeyOf(line) != "Filename")
        return file;
    file.m_name = line.substr(line.find('=') + 1);

    line = archive.GetNextLine();
    ++keyLines;
    const char* countKey = kind == Kind::Macro ? "NumLines" : "Filesize";
    const auto eq = line.find('=');
    int32_t count = 0;
    if (ParaFile::KeyOf(line) != countKey || eq == std::string::npos || !Utils::ParseInt(line.substr(eq + 1), &count))
        return file;
    if (count <= 0) {
        file.m_action = Action::Delete;
        return file;
    }
    // The count comes from outside: never build more than the section holds.
    const std::size_t lines = kind == Kind::Macro ? static_cast<std::size_t>(count)
                                                  : (static_cast<std::size_t>(count) + BytesPerLine - 1) / BytesPerLine;
    // With a body of 5 lines and the two keys Filename and Filesize, 3 lines are held. A size of
    // 70 needs (70 + 31) / 32 = 3 lines and fits; 97 needs 4 and is refused.
    const std::size_t held = bodyLines > keyLines ? bodyLines - keyLines : 0;
    if (lines > held) {
        file.m_refused = line + " but the section holds " + std::to_string(held) + " lines";
        return file;
    }
    file.m_action = Action::Write;
    if (kind == Kind::Macro) {
        // Each macro line ends in CR LF in the written file, the last one included.
        for (int32_t i = 0; i < count; ++i)
            file.m_content += archive.GetNextLine() + "\r\n";
    } else {
        // A short line gives fewer bytes while the size still drops by a
        // full line.
        for (int64_t left = count; left > 0; left -= static_cast<int64_t>(BytesPerLine)) {
            const std::string data = archive.GetNextLine();
            // Two digits make a byte, so an odd last digit is dropped, and digits beyond 32 bytes
            // on a line are ignored.
            const std::size_t k = std::min(data.size() / 2, BytesPerLine);
            for (std::size_t i = 0; i < k; ++i)
                file.m_content += DecodePair(data[2 * i], data[2 * i + 1]);
        }
    }
    return file;
}

bool CarriedFile::IsSafeName(Kind kind, const std::string& name)
{
    // A hidden name (".", "..", ".x.txt") would be imported but never
    // listed, exported or cleared.
    if (name.empty() || name[0] == '.')
        return false;
    // The cast keeps the bytes of non-ASCII letters, negative where char is signed, from being
    // taken for control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return MatchesKind(kind, name);
}

void CarriedFile::ClearFolder(Kind kind, const std::string& folder)
{
    // ListFiles follows links when it tests for regular files, so a link to a file is listed and
    // has to be left out here.
    for (const char* pattern : Patterns(kind))
        for (const fs::path& file : ListFiles(folder, pattern))
            if (!IsLink(file.string()) && ::unlink(file.c_str()) != 0)
                LogMessage(LogUserActions | LogWarning, "Could not delete %s", file.c_str());
}

// The source must end up with an empty m_staged, or its destructor would delete the temporary file
// now owned here. std::exchange ensures that, while a plain move leaves the string's value
// unspecified.
CarriedFile::CarriedFile(CarriedFile&& other) noexcept
    : m_kind(other.m_kind), m_clear(other.m_clear), m_action(other.m_action), m_name(std::move(other.m_name)),
      m_content(std::move(other.m_content)), m_refused(std::move(other.m_refused)), m_folder(std::move(other.m_folder)),
      m_staged(std::exchange(other.m_staged, std::string())), m_unwritten(std::move(other.m_unwritten))
{}

CarriedFile& CarriedFile::operator=(CarriedFile&& other) noexcept
{
    // Without this test a self-assignment would delete the object's own staged file.
    if (this != &other) {
        Discard();
        m_kind = other.m_kind;
        m_clear = other.m_clear;
        m_action = other.m_action;
        m_name = std::move(other.m_name);
        m_content = std::move(other.m_content);
        m_refused = std::move(other.m_refused);
        m_folder = std::move(other.m_folder);
        m_staged = std::exchange(other.m_staged, std::string());
        m_unwritten = std::move(other.m_unwritten);
    }
    return *this;
}

CarriedFile::~CarriedFile()
{
    Discard();
}

void CarriedFile::Discard()
{
    if (!m_staged.empty())
        ::unlink(m_staged.c_str());
    m_staged.clear();
}

bool CarriedFile::Stage(const std::string& folder, std::string& why)
{
    // Set before any return, because Commit clears this folder even when there is no file to
    // write.
    m_folder = folder;
    if (!m_refused.empty()) {
        why = m_refused;
        return false;
    }
    if (m_action == Action::None)
        return true; // only a "ClearDirectory", or nothing at all
    if (!IsSafeName(m_kind, m_name)) {
        why =
            "file name \"" + m_name + "\" is not a plain " + (m_kind == Kind::Macro ? "macro" : "icon") + " file name";
        return false;
    }
    const std::string target = (fs::path(folder) / m_name).string();
    if (IsLink(target)) {
        why = target + " is a link";
        return false;
    }
    if (Parameters::IsTableFile(target)) {
        why = target + " is a table file of the parameter folder";
        return false;
    }
    if (m_action == Action::Delete)
        return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The temporary file lies in the target folder so that the rename stays within one file
    // system. Its leading dot hides it from ListFiles, so the clearing in Commit does not delete
    // it.
    std::string temp = (fs::path(folder) / ("." + m_name + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "cannot create a file in " + folder;
        m_unwritten = target;
        return false;
    }
    // mkostemp creates the file for its owner only, so the mode is widened to let others read it.
    // fsync puts the content on disk before Commit gives it the final name.
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, m_content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        why = "cannot write " + target;
        m_unwritten = target;
        return false;
    }
    // Ownership passes to the object only now; the failure path above removes the file itself.
    m_staged = temp;
    return true;
}

bool CarriedFile::Commit()
{
    // Clearing comes first, or it would delete the file just put in place.
    if (m_clear)
        ClearFolder(m_kind, m_folder);
    if (m_action == Action::None || !IsSafeName(m_kind, m_name))
        return true;
    const std::string target = (fs::path(m_folder) / m_name).string();
    // Tested again because the target may have become a link since Stage.
    if (IsLink(target)) {
        LogMessage(LogUserActions | LogWarning, "%s section skipped: %s is a link", SectionName(m_kind),
                   target.c_str());
        Discard();
        return false;
    }
    bool done = true;
    if (m_action == Action::Delete) {
        // A missing target counts as deleted, for instance when ClearFolder has just removed it.
        done = !Exists(target) || ::unlink(target.c_str()) == 0;
    } else {
        // rename replaces an existing target in one step, so a reader sees either the old content
        // or the new.
        done = ::rename(m_staged.c_str(), target.c_str()) == 0;
        if (done)
            m_staged.clear();
        // After a successful rename m_staged is empty and this does nothing; after a failure it
        // removes the temporary file.
        Discard();
    }
    if (!done) {
        LogMessage(LogUserActions | LogError, "Could not write %s", target.c_str());
        m_unwritten = target;
    }
    return done;
}
