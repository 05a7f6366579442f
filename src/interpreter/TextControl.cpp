#include "interpreter/TextControl.h"

#include "interpreter/ConsistencyCheck.h"
#include "interpreter/TextFileSource.h"

#include <climits>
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

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

TextControl::TextControl() = default;

TextControl::TextControl(const std::string& text)
{
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.data(), text.size());
    buffer[text.size()] = '\0';
    AddBuffer(std::move(buffer), static_cast<int64_t>(text.size()), std::string());
}

TextControl::TextControl(const std::wstring& text) : TextControl(ToLocalMultibyte(text))
{
}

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
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
    if (!buffer) {
        source.Close();
        m_status = StatusNoMemory;
        return 0;
    }
    // Read before the file joins the text, so a short read leaves no node
    // behind that a later lookup of the same name could find.
    const int64_t got = source.Read(buffer.get(), size);
    source.Close();
    if (got != size) {
        m_status = StatusShortRead;
        return 0;
    }
    buffer[size] = '\0';
    // Line numbers are 32-bit: a file whose lines would run past them is refused.
    if (GetEntryCount() + CountLines(buffer.get(), size) + 2 > INT_MAX) {
        m_status = StatusTooLarge;
        return 0;
    }
    return AddBuffer(std::move(buffer), size, path);
}

int TextControl::AddBuffer(std::unique_ptr<char[]> buffer, int64_t size, const std::string& name)
{
    auto node = std::make_unique<TextFileNode>();
    node->name = name;
    node->firstLine = static_cast<int>(GetEntryCount()) + 1;
    char* data = buffer.get();
    node->buffer = std::move(buffer);
    AddEntry(nullptr);
    SplitLines(*node, data, size);
    AddEntry(nullptr);
    m_currText = data;
    m_currLine = node->firstLine;
    m_status = StatusOk;
    const int first = node->firstLine;
    std::lock_guard<std::mutex> lock(m_filesLock);
    m_files.push_back(std::move(node));
    return first;
}

void TextControl::SplitLines(TextFileNode& node, char* data, int64_t size)
{
    int count = 0;
    int longest = m_longest.load(std::memory_order_relaxed);
    char* start = data;
    auto addLine = [&](char* end) {
        *end = '\0';
        AddEntry(start);
        ++count;
        if (end - start > longest)
            longest = static_cast<int>(end - start);
    };
    for (int64_t i = 0; i < size; ++i) {
        char* p = data + i;
        if (*p == '\r') {
            addLine(p);
            if (i + 1 < size && p[1] == '\n')
                ++i;
            start = data + i + 1;
        } else if (*p == '\n') {
            addLine(p);
            start = p + 1;
        }
    }
    if (start < data + size)
        addLine(data + size);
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
    m_currText = Find(m_currLine);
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
