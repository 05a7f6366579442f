#include "import/DxfTextCheck.h"

#include <cstdlib>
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
    const std::string s(Trimmed(line));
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

namespace {

// LF line ends only, the last line ended, no line too long.
bool ReadyAsItIs(const std::string& text)
{
    if (text.empty() || text.back() != '\n' || text.find('\r') != std::string::npos)
        return false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end - start > DxfTextCheck::MaxLine)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

DxfTextCheck::Prepared DxfTextCheck::Prepare(std::string text)
{
    Prepared out;
    if (ReadyAsItIs(text)) {
        out.text = std::move(text);
        return out;
    }
    out.text.reserve(text.size() + 1);
    std::string_view rest(text);
    std::size_t number = 0;
    int code = 0;
    bool codeKnown = false;
    std::string entity;
    std::size_t codeLineStart = 0;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest = rest.substr(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
        ++number;
        const bool isCode = number % 2 == 1;
        if (isCode) {
            codeLineStart = out.text.size();
            codeKnown = ParseCode(line, code);
        } else if (codeKnown && code == 0) {
            entity = std::string(Trimmed(line));
        }
        if (line.size() <= MaxLine) {
            out.text.append(line);
            out.text += '\n';
            continue;
        }
        if (isCode || !codeKnown || !IsTextCode(code)) {
            out.error = "Line " + std::to_string(number) + " of the drawing has " + std::to_string(line.size()) +
                        " characters; a DXF line may have at most " + std::to_string(MaxLine) + ".";
            out.text.clear();
            return out;
        }
        if (entity == "MTEXT" && (code == 1 || code == 3)) {
            // Chunks of group 3 come first; the last part keeps the value's group.
            out.text.resize(codeLineStart);
            std::string_view value = line;
            while (value.size() > MaxLine) {
                std::size_t n = Utf8Cut(value, MtextChunk);
                if (n == 0) // not UTF-8: cut anywhere
                    n = MtextChunk;
                out.text += "3\n";
                out.text.append(value.substr(0, n));
                out.text += '\n';
                value = value.substr(n);
            }
            out.text += std::to_string(code) + "\n";
            out.text.append(value);
            out.text += '\n';
            continue;
        }
        out.text.append(line.substr(0, Utf8Cut(line, MaxLine)));
        out.text += '\n';
        ++out.shortened;
    }
    return out;
}
