#pragma once

#include "hotkeys/HotkeyPrompt.h"

class wxWindow;

// The hot-key table's questions and notices as message boxes over parent.
class WxHotkeyPrompt final : public HotkeyPrompt {
public:
    explicit WxHotkeyPrompt(wxWindow* parent) : m_parent(parent) {}
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void Notify(const std::string& text) override;

private:
    wxWindow* m_parent;
};
