#pragma once

#include <string>

// Text pieces of the remote controls' 16-character display lines.
namespace RemoteDisplayText {

// Writes text into line from column, cut at the line's end.
void Put(std::string& line, size_t column, const std::string& text);
// printf of one number.
std::string Format(const char* format, double value);
// "G53".."G59", "G5X", "G92" for the work-offset index 0..8.
std::string WorkOffset(int index);

} // namespace RemoteDisplayText
