/*
 * Stands in for the dialogs, so that user management can be tested without a window. A test fills
 * the queues before it calls the manager; each question takes the front answer, and what was shown
 * is recorded for later checks. When a queue is empty the question is refused and unexpected goes
 * up, so a test can prove that nothing was asked by checking that it is still 0.
 */
#pragma once

#include "users/UserPrompt.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers the user manager's questions from queues filled by the test and
// records what it was shown. An unexpected question is answered Cancel/No
// and counted, so a test sees it.
class ScriptedPrompt final : public UserPrompt {
public:
    struct LoginAnswer {
        std::string name; // the entry to choose; empty: Cancel
        std::string password;
    };
    struct LoginShown {
        std::vector<std::string> names;
        // Stays empty when the manager passes an index outside the entries, which means no
        // preselection.
        std::string selected;
    };

    std::deque<LoginAnswer> logins;
    std::deque<std::optional<std::string>> passwords; // nullopt: Cancel
    std::deque<std::optional<std::string>> names;
    std::deque<bool> answers;

    // Holds plain messages and yes/no questions together, in the order they were shown.
    std::vector<std::string> messages;
    std::vector<LoginShown> loginsShown;
    std::vector<bool> passwordAllowEmpty;
    int unexpected = 0;
    // Counts only the switches to busy, not those back.
    int busyCalls = 0;

    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    bool YesNo(const std::string& text, const std::string&) override
    {
        messages.push_back(text);
        if (answers.empty()) {
            ++unexpected;
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    bool Login(const std::vector<LoginEntry>& entries, int selected, int& data, std::string& password) override
    {
        LoginShown shown;
        for (const auto& entry : entries)
            shown.names.push_back(entry.name);
        if (selected >= 0 && selected < static_cast<int>(entries.size()))
            shown.selected = entries[static_cast<size_t>(selected)].name;
        loginsShown.push_back(shown);
        if (logins.empty()) {
            ++unexpected;
            return false;
        }
        const LoginAnswer answer = logins.front();
        logins.pop_front();
        // The answer is matched by name and hands back the entry's data, not its position. A name
        // that is not offered ends like Cancel: data and password stay untouched and unexpected is
        // not raised.
        for (const auto& entry : entries) {
            if (entry.name == answer.name) {
                data = entry.data;
                password = answer.password;
                return true;
            }
        }
        return false;
    }
    bool NewPassword(bool allowEmpty, const std::string&, std::string& password) override
    {
        passwordAllowEmpty.push_back(allowEmpty);
        return Take(passwords, password);
    }
    bool NewName(const std::string&, std::string& name) override { return Take(names, name); }
    void SetBusy(bool busy) override { busyCalls += busy ? 1 : 0; }

private:
    // An empty queue counts as unexpected, a queued nullopt is a planned Cancel and does not. In
    // both cases out keeps its value.
    bool Take(std::deque<std::optional<std::string>>& queue, std::string& out)
    {
        if (queue.empty()) {
            ++unexpected;
            return false;
        }
        const auto value = queue.front();
        queue.pop_front();
        if (!value)
            return false;
        out = *value;
        return true;
    }
};
