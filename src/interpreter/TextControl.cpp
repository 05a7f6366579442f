#include "interpreter/TextControl.h"

#include "interpreter/ConsistencyCheck.h"
#include "interpreter/HugePages.h"
#include "interpreter/TextFileSource.h"

#include "foundation/CallBackHook.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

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

// The first CR or LF in [p, end), or end. Eight bytes at a time: a line is
// short, and one scan for both ends of a line beats a call per character.
char* FindLineBreak(char* p, char* end)
{
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t HighBits = 0x8080808080808080u;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // Non-zero when a byte is below 0x0E: a CR, an LF, or another control such as a tab.
        if (((word - Ones * 0x0E) & ~word & HighBits) == 0)
            continue;
        for (int i = 0; i < 8; ++i)
            if (p[i] == '\r' || p[i] == '\n')
                return p + i;
    }
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return p;
    return end;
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
    ConsistencyCheck(m_useCount.load() == 1, "~TextControl", "useCount == 1");
    Clear();
    m_useCount.store(0);
}

int TextControl::LoadFile(const std::string& path)
{
    DiskFileSource disk;
    return LoadFile(path, disk);
}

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
    TextBuffer buffer = NewTextBuffer(size);
    if (!buffer) {
        source.Close();
        m_status = StatusNoMemory;
        return 0;
    }
    // Read before the file joins the text, so a short read leaves no node
    // behind that a later lookup of the same name could find.
    bool complete = false;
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
    if (m_hook != nullptr && total > 0)
        m_hook->CheckBreak(static_cast<int>(done * 100 / total));
}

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

void TextControl::SplitLines(TextFileNode& node, char* data, int64_t size)
{
    int count = 0;
    int longest = m_longest.load(std::memory_order_relaxed);
    char* const end = data + size;
    char* nextPoll = data + std::min(ProgressStep, size);
    for (char* start = data; start < end;) {
        char* const lineEnd = FindLineBreak(start, end);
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
    TextIndex::Clear();
    {
        std::lock_guard<std::mutex> lock(m_filesLock);
        m_files.clear();
    }
    m_longest.store(0);
    m_currText = nullptr;
    m_currLine = 0;
    m_status = StatusOk;
}

const char* TextControl::GetLine(int n) const
{
    return Find(n);
}

const char* TextControl::GetLine(int n, const char*& out) const
{
    out = Find(n);
    return out;
}

int TextControl::NextLine()
{
    ++m_currLine;
    m_currText = FindNear(m_currLine);
    if (m_currText != nullptr) {
        m_status = StatusOk;
        return m_currLine;
    }
    m_status = StatusEndOfFile;
    return 0;
}

void TextControl::GotoLine(int n)
{
    const char* text = n > 0 ? Find(n) : nullptr;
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
        if (f->firstLine <= line && line <= f->firstLine + f->lineCount - 1) {
            first = f->firstLine;
            last = f->firstLine + f->lineCount - 1;
            return true;
        }
    }
    first = 1;
    last = 0;
    return false;
}

void TextControl::Share()
{
    if (ConsistencyCheck(m_useCount.load() > 0, "Share", "useCount > 0"))
        ++m_useCount;
}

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
