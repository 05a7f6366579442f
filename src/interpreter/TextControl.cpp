/*
 * Gathers program files and texts under one running line numbering and hands out their lines by
 * number. A load either reads the file into a buffer, which SplitLines cuts into lines in place,
 * or leaves a large file on disk behind a StreamedText. Both ways stage a null entry before and
 * after the lines, add the node to m_files under its lock and then commit, so that a line number
 * readers can see already has its file. One reader steps through the lines and moves the current
 * position, while GetLine and Contains work on copies. Share and Abandon count the owners.
 */
#include "interpreter/TextControl.h"

#include "interpreter/ConsistencyCheck.h"
#include "interpreter/HugePages.h"
#include "interpreter/LineBreak.h"
#include "interpreter/StreamedText.h"
#include "interpreter/TextFileSource.h"

#include "foundation/CallBackHook.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <sched.h>

namespace {

// Converts by the C locale in force at the call. A character the locale cannot express becomes
// '?', and the conversion state starts afresh, since wcrtomb leaves it unspecified after an error.
std::string ToLocalMultibyte(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (wchar_t c : text) {
        const size_t n = std::wcrtomb(buf, c, &state);
        if (n == static_cast<size_t>(-1)) {
            out.push_back('?');
            state = std::mbstate_t{};
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

// The number of lines SplitLines will register, without changing the buffer.
int64_t CountLines(const char* data, int64_t size)
{
    // CR, LF and CR LF each end one line, and a last line without an end counts too: "a\r\nb"
    // gives 2, "a\n" gives 1. It must agree with SplitLines, because LoadFile relies on it to keep
    // line numbers within an int.
    int64_t lines = 0;
    int64_t start = 0;
    for (int64_t i = 0; i < size; ++i) {
        if (data[i] == '\r') {
            ++lines;
            if (i + 1 < size && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        } else if (data[i] == '\n') {
            ++lines;
            start = i + 1;
        }
    }
    return start < size ? lines + 1 : lines;
}

// Room for size bytes and their NUL, which is set; null when there is no
// memory. A large file takes whole pages of 2 MB: a page of the usual size at
// its start or end costs a fault of its own.
TextBuffer NewTextBuffer(int64_t size)
{
    constexpr std::size_t Huge = std::size_t{2} << 20;
    const std::size_t bytes = static_cast<std::size_t>(size) + 1;
    char* data = nullptr;
    if (bytes >= 2 * Huge) {
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: a
        // file of 5,000,000 bytes needs 5,000,001 and gets 6,291,456, three pages of 2 MB.
        const std::size_t rounded = (bytes + Huge - 1) & ~(Huge - 1);
        data = static_cast<char*>(std::aligned_alloc(Huge, rounded));
        if (data != nullptr)
            PreferHugePages(data, rounded);
    } else {
        data = static_cast<char*>(std::malloc(bytes));
        if (data != nullptr)
            PreferHugePages(data, bytes);
    }
    if (data != nullptr)
        data[size] = '\0';
    return TextBuffer(data);
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

TextControl::TextControl() = default;

TextControl::TextControl(const std::string& text)
{
    // A constructor has no status to return, so lack of memory throws here where LoadFile would
    // set StatusNoMemory. The text gets an empty name, which FindLoadedFile's exact comparison
    // skips.
    TextBuffer buffer = NewTextBuffer(static_cast<int64_t>(text.size()));
    if (!buffer)
        throw std::bad_alloc();
    std::memcpy(buffer.get(), text.data(), text.size());
    AddBuffer(std::move(buffer), static_cast<int64_t>(text.size()), std::string());
}

TextControl::TextControl(const std::wstring& text) : TextControl(ToLocalMultibyte(text))
{}

TextControl::~TextControl()
{
    // The last owner must still be counted here: Abandon deletes at a count of 1 without lowering
    // it first.
    ConsistencyCheck(m_useCount.load() == 1, "~TextControl", "useCount == 1");
    Clear();
    m_useCount.store(0);
}

int TextControl::LoadFile(const std::string& path)
{
    DiskFileSource disk;
    return LoadFile(path, disk);
}

// Returns the number of the file's first line, or 0 with the reason in m_status. A file already
// loaded is not read again: its first line is returned and the current line stays where it was.
int TextControl::LoadFile(const std::string& path, TextFileSource& source)
{
    if (const int first = FindLoadedFile(path); first != 0) {
        m_status = StatusOk;
        return first;
    }
    if (!source.Open(path)) {
        m_status = StatusOpenFailed;
        return 0;
    }
    const int64_t size = source.Size();
    if (size < 0 || size > MaxFileSize) {
        source.Close();
        m_status = size < 0 ? StatusOpenFailed : StatusTooLarge;
        return 0;
    }
    // A source that gives no reader is no error: the file is then loaded into memory like a
    // smaller one.
    if (size >= m_streamFrom) {
        if (auto reader = source.TakeReader())
            return LoadInPlace(source, std::move(reader), size, path);
    }
    TextBuffer buffer = NewTextBuffer(size);
    if (!buffer) {
        source.Close();
        m_status = StatusNoMemory;
        return 0;
    }
    // Read before the file joins the text, so a short read leaves no node
    // behind that a later lookup of the same name could find.
    bool complete = false;
    // Progress runs the hook inside the read, and what that throws must not leave the source open.
    try {
        complete = ReadWhole(source, buffer.get(), size);
    } catch (...) {
        source.Close();
        throw;
    }
    source.Close();
    if (!complete) {
        m_status = StatusShortRead;
        return 0;
    }
    // Line numbers are 32-bit: a file whose lines would run past them is
    // refused. A file has at most one line per byte, so only counting when
    // that bound does not fit keeps the common load to one pass.
    if (GetEntryCount() + size + 3 > INT_MAX && GetEntryCount() + CountLines(buffer.get(), size) + 2 > INT_MAX) {
        m_status = StatusTooLarge;
        return 0;
    }
    return AddBuffer(std::move(buffer), size, path);
}

// Indexes the file where it lies instead of holding its bytes. Nothing is staged until the index
// is complete, the change stamp agrees and the line numbers fit, so a load refused up to there
// leaves the text as it was.
int TextControl::LoadInPlace(TextFileSource& source, std::unique_ptr<TextFileReader> reader, int64_t size,
                             const std::string& path)
{
    // The source is only asked for the reader: the text reads the file itself.
    source.Close();
    // A file written to while it is read could leave lines of two versions
    // in the index, with checksums that agree with them: refused.
    const std::string before = reader->ChangeStamp();
    // Stays valid after the move below: only ownership passes to the stream, the reader object
    // itself does not move.
    TextFileReader& file = *reader;
    auto stream = std::make_unique<StreamedText>(std::move(reader), size);
    // Polled at every step of the bytes read and once at the end.
    int64_t nextPoll = ProgressStep;
    bool ended = false;
    // Index may report a jump over several steps, or the full size more than once. The loop makes
    // up each step passed, and ended keeps the final report to a single one.
    const auto progress = [&](int64_t done) {
        for (; nextPoll <= done && nextPoll < size; nextPoll += ProgressStep)
            Progress(nextPoll, size);
        if (done == size && !ended) {
            ended = true;
            Progress(size, size);
        }
    };
    bool complete = false;
    try {
        complete = stream->Index(m_indexThreads > 0 ? m_indexThreads : IndexThreadsHere(), progress);
    } catch (const std::bad_alloc&) {
        m_status = StatusNoMemory;
        return 0;
    }
    if (!complete) {
        m_status = StatusShortRead;
        return 0;
    }
    if (file.ChangeStamp() != before) {
        m_status = StatusChanged;
        return 0;
    }
    const int64_t lines = stream->GetLineCount();
    // The 2 stands for the null entries staged around the lines.
    if (GetEntryCount() + lines + 2 > INT_MAX) {
        m_status = StatusTooLarge;
        return 0;
    }
    auto node = std::make_unique<TextFileNode>();
    node->name = path;
    node->firstLine = static_cast<int>(GetEntryCount()) + 1;
    node->lineCount = static_cast<int>(lines);
    TextFileNode* const added = node.get();
    if (stream->GetLongestLine() > m_longest.load(std::memory_order_relaxed))
        m_longest.store(static_cast<int>(std::min<int64_t>(stream->GetLongestLine(), INT_MAX)),
                        std::memory_order_relaxed);
    node->stream = std::move(stream);
    // The index gets only the numbers of these lines, no pointers to text. Lookups reach their
    // text through StreamedNodeHolding and the node's stream.
    StageEntry(nullptr);
    StageGap(lines);
    StageEntry(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        m_files.push_back(std::move(node));
    }
    // Raised after the node is in m_files, since StreamedNodeHolding skips the list while this
    // count is 0.
    m_streamedFiles.fetch_add(1, std::memory_order_release);
    Commit();
    m_currLine = added->firstLine;
    // An empty file has no line to step to, so the current text becomes an empty string rather
    // than null.
    m_currText = StepTo(m_currLine);
    if (m_currText == nullptr)
        m_currText = "";
    m_status = StatusOk;
    return added->firstLine;
}

int TextControl::IndexThreadsHere()
{
    // More threads than processors only take turns, each pushing the others'
    // pieces out of the cache between their checksum and their scan.
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the processors this process may use, which can be fewer than the
    // machine has. If it cannot be read, the full IndexThreads is taken.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return IndexThreads;
    return std::clamp(CPU_COUNT(&set), 1, IndexThreads);
}

// Remembers the streamed file last stepped in, so that going on within it needs neither the lock
// nor a search. The pointer outlives growth of m_files, which moves the owning pointers and not
// the nodes; Clear resets it. Lines outside streamed files come from FindNear.
const char* TextControl::StepToSlowly(int n)
{
    TextFileNode* node = m_stepNode;
    if (node == nullptr || !node->Holds(n)) {
        node = StreamedNodeHolding(n);
        if (node == nullptr)
            return n > 0 ? FindNear(n) : nullptr;
        m_stepNode = node;
    }
    const char* const text = node->stream->StepTo(n - node->firstLine);
    // A null may also mean a line out of range, so the stream is asked before the whole text is
    // marked as changed. The mark stays until Clear.
    if (text == nullptr && node->stream->HasChanged())
        m_changed.store(true, std::memory_order_relaxed);
    return text;
}

TextFileNode* TextControl::StreamedNodeHolding(int n) const
{
    // Without streamed files, lookups from any thread get by without the lock.
    if (m_streamedFiles.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_filesLock);
    for (const auto& f : m_files)
        if (f->stream && f->Holds(n))
            return f.get();
    return nullptr;
}

// A source may deliver less than asked for; reading goes on from there. Only a read that gives
// nothing or fails before size bytes are in makes the result false.
bool TextControl::ReadWhole(TextFileSource& source, char* buffer, int64_t size)
{
    int64_t done = 0;
    while (done < size) {
        const int64_t want = std::min(ProgressStep, size - done);
        const int64_t got = source.Read(buffer + done, want);
        if (got <= 0)
            return false;
        done += got;
        // Reading is the first half of a load, splitting the second.
        Progress(done, 2 * size);
    }
    return true;
}

void TextControl::Progress(int64_t done, int64_t total)
{
    // An empty file has a total of 0 and is not reported, which also avoids dividing by it. With
    // the doubled total of an in-memory load, a file half split shows as 75 percent.
    if (m_hook != nullptr && total > 0)
        m_hook->CheckBreak(static_cast<int>(done * 100 / total));
}

// Takes over a filled buffer of size bytes plus its NUL and makes its lines visible in one Commit.
// The entries point into the buffer, so the node has to own it as long as they exist.
int TextControl::AddBuffer(TextBuffer buffer, int64_t size, const std::string& name)
{
    auto node = std::make_unique<TextFileNode>();
    node->name = name;
    node->firstLine = static_cast<int>(GetEntryCount()) + 1;
    char* data = buffer.get();
    node->buffer = std::move(buffer);
    const int longestBefore = m_longest.load(std::memory_order_relaxed);
    // The file's entries become visible together once it is whole; a break
    // in between drops them before any reader could see them.
    try {
        StageEntry(nullptr);
        SplitLines(*node, data, size);
        StageEntry(nullptr);
    } catch (...) {
        Rollback();
        // SplitLines stores the new maximum as its last act, so this matters when the closing
        // StageEntry throws after it.
        m_longest.store(longestBefore, std::memory_order_relaxed);
        throw;
    }
    const int first = node->firstLine;
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        m_files.push_back(std::move(node));
    }
    Commit();
    m_currText = data;
    m_currLine = first;
    m_status = StatusOk;
    return first;
}

// Cuts the buffer in place: each line's terminator is overwritten with a NUL and the line's start
// is staged. In "ab\r\ncd" the CR at 2 becomes the NUL, the LF at 3 is skipped, and the next line
// starts at 4 and ends at the buffer's spare byte.
void TextControl::SplitLines(TextFileNode& node, char* data, int64_t size)
{
    int count = 0;
    int longest = m_longest.load(std::memory_order_relaxed);
    char* const end = data + size;
    char* nextPoll = data + std::min(ProgressStep, size);
    for (char* start = data; start < end;) {
        // FindLineBreak returns a const pointer, or end when no break is left; the offset from
        // start turns it into a writable one. Reading *lineEnd at end is allowed because the
        // buffer holds a NUL there.
        char* const lineEnd = start + (FindLineBreak(start, end) - start);
        // The terminator's last character.
        char* const last = *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? lineEnd + 1 : lineEnd;
        *lineEnd = '\0';
        StageEntry(start);
        ++count;
        if (lineEnd - start > longest)
            longest = static_cast<int>(lineEnd - start);
        if (lineEnd == end)
            break;
        start = last + 1;
        if (last >= nextPoll) {
            Progress(size + (last - data), 2 * size);
            nextPoll = last + ProgressStep;
        }
    }
    node.lineCount = count;
    m_longest.store(longest, std::memory_order_relaxed);
}

// An exact name wins over a match by last path component, and the earlier loaded file wins among
// equals. With "/nc/sub.txt" loaded, "sub.txt" finds it but "x/sub.txt" does not, since a name
// with a separator must match in full.
int TextControl::FindLoadedFile(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_filesLock);
    for (const auto& f : m_files)
        if (!f->name.empty() && f->name == name)
            return f->firstLine;
    for (char c : name)
        if (IsSeparator(c))
            return 0;
    for (const auto& f : m_files) {
        const auto pos = f->name.find_last_of("/\\");
        if (pos != std::string::npos && f->name.compare(pos + 1, std::string::npos, name) == 0)
            return f->firstLine;
    }
    return 0;
}

void TextControl::Clear()
{
    // The index goes first because its entries point into the buffers that m_files.clear() frees.
    TextIndex::Clear();
    m_stepNode = nullptr;
    m_streamedFiles.store(0, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        m_files.clear();
    }
    m_changed.store(false, std::memory_order_relaxed);
    m_longest.store(0);
    m_currText = nullptr;
    m_currLine = 0;
    m_status = StatusOk;
}

// Reads streamed lines through CopyLine, which has its own cursor and lock, so the stepping
// reader's current text is not disturbed. When the result is false, out keeps its old content.
bool TextControl::GetLine(int n, std::string& out) const
{
    if (const TextFileNode* node = StreamedNodeHolding(n))
        return node->stream->CopyLine(n - node->firstLine, out);
    const char* text = Find(n);
    if (text == nullptr)
        return false;
    out.assign(text);
    return true;
}

std::optional<std::string> TextControl::GetLine(int n) const
{
    // An empty line comes back as an empty string, which keeps it apart from a line that cannot be
    // had.
    std::string line;
    if (!GetLine(n, line))
        return std::nullopt;
    return line;
}

bool TextControl::Contains(std::string_view needle) const
{
    // The files as they are now; they stay until Clear, which needs the
    // text to itself, so they are searched without the lock.
    struct Part {
        const StreamedText* stream;
        int first, count;
    };
    std::vector<Part> parts;
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        for (const auto& f : m_files)
            parts.push_back({f->stream.get(), f->firstLine, f->lineCount});
    }
    std::string line;
    for (const Part& p : parts) {
        // A streamed file is searched as raw bytes, so a needle containing a line break can match
        // there. The files in memory are searched line by line, without their ends.
        if (p.stream != nullptr) {
            if (p.stream->Contains(needle))
                return true;
            continue;
        }
        // GetLine may lock m_filesLock itself, and a std::mutex must not be locked twice by one
        // thread: another reason to work from the copied list.
        for (int n = p.first; n < p.first + p.count; ++n)
            if (GetLine(n, line) && line.find(needle) != std::string::npos)
                return true;
    }
    return false;
}

// Entry 0 is the null before the first file, so lines start at 1. A number out of range or without
// text leaves no current line.
void TextControl::GotoLine(int n)
{
    const char* text = n > 0 && n < GetEntryCount() ? StepTo(n) : nullptr;
    // Set before the outcome is known: a line that can still be read, as from a file in memory,
    // puts StatusOk back below. Any other failure keeps the earlier status.
    if (HasChanged())
        m_status = StatusChanged;
    if (text != nullptr) {
        m_currLine = n;
        m_currText = text;
        m_status = StatusOk;
    } else {
        m_currLine = 0;
        m_currText = nullptr;
    }
}

bool TextControl::GetFileRange(int line, int& first, int& last) const
{
    std::lock_guard<std::mutex> lock(m_filesLock);
    for (const auto& f : m_files) {
        if (f->Holds(line)) {
            first = f->firstLine;
            last = f->firstLine + f->lineCount - 1;
            return true;
        }
    }
    // An empty range, so that a loop from first to last does nothing even if the result is
    // ignored.
    first = 1;
    last = 0;
    return false;
}

void TextControl::Share()
{
    if (ConsistencyCheck(m_useCount.load() > 0, "Share", "useCount > 0"))
        ++m_useCount;
}

// Gives up one owner's hold and nulls the caller's pointer, also when the count check fails. A
// null pointer is accepted. The last owner deletes the text.
void TextControl::Abandon(TextControl*& text)
{
    if (text == nullptr)
        return;
    if (ConsistencyCheck(text->m_useCount.load() > 0, "Abandon", "text->useCount > 0")) {
        if (text->m_useCount.load() == 1)
            delete text;
        else
            --text->m_useCount;
    }
    text = nullptr;
}
