#pragma once

#include "foundation/TextMark.h"

#include <functional>
#include <string>

// Opens a manual with the desktop's program for PDF files, or its browser for
// an HTML manual (xdg-open), and tells the operator why when it cannot.
class ManualOpener {
public:
    // Looks a fixed English text up in the operator's language.
    using Translate = std::function<std::string(const char*)>;

    explicit ManualOpener(Translate translate = nullptr);

    // Empty when the viewer was started; otherwise the message for the
    // operator. With exitCode the call waits for xdg-open and stores its exit
    // status; without, a background thread reaps it. Either way the exit is
    // logged.
    std::string Open(const std::string& path, int* exitCode = nullptr) const;
    // The same, at a chapter of a web-page manual (its anchor, without '#';
    // empty for the start).
    std::string OpenAt(const std::string& path, const std::string& chapter, int* exitCode = nullptr) const;

    static const char* Title() { return TextMark("Error opening manual"); }

private:
    std::string Text(const char* english) const;

    Translate m_translate;
};
