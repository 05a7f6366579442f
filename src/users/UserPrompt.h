#pragma once

#include "foundation/TextMark.h"

#include <string>
#include <vector>

// Every question and notice of the user manager goes through this, so the
// manager runs without a GUI (tests answer it, the GUI shows dialogs).
class UserPrompt {
public:
    struct LoginEntry {
        std::string name;
        int data = 0;         // the user's list index
        bool builtIn = false; // the name is the program's own text, shown translated
    };

    virtual ~UserPrompt() = default;

    // A notice with an OK button.
    virtual void Message(const std::string& text, const std::string& caption) = 0;
    // A notice whose text has each %s replaced by the next of args, after
    // the catalogue lookup of the text.
    virtual void FilledMessage(const std::string& text, const std::vector<std::string>& args,
                               const std::string& caption)
    {
        Message(FillText(text, args), caption);
    }
    // A question with Yes and No; true for Yes.
    virtual bool YesNo(const std::string& text, const std::string& caption) = 0;
    // The login form with the entries, `selected` preselected; false on Cancel.
    virtual bool Login(const std::vector<LoginEntry>& entries, int selected, int& data, std::string& password) = 0;
    // A new password typed twice; an empty one only when allowEmpty. `reason`
    // (may be empty) tells the operator why it is asked. False on Cancel.
    virtual bool NewPassword(bool allowEmpty, const std::string& reason, std::string& password) = 0;
    // A new name for the user now named oldName; false on Cancel.
    virtual bool NewName(const std::string& oldName, std::string& newName) = 0;
    // Shown while a password is checked (slow on purpose).
    virtual void SetBusy(bool /*busy*/) {}
};
