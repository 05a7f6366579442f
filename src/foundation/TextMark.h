#pragma once

#include <string>
#include <vector>

// Marks an operator text kept in a table for the catalogue template. The
// table holds the English text; whoever shows it translates it then, since
// a table built before the language is loaded cannot hold the translation.
constexpr const char* TextMark(const char* english)
{
    return english;
}

// A text that looks like a sentence but is for the log, a file, a peer or
// another program, never for the window: it is not translated, and the text
// check of the build lets it pass.
constexpr const char* Verbatim(const char* text)
{
    return text;
}

// Replaces each %s of a (translated) catalogue text by the next argument, by
// hand: a translated text is never used as a printf format.
inline std::string FillText(const std::string& format, const std::vector<std::string>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
