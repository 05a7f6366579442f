/*
 * Turns texts with line breaks into forms that suit a file with one entry per line: breaks unified
 * to LF, escaped, or blanked.
 */
#include "parameters/TextLines.h"

namespace TextLines {

std::string NormaliseLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skipping the LF of a CR LF pair keeps it one break, while LF CR counts as two.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsSingleLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

std::string EscapeLineBreaks(const std::string& text)
{
    if (IsSingleLine(text))
        return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Replaces in place, so the length stays the same and a CR LF pair gives two blanks.
std::string BlankLineBreaks(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace TextLines
