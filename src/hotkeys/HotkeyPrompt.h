#pragma once

#include <string>

// Questions and notices of the hot-key table; the GUI shows message boxes.
class HotkeyPrompt {
public:
    virtual ~HotkeyPrompt() = default;
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    virtual void Notify(const std::string& text) = 0;
};
