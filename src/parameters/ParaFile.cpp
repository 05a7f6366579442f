/*
 * Reads a text file of key=value lines whole, turns it into UTF-8 and keeps it as parallel vectors
 * of texts, terminators and ids, which edits change in memory until Write replaces the file. Load
 * and OpenSection both go through Open, which touches the held lines only after the size and line
 * limits have been passed. The first lookup builds a key index over the ids, and additions and
 * removals then keep it in step. In the section modes lookups see the range that NextSection sets,
 * so a section has to be chosen before its keys are asked for.
 */
#include "parameters/ParaFile.h"

#include "foundation/Utf8.h"

#include "parameters/StagedFiles.h"
#include "parameters/TextLines.h"

#include "foundation/Folders.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int UserLog = LogUserActions;

// The length of the well-formed UTF-8 sequence at s[i], or 0 when none starts there.
std::size_t SequenceLength(std::string_view s, std::size_t i)
{
    // The cast matters where char is signed: a byte such as C3 would be negative and pass the
    // ASCII test below.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, which also keeps the loop
    // below inside the view.
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 0x03 and gives (0x03 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by length: the least code point that needs that many bytes. C0 80 decodes to 0 with
    // length 2, which is below 0x80, so this overlong form is refused. Surrogates and values past
    // 0x10FFFF are no characters and are refused too.
    static const std::uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = SequenceLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Keeps every well-formed sequence and takes each stray byte as Latin-1. A
// file holding one invalid byte would be read back whole as Latin-1 and every
// other non-ASCII text in it garbled, so nothing invalid is ever stored.
std::string ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = SequenceLength(s, i);
        if (len == 0) {
            Utf8::Append(out, static_cast<unsigned char>(s[i]));
            // Only the stray byte is passed over, as a good sequence may start right behind it: C3
            // 41 gives U+00C3 and then a plain A.
            ++i;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    return out;
}

// Joins surrogate pairs into one code point; a single byte left over at the end is dropped.
std::string DecodeUtf16(std::string_view s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        auto unit = [&](std::size_t at) -> std::uint32_t {
            const auto a = static_cast<unsigned char>(s[at]);
            const auto b = static_cast<unsigned char>(s[at + 1]);
            return bigEndian ? (a << 8 | b) : (b << 8 | a);
        };
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step below skips the low half, which would otherwise be
                // decoded again by itself.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        Utf8::Append(out, u);
    }
    return out;
}

std::string DecodeUtf32(std::string_view s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i + 3 < s.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) {
            // The most significant byte has to come first, so little-endian text is indexed
            // backwards: 41 00 00 00 is taken as 00 00 00 41. Up to three bytes left over at the
            // end are dropped.
            const auto b = static_cast<unsigned char>(s[i + (bigEndian ? k : 3 - k)]);
            u = (u << 8) | b;
        }
        Utf8::Append(out, u);
    }
    return out;
}

// In Latin-1 the value of a byte is its code point, so no byte can fail: E9 becomes the two bytes
// C3 A9.
std::string Latin1ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s)
        Utf8::Append(out, static_cast<unsigned char>(ch));
    return out;
}

// Turns the raw bytes of a file into UTF-8: a byte-order mark selects the
// Unicode form; text that is not valid UTF-8 is taken as Latin-1.
std::string DecodeText(std::string raw)
{
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        if (raw.size() < bom.size())
            return false;
        std::size_t i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(raw[i++]) != b)
                return false;
        return true;
    };
    // The longer marks are tested first: FF FE 00 00 begins with the UTF-16 mark FF FE and would
    // otherwise be taken for UTF-16 text that starts with a null character.
    if (starts({0xEF, 0xBB, 0xBF}))
        raw.erase(0, 3);
    else if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return DecodeUtf32(std::string_view(raw).substr(4), false);
    else if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return DecodeUtf32(std::string_view(raw).substr(4), true);
    else if (starts({0xFF, 0xFE}))
        return DecodeUtf16(std::string_view(raw).substr(2), false);
    else if (starts({0xFE, 0xFF}))
        return DecodeUtf16(std::string_view(raw).substr(2), true);
    // Text that had a UTF-8 mark is checked as well, so a mark before invalid bytes still ends in
    // the Latin-1 reading.
    if (IsValidUtf8(raw))
        return raw;
    return Latin1ToUtf8(raw);
}

enum class ReadResult { Read, Failed, TooLarge };

// The lines ParseText makes of the text: each costs far more in memory than
// its bytes, so a file of very short lines is bounded by their number.
std::size_t CountLines(std::string_view text)
{
    // Must count as ParseText splits. Of a CR LF pair only the LF counts, and text behind the last
    // terminator is one more line: "a\r\nb" gives 1 + 1 = 2.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++lines;
    return lines;
}

std::string TooLargeText(std::uintmax_t size)
{
    return FormatString("it has %ju bytes, more than the %ju bytes a settings file may have", size,
                        ParaFile::MaxFileBytes);
}

std::string TooManyLinesText(std::size_t lines)
{
    return FormatString("it has %zu lines, more than the %zu lines a settings file may have", lines,
                        ParaFile::MaxFileLines);
}

// Sets `out` only when the whole file was read, and `problem` in the two other cases, so a caller
// never gets part of a file.
ReadResult ReadWholeFile(const std::string& path, std::string& out, std::string& problem)
{
    // Not blocking: a pipe of that name must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        problem = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    ReadResult result = ReadResult::Read;
    // The open descriptor is examined, not the path, so the answer holds for the very file that is
    // read below even if the name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "it is not a file"; // a folder of that name is no parameter file
        result = ReadResult::Failed;
    } else if (static_cast<std::uintmax_t>(st.st_size) > ParaFile::MaxFileBytes) {
        problem = TooLargeText(static_cast<std::uintmax_t>(st.st_size));
        result = ReadResult::TooLarge;
    } else {
        // The size is checked again while reading: the file may grow meanwhile.
        std::string text;
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal may interrupt the read before it delivers anything; that is no failure of
            // the file.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = std::strerror(errno);
                result = ReadResult::Failed;
                break;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            // Tested after each block, so the text passes the limit by one buffer at most. The
            // size in the message is then what was read so far, not the size of the file.
            if (text.size() > ParaFile::MaxFileBytes) {
                problem = TooLargeText(text.size());
                result = ReadResult::TooLarge;
                break;
            }
        }
        if (result == ReadResult::Read)
            out = std::move(text);
    }
    ::close(fd);
    return result;
}

// A line break inside a key or value would split the line on the next read
// and could smuggle in keys of its own.
std::string SingleLine(const std::string& text)
{
    return TextLines::EscapeLineBreaks(text);
}

const char* LineEndText(ParaFile::LineEnd end)
{
    switch (end) {
    case ParaFile::LineEnd::Lf:
        return "\n";
    case ParaFile::LineEnd::CrLf:
        return "\r\n";
    case ParaFile::LineEnd::Cr:
        return "\r";
    // A last line that was read without a terminator is written back without one.
    case ParaFile::LineEnd::None:
        break;
    }
    return "";
}

} // namespace

ParaFile::ParaFile(int mode) : m_mode(mode)
{}

ParaFile::~ParaFile()
{
    // Changes made by SetValue and not written yet are stored here. Whoever wants to drop them has
    // to call Close first, which clears both flags.
    if (m_modified && m_opened) {
        LogMessage(UserLog | LogError, "Parameter file %s Close() without Write()!", m_path.c_str());
        Write();
    }
    Close();
}

// A line without '=' is its own key, so section headers are indexed too. Only the first '='
// divides: a=b=c has the key a. The result points into `line` and lives no longer than that text.
std::string_view ParaFile::KeyOf(std::string_view line)
{
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

bool ParaFile::IsSectionHeader(std::string_view line)
{
    // The size test comes first because front and back need a text that is not empty.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Splits at LF, CR LF or a lone CR and records which one ended each line, so that Serialize can
// give the same breaks back: "a\r\nb" becomes the lines a and b with the ends CrLf and None.
// `lineCount` only sizes the vectors.
void ParaFile::ParseText(const std::string& text, std::size_t lineCount)
{
    m_lines.clear();
    m_ends.clear();
    m_lines.reserve(lineCount);
    m_ends.reserve(lineCount);
    std::size_t start = 0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            m_lines.emplace_back(text, start, i - start);
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                m_ends.push_back(LineEnd::CrLf);
                i += 2;
            } else {
                m_ends.push_back(c == '\n' ? LineEnd::Lf : LineEnd::Cr);
                ++i;
            }
            start = i;
        } else {
            ++i;
        }
    }
    // Only text behind the last terminator makes another line; a file that ends with a terminator
    // gets no empty line added.
    if (start < n) {
        m_lines.emplace_back(text, start, n - start);
        m_ends.push_back(LineEnd::None);
    }
    // Ids start again equal to the line numbers, and m_nextId goes on behind them, so they ascend
    // as the binary searches need. The old index holds ids of the former lines and has to go with
    // them.
    m_ids.resize(m_lines.size());
    for (std::size_t k = 0; k < m_ids.size(); ++k)
        m_ids[k] = k;
    m_nextId = m_ids.size();
    m_index = KeyIndex();
    m_indexValid = false;
}

// A failure leaves the lines, path and cursors held before as they were; only the problem text and
// m_tooLarge change.
bool ParaFile::Open(const std::string& path)
{
    std::string raw;
    m_readProblem.clear();
    const ReadResult read = ReadWholeFile(path, raw, m_readProblem);
    m_tooLarge = read == ReadResult::TooLarge;
    // Only the refusal for size is logged here. Other failures are left to the caller, as for Load
    // a missing file is the normal first start.
    if (read == ReadResult::TooLarge)
        LogMessage(UserLog | LogError, "%s not read: %s", path.c_str(), m_readProblem.c_str());
    if (read != ReadResult::Read)
        return false;
    const std::string text = DecodeText(std::move(raw));
    const std::size_t lines = CountLines(text);
    if (lines > MaxFileLines) {
        m_readProblem = TooManyLinesText(lines);
        m_tooLarge = true;
        LogMessage(UserLog | LogError, "%s not read: %s", path.c_str(), m_readProblem.c_str());
        return false;
    }
    m_path = path;
    ParseText(text, lines);
    // The section range is empty after this: a section reader finds no key until NextSection has
    // chosen a section.
    ResetState(true);
    return true;
}

bool ParaFile::Create(const std::string& path)
{
    // With O_EXCL the test for an existing file and the creation are one step, so a file that is
    // already there is never emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Load reads errno after a failure, so no other call may come between the failed open and the
    // return.
    if (fd < 0)
        return false;
    ::close(fd);
    m_path = path;
    Clear();
    ResetState(true);
    return true;
}

// Drops unwritten changes. The path stays, so GetName still names the file, and a later Write to
// disk fails because the file is no longer open.
void ParaFile::Close()
{
    Clear();
    ResetState(false);
}

void ParaFile::ResetState(bool opened)
{
    m_opened = opened;
    m_modified = false;
    m_nextLine = 0;
    m_sectionStart = 0;
    m_sectionEnd = 0;
}

void ParaFile::Clear()
{
    // The memory goes too: a cleared file may have held a large one.
    std::vector<std::string>().swap(m_lines);
    std::vector<LineEnd>().swap(m_ends);
    std::vector<std::uint64_t>().swap(m_ids);
    m_index = KeyIndex();
    // Built on the first lookup: lines only added are never indexed.
    m_indexValid = false;
}

void ParaFile::IndexLine(std::uint32_t index)
{
    const std::string_view key = KeyOf(m_lines[index]);
    // Looked up by view first: a string for the key is allocated only when the key is new. A
    // repeated key collects several ids, and appending them keeps the list ascending because lines
    // are indexed from the top down.
    auto it = m_index.find(key);
    if (it == m_index.end())
        it = m_index.emplace(std::string(key), std::vector<std::uint64_t>{}).first;
    it->second.push_back(m_ids[index]);
}

void ParaFile::EnsureIndex()
{
    if (m_indexValid)
        return;
    m_index.clear();
    m_index.reserve(m_lines.size());
    for (std::uint32_t i = 0; i < m_lines.size(); ++i)
        IndexLine(i);
    m_indexValid = true;
}

void ParaFile::AddLine(const std::string& line, LineEnd end)
{
    AddLine(std::string(line), end);
}

void ParaFile::AddLine(std::string&& line, LineEnd end)
{
    // A last line read without terminator would run into the new one.
    if (!m_ends.empty() && m_ends.back() == LineEnd::None)
        m_ends.back() = LineEnd::CrLf;
    // Stray bytes and line breaks are dealt with before the line is stored, because IndexLine
    // takes the key from the stored text and FindKey looks for it in that form.
    if (!IsValidUtf8(line))
        line = ToUtf8(line);
    if (!TextLines::IsSingleLine(line))
        line = SingleLine(line);
    m_lines.push_back(std::move(line));
    m_ends.push_back(end);
    m_ids.push_back(m_nextId++);
    // An index that is not built yet is left alone: the first lookup takes this line in with all
    // the others.
    if (m_indexValid)
        IndexLine(static_cast<std::uint32_t>(m_lines.size() - 1));
}

void ParaFile::RemoveLine(std::size_t index)
{
    if (index >= m_lines.size())
        return;
    // The index has to be updated before the erases below, which take away the text and the id
    // that lead to the entry.
    if (m_indexValid) {
        const auto it = m_index.find(KeyOf(m_lines[index]));
        if (it != m_index.end()) {
            auto& rows = it->second;
            const auto pos = std::lower_bound(rows.begin(), rows.end(), m_ids[index]);
            if (pos != rows.end() && *pos == m_ids[index])
                rows.erase(pos);
            if (rows.empty())
                m_index.erase(it);
        }
    }
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
    m_ends.erase(m_ends.begin() + static_cast<std::ptrdiff_t>(index));
    m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_sectionEnd > index)
        --m_sectionEnd;
    if (m_sectionStart > index)
        --m_sectionStart;
    if (m_nextLine > index)
        --m_nextLine;
}

// Gives the number of the first line with the key inside the searched range, or -1. The number
// holds only until lines are removed or the file is read anew.
int ParaFile::FindKey(std::string_view key)
{
    // A whole file is searched entirely; a section reader or writer only in
    // the current section, so that keys of other sections are never mixed in.
    std::uint32_t begin = 0;
    std::uint32_t end = static_cast<std::uint32_t>(m_lines.size());
    if (m_mode != WholeFile) {
        begin = m_sectionStart;
        end = std::min(m_sectionEnd, end);
    }
    // An empty file or section ends here; m_ids[begin] and m_ids[end - 1] below need at least one
    // line in the range.
    if (begin >= end)
        return -1;
    EnsureIndex();
    // Keys are stored as UTF-8: a key with stray bytes is looked up as stored.
    std::string converted;
    if (!IsValidUtf8(key)) {
        converted = ToUtf8(key);
        key = converted;
    }
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return -1;
    const auto& rows = it->second;
    // The first id at or behind the start of the range is the first match in it, unless it lies
    // behind the last line of the range and so belongs to a later section.
    const auto pos = std::lower_bound(rows.begin(), rows.end(), m_ids[begin]);
    if (pos == rows.end() || *pos > m_ids[end - 1])
        return -1;
    return static_cast<int>(std::lower_bound(m_ids.begin(), m_ids.end(), *pos) - m_ids.begin());
}

// Leaves `value` alone when the key is missing, so a caller can put a default there first. A line
// without '=' gives an empty value.
bool ParaFile::GetValue(std::string_view key, std::string& value)
{
    const int index = FindKey(key);
    if (index < 0)
        return false;
    const std::string& line = m_lines[static_cast<std::size_t>(index)];
    const auto eq = line.find('=');
    value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    return true;
}

void ParaFile::SetValue(const std::string& rawKey, const std::string& rawValue)
{
    if (m_mode == SectionReader)
        return;
    const bool keyValid = IsValidUtf8(rawKey);
    const std::string converted = keyValid ? std::string() : ToUtf8(rawKey);
    const std::string& key = keyValid ? rawKey : converted;
    // A section writer appends without a lookup, since the same key may rightly stand in several
    // sections.
    const int index = m_mode == WholeFile ? FindKey(key) : -1;
    if (index >= 0) {
        // Same key: the index stays valid.
        const std::string value = IsValidUtf8(rawValue) ? SingleLine(rawValue) : SingleLine(ToUtf8(rawValue));
        // Only the text is replaced: the line keeps its place, id and terminator.
        m_lines[static_cast<std::size_t>(index)] = key + "=" + value;
    } else {
        // AddLine converts stray bytes and escapes line breaks itself, so the raw value can be
        // passed on.
        AddLine(key + "=" + rawValue);
    }
    m_modified = true;
}

// Removes only the first line with the key; if the key is repeated, the next lookup finds the line
// after it.
void ParaFile::RemoveKey(std::string_view key)
{
    if (m_mode != WholeFile)
        return;
    const int index = FindKey(key);
    if (index >= 0)
        RemoveLine(static_cast<std::size_t>(index));
}

void ParaFile::AddSection(const std::string& name)
{
    if (m_mode != SectionWriter)
        return;
    AddLine("[" + name + "]");
}

std::string ParaFile::NextSection()
{
    // Goes on from the end of the current section, not from the last line read, so a caller may
    // leave a body partly unread.
    m_nextLine = m_sectionEnd;
    const auto count = static_cast<std::uint32_t>(m_lines.size());
    for (;;) {
        if (m_nextLine >= count)
            return std::string();
        const std::string& line = m_lines[m_nextLine++];
        if (IsSectionHeader(line)) {
            m_sectionStart = m_nextLine;
            m_sectionEnd = m_nextLine;
            // Any line beginning with '[' ends the body, even one without the closing bracket.
            // Such a line opens no section: the next call walks past it to the next full header.
            while (m_sectionEnd < count && (m_lines[m_sectionEnd].empty() || m_lines[m_sectionEnd][0] != '['))
                ++m_sectionEnd;
            return line.substr(1, line.size() - 2);
        }
    }
}

// An empty line inside the body gives the same "" as the end, so a loop that stops at "" stops
// there as well.
std::string ParaFile::GetNextLine()
{
    if (m_nextLine < m_sectionEnd && m_nextLine < m_lines.size())
        return m_lines[m_nextLine++];
    return std::string();
}

std::string ParaFile::TakeNextLine()
{
    if (m_nextLine < m_sectionEnd && m_nextLine < m_lines.size()) {
        // The index, if any, holds its own copies of the keys: a lookup
        // after this builds it anew.
        m_indexValid = false;
        m_index = KeyIndex();
        // The emptied line keeps its place, so the section bounds and the numbers of the later
        // lines still hold.
        return std::move(m_lines[m_nextLine++]);
    }
    return std::string();
}

bool ParaFile::OpenSection(const std::string& path, const std::string& section)
{
    if (!Open(path))
        return false;
    for (;;) {
        const std::string name = NextSection();
        // An empty name is the end mark of NextSection, so asking for a section named "" never
        // succeeds.
        if (name == section && !name.empty())
            return true;
        if (name.empty()) {
            // A file without the section is closed again, so after a failed call nothing stays
            // open that could be read or written by mistake.
            Close();
            return false;
        }
    }
}

bool ParaFile::Load(const std::string& name)
{
    // Joining paths this way means that an absolute `name` replaces the folder instead of being
    // placed under it.
    const std::filesystem::path full = std::filesystem::path(Utils::GetConfigFolder()) / name;
    const std::string path = full.string();
    LogMessage(UserLog | LogMessageLevel, "Loading file %s", path.c_str());
    m_loadProblem.clear();
    m_keepOnDisk = false;
    if (Open(path)) {
        // The whole file counts as one section here, so GetNextLine runs from the first line to
        // the last without a call of NextSection.
        m_sectionStart = 0;
        m_sectionEnd = static_cast<std::uint32_t>(m_lines.size());
        return true;
    }
    LogMessage(UserLog | LogWarning, "#PARAMETERS Loading file %s failed.", path.c_str());
    if (m_tooLarge) {
        // Left closed, as a file that cannot be read: nothing is written over it.
        Close();
        m_path = path;
        m_loadProblem = m_readProblem;
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec); // first start: the folder may be missing too
    bool created = Create(path);
    int error = created ? 0 : errno;
    if (!created && error == EEXIST) {
        created = Open(path); // exists but unreadable a moment ago: try once more
        error = created ? 0 : errno;
    }
    if (!created) {
        // Left closed: its settings take their defaults and nothing is written over it.
        Close();
        m_path = path;
        struct stat st {};
        // Opening a folder or a pipe for creation only reports that the name exists, so the kind
        // of file is looked up to give a clearer reason.
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            m_loadProblem = "it is not a file";
        else
            m_loadProblem = error != 0 ? std::strerror(error) : "it cannot be read";
        LogMessage(UserLog | LogError, "#PARAMETERS file %s can be neither read nor created: %s", path.c_str(),
                   m_loadProblem.c_str());
        return false;
    }
    LogMessage(UserLog | LogMessageLevel, "#PARAMETERS new File %s created.", path.c_str());
    // False although the file is open: the empty LoadProblem tells a first start from a failure.
    return false;
}

std::string ParaFile::Serialize() const
{
    // Two more bytes for each line cover CR LF, the longest terminator, so the text is built
    // without growing again.
    std::size_t size = 0;
    for (const auto& line : m_lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        text += LineEndText(m_ends[i]);
    }
    return text;
}

bool ParaFile::WriteAtomically(const std::string& text)
{
    StagedFiles files;
    // Commit is reached only when the new text has been staged in full, so a failed stage leaves
    // the old file in place.
    if (files.Stage(m_path, text) && files.Commit())
        return true;
    // Only a file that cannot be created beside the target gets its own message; Write logs a
    // general one after every failure here.
    switch (files.LastFailure()) {
    case StagedFiles::Failure::CannotCreate:
        LogMessage(UserLog | LogError, "Parameter file %s: cannot create a file beside it: %s", m_path.c_str(),
                   files.Reason().c_str());
        break;
    default:
        break;
    }
    return false;
}

bool ParaFile::Write()
{
    // Tested first: a run that stores nothing reports success even for a file that is closed or is
    // to be kept on disk.
    if (m_inMemory) {
        m_modified = false;
        return true;
    }
    if (m_keepOnDisk) {
        LogMessage(UserLog | LogError, "Parameter file %s kept as it was read: not written", m_path.c_str());
        return false;
    }
    // A file that Load left closed fails here, so defaults never overwrite one that could not be
    // read. After a failure m_modified stays as it was, and the destructor tries again if the file
    // is open and changed.
    if (m_opened && !m_path.empty() && WriteAtomically(Serialize())) {
        m_modified = false;
        return true;
    }
    LogMessage(UserLog | LogError, "Parameter file %s write failed!", m_path.c_str());
    return false;
}

void ParaFile::SyncFile()
{
    LogMessage(UserLog | LogDebug, "#PARAFILE SyncFile called");
}
