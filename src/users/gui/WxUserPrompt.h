/*
 * Keeps a parent window and answers the UserPrompt interface with dialogs that are created for one
 * question and gone when it returns.
 */
#pragma once

#include "users/UserPrompt.h"

class wxWindow;

// The user manager's questions as the operator's dialogs, over `parent`.
class WxUserPrompt final : public UserPrompt {
public:
    explicit WxUserPrompt(wxWindow* parent = nullptr) : m_parent(parent) {}
    // Takes effect from the next dialog on; one already open keeps its parent.
    void SetParent(wxWindow* parent) { m_parent = parent; }

    void Message(const std::string& text, const std::string& caption) override;
    void FilledMessage(const std::string& text, const std::vector<std::string>& args,
                       const std::string& caption) override;
    bool YesNo(const std::string& text, const std::string& caption) override;
    bool Login(const std::vector<LoginEntry>& entries, int selected, int& data, std::string& password) override;
    bool NewPassword(bool allowEmpty, const std::string& reason, std::string& password) override;
    bool NewName(const std::string& oldName, std::string& newName) override;
    void SetBusy(bool busy) override;

private:
    // Borrowed, not deleted here, so it must be replaced through SetParent before that window is
    // destroyed. Null gives dialogs without an explicit parent.
    wxWindow* m_parent;
};
