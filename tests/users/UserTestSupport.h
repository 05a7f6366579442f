#pragma once

#include "foundation/FakeClock.h"
#include "foundation/encryptions.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "users/PasswordHasher.h"
#include "users/ScriptedPrompt.h"
#include "users/UserManagement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A user manager over a private folder with a scripted prompt and a fake clock.
// Hashes use the cheapest work factor so the tests stay quick.
class UserFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("dz_users_")); }

    std::string FilePath() const { return m_folder.Path() + "/Users.txt"; }

    void WriteFile(const std::string& text) const { std::ofstream(FilePath()) << text; }
    std::string ReadFile() const
    {
        std::ifstream in(FilePath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The value of a key in the file on disk; empty when missing.
    std::string Stored(const std::string& key) const
    {
        ParaFile file;
        std::string value;
        if (!file.Open(FilePath()) || !file.GetValue(key, value))
            return {};
        return value;
    }
    std::vector<std::string> StoredUserLines() const
    {
        std::vector<std::string> lines;
        char key[16];
        for (int k = 0;; ++k) {
            std::snprintf(key, sizeof key, "User_%02d", k);
            const std::string value = Stored(key);
            if (value.empty())
                return lines;
            lines.push_back(encryptions::Unscramble(value));
        }
    }

    // A fresh manager reading the folder, like a program start.
    UserManagement& Start()
    {
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
        return *m_users;
    }

    // The right ids granted to the user number, in table order.
    std::vector<int> GrantsOf(int number) const
    {
        std::vector<int> ids;
        for (const auto& grant : m_users->Grants())
            if (grant.user == number)
                ids.push_back(grant.right);
        return ids;
    }

    // Logs in as the named user through the login form.
    bool LoginAs(const std::string& name, const std::string& password)
    {
        m_prompt.logins.push_back({name, password});
        return m_users->Login(-1);
    }

    static std::string UserLine(int number, int level, const std::string& name, const std::string& password,
                                int fails = 0)
    {
        return std::to_string(number) + "," + std::to_string(level) + "," + name + "," + password + "," +
               std::to_string(fails);
    }

    TempFolder m_folder;
    FakeClock m_clock;
    ScriptedPrompt m_prompt;
    std::unique_ptr<UserManagement> m_users;
};
