#pragma once

#include <string>

// Writes a ready-made operator message to the log (unfiltered, no time
// stamp) and adds it to the main window's message list, from any thread.
// The text is never taken as a format.
void Print(const std::string& text);
// Formats first, then Print.
void PrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));
