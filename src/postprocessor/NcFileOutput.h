#pragma once

#include <string>

// Puts a finished program text into its file without ever leaving a partial
// file behind: a new file is written next to the target and renamed over it;
// appended text is cut off again when it cannot be written whole.
class NcFileOutput {
public:
    // On failure returns false with the reason in error.
    static bool Write(const std::string& path, const std::string& text, bool append, std::string& error);
};
