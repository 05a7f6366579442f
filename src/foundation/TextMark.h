#pragma once

// Marks an operator text kept in a table for the catalogue template. The
// table holds the English text; whoever shows it translates it then, since
// a table built before the language is loaded cannot hold the translation.
constexpr const char* TextMark(const char* english)
{
    return english;
}
