#include "import/DxfTextCheck.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// MTEXT carries its text in chunks of this size (group 3) before the last part (group 1).
constexpr std::size_t MtextChunk = 250;

std::string_view Trimmed(std::string_view s)
{
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool ParseCode(std::string_view line, int& code)
{
    const std::string_view t = Trimmed(line);
    // Nearly every code is a few plain digits.
    if (!t.empty() && t.size() <= 9) {
        int value = 0;
        std::size_t i = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            value = value * 10 + (t[i++] - '0');
        if (i == t.size()) {
            code = value;
            return true;
        }
    }
    const std::string s(t);
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0')
        return false;
    code = static_cast<int>(v);
    return true;
}

// Group codes whose value is free text.
bool IsTextCode(int code)
{
    return (code >= 1 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309) ||
           (code >= 410 && code <= 419) || (code >= 430 && code <= 439) || (code >= 470 && code <= 479) ||
           code == 999 || (code >= 1000 && code <= 1009);
}

// The longest prefix of at most n bytes that does not end inside a UTF-8 character.
std::size_t Utf8Cut(std::string_view s, std::size_t n)
{
    if (s.size() <= n)
        return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

bool DxfTextCheck::LooksBinary(const std::string& text)
{
    return text.compare(0, 18, "AutoCAD Binary DXF") == 0;
}

bool DxfTextCheck::EndsWithEof(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n\x1a");
    if (end == std::string::npos || end < 2)
        return false;
    const std::size_t start = text.find_last_of("\r\n", end);
    const std::string last =
        text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    return last.find_first_not_of(" \t") != std::string::npos && last.substr(last.find_first_not_of(" \t")) == "EOF";
}

bool DxfTextCheck::LooksLikeDxf(const std::string& text)
{
    if (LooksBinary(text))
        return true;
    // The first two lines that are not blank, whatever the line ends.
    std::string_view rest(text);
    std::string_view lines[2];
    int found = 0;
    while (found < 2 && !rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = Trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty())
            lines[found++] = line;
    }
    if (found < 2)
        return false;
    // A comment group may come first.
    return (lines[0] == "0" && lines[1] == "SECTION") || lines[0] == "999";
}

bool DxfTextCheck::Lines::Take(std::string_view line, std::string& out)
{
    ++number;
    const bool isCode = number % 2 == 1;
    if (isCode) {
        codeLineStart = out.size();
        codeKnown = ParseCode(line, code);
    } else if (codeKnown && code == 0) {
        entity.assign(Trimmed(line));
    }
    if (line.size() <= MaxLine) {
        out.append(line);
        out += '\n';
        return true;
    }
    if (isCode || !codeKnown || !IsTextCode(code)) {
        error = "Line " + std::to_string(number) + " of the drawing has " + std::to_string(line.size()) +
                " characters; a DXF line may have at most " + std::to_string(MaxLine) + ".";
        return false;
    }
    if (entity == "MTEXT" && (code == 1 || code == 3)) {
        // Chunks of group 3 come first; the last part keeps the value's group.
        out.resize(codeLineStart);
        std::string_view value = line;
        while (value.size() > MaxLine) {
            std::size_t n = Utf8Cut(value, MtextChunk);
            if (n == 0) // not UTF-8: cut anywhere
                n = MtextChunk;
            out += "3\n";
            out.append(value.substr(0, n));
            out += '\n';
            value = value.substr(n);
        }
        out += std::to_string(code) + "\n";
        out.append(value);
        out += '\n';
        return true;
    }
    out.append(line.substr(0, Utf8Cut(line, MaxLine)));
    out += '\n';
    ++shortened;
    return true;
}

namespace {

// Read and handed on in blocks of this size.
constexpr std::size_t StreamBlock = 1 << 16;

} // namespace

DxfTextCheck::Stream::Stream(std::streambuf& source) : m_source(source)
{}

int DxfTextCheck::Stream::Peek()
{
    if (m_inAt == m_in.size()) {
        m_in.resize(StreamBlock);
        const std::streamsize got = m_source.sgetn(m_in.data(), static_cast<std::streamsize>(m_in.size()));
        m_in.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        m_inAt = 0;
        if (m_in.empty()) {
            m_sourceDone = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(m_in[m_inAt]);
}

bool DxfTextCheck::Stream::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        if (Peek() < 0)
            return !line.empty();
        const char* from = m_in.data() + m_inAt;
        const std::size_t left = m_in.size() - m_inAt;
        std::size_t n = 0;
        while (n < left && from[n] != '\n' && from[n] != '\r')
            ++n;
        line.append(from, n);
        m_inAt += n;
        m_consumed += n;
        if (n == left)
            continue;
        const char end = m_in[m_inAt++];
        ++m_consumed;
        if (end == '\r' && Peek() == '\n') {
            ++m_inAt;
            ++m_consumed;
        }
        return true;
    }
}

bool DxfTextCheck::Stream::HandOnAsRead()
{
    // Whole pairs of lines from the block read: unread text too short for a
    // pair moves to the front and the rest of the block is read after it.
    std::size_t left = m_in.size() - m_inAt;
    if (left < StreamBlock / 2 && !m_sourceDone) {
        m_in.erase(0, m_inAt);
        m_inAt = 0;
        m_in.resize(StreamBlock);
        const std::streamsize got =
            m_source.sgetn(m_in.data() + left, static_cast<std::streamsize>(StreamBlock - left));
        m_sourceDone = got <= 0;
        m_in.resize(left + (got > 0 ? static_cast<std::size_t>(got) : 0));
        left = m_in.size();
    }
    const char* const from = m_in.data() + m_inAt;
    if (left == 0 || std::memchr(from, '\r', left) != nullptr)
        return false;
    const char* const end = from + left;
    const char* at = from;
    const char* taken = from;
    for (;;) {
        const char* codeEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (codeEnd == nullptr)
            break;
        const char* valueEnd =
            static_cast<const char*>(std::memchr(codeEnd + 1, '\n', static_cast<std::size_t>(end - codeEnd - 1)));
        if (valueEnd == nullptr)
            break;
        const std::string_view code(at, static_cast<std::size_t>(codeEnd - at));
        const std::string_view value(codeEnd + 1, static_cast<std::size_t>(valueEnd - codeEnd - 1));
        if (code.size() > MaxLine || value.size() > MaxLine)
            break;
        // The same state as the lines taken one by one; nothing to rewrite.
        m_lines.number += 2;
        m_lines.codeKnown = ParseCode(code, m_lines.code);
        if (m_lines.codeKnown && m_lines.code == 0)
            m_lines.entity.assign(Trimmed(value));
        at = valueEnd + 1;
        taken = at;
        if (static_cast<std::size_t>(taken - from) >= StreamBlock)
            break;
    }
    if (taken == from)
        return false;
    const std::size_t n = static_cast<std::size_t>(taken - from);
    m_inAt += n;
    m_consumed += n;
    char* const begin = m_in.data() + (m_inAt - n);
    setg(begin, begin, begin + n);
    return true;
}

DxfTextCheck::Stream::int_type DxfTextCheck::Stream::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    m_blockStart = m_consumed;
    // Text with LF line ends and no long line is handed on as it was read.
    if (!m_done && m_lines.number % 2 == 0 && HandOnAsRead())
        return traits_type::to_int_type(*gptr());
    m_out.clear();
    // An MTEXT value may take back its code line: keep the lines of a pair together.
    while (!m_done && (m_out.size() < StreamBlock || m_lines.number % 2 == 1)) {
        if (!ReadLine(m_line)) {
            m_done = true;
            break;
        }
        if (!m_lines.Take(m_line, m_out)) {
            m_done = true;
            m_out.clear();
            break;
        }
    }
    if (m_out.empty())
        return traits_type::eof();
    setg(m_out.data(), m_out.data(), m_out.data() + m_out.size());
    return traits_type::to_int_type(*gptr());
}

std::size_t DxfTextCheck::Stream::Consumed() const
{
    // The source read for the block handed on, in the share of it taken.
    const std::size_t handed = static_cast<std::size_t>(egptr() - eback());
    if (handed == 0)
        return m_consumed;
    const std::size_t taken = static_cast<std::size_t>(gptr() - eback());
    return m_blockStart + (m_consumed - m_blockStart) * taken / handed;
}
