#pragma once

#include <string>

// Texts stored as one line of a parameter file.
namespace TextLines {

// Every CR LF and lone CR becomes LF, which the text setter escapes; a CR
// written as it stands would end the line on reading.
std::string NormaliseLineBreaks(const std::string& text);
// True when the text holds no CR and no LF (raw values must not).
bool IsSingleLine(const std::string& text);
// Every line break (CR LF, lone CR, LF) becomes the two characters \n, so the
// text stays on its one line of the file and cannot start keys of its own.
std::string EscapeLineBreaks(const std::string& text);
// Every CR and every LF becomes a blank: for texts stored raw, which must keep
// to one line and come back exactly as they went in.
std::string BlankLineBreaks(std::string text);

} // namespace TextLines
