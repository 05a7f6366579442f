#pragma once

#include "parameters/ParaFile.h"
#include "users/LoginThrottle.h"
#include "users/PasswordHasher.h"
#include "users/RightGrant.h"
#include "users/RightsTree.h"
#include "users/UserRecord.h"

#include <functional>
#include <string>
#include <vector>

class Clock;
class LoginListener;
class UserPrompt;

// The users of the controller, the rights table and the user in force.
// Reads and writes "Users.txt" in its folder; passwords are kept as salted
// hashes. The rights check needs no GUI: questions and notices go through
// the bound UserPrompt (none bound: every question is answered No/Cancel).
class UserManagement {
public:
    static constexpr const char* FileName = "Users.txt";
    static constexpr const char* SuperuserKey = "Superuser";
    static constexpr const char* ClientAdminKey = "Client-Admin";
    static constexpr int DefaultUserIndex = 2;
    static constexpr int LoggedOutIndex = 3;
    static constexpr int FirstCustomNumber = 6;

    explicit UserManagement(Clock& clock, PasswordHasher hasher = PasswordHasher());
    ~UserManagement();
    UserManagement(const UserManagement&) = delete;
    UserManagement& operator=(const UserManagement&) = delete;

    void SetPrompt(UserPrompt* prompt);
    UserPrompt& Prompt() const { return *m_prompt; }
    void SetLoginListener(LoginListener* listener) { m_listener = listener; }

    // Reads the users and grants of `folder`; "Default User" becomes current.
    // A file with passwords in the old scrambled form is rewritten once.
    void Open(const std::string& folder);
    const std::string& FilePath() const { return m_path; }

    // Users
    const std::vector<UserRecord>& Users() const { return m_users; }
    const UserRecord& Current() const { return m_current; }
    int GetUserLevel() const { return m_current.level; }
    bool IsValidIndex(int index) const { return index >= 0 && index < static_cast<int>(m_users.size()); }
    int IndexOfUser(int number) const;
    int LevelOfUser(int number) const;
    std::string GetUserName(int number) const;
    void SetUserName(int number, const std::string& name);
    bool IsNameFree(const std::string& name) const;
    int NextUserNumber() const;
    bool IsMorePrivileged(int number) const;
    // "Superuser" and "Client-Admin": their passwords live in the secrets file.
    static bool HasSecretPassword(int number);
    // No comma (the field separator) and no control character.
    static bool IsValidName(const std::string& name);
    // Rewrites the user, grant and last-user keys; other lines stay. False
    // (and the operator told) when the file could not be written.
    bool SaveConfig();
    // A key of the file that is neither a user nor a grant; empty when missing.
    std::string GetFileValue(const std::string& key);
    // Sets such a key and writes the file; false when it could not be written.
    bool SetFileValue(const std::string& key, const std::string& value);

    // Rights
    const RightsTree& Tree() const { return m_tree; }
    const std::vector<RightGrant>& Grants() const { return m_grants; }
    bool HasRightFor(int id, int user) const;
    bool HasRight(int id) const { return HasRightFor(id, m_current.number); }
    // Whether the user holds the id itself or a row above it.
    bool Holds(int user, int id) const;
    // May the current user do what `id` guards? Refusals are explained unless silent.
    bool CheckRight(int id, bool silent) const;
    // May the current user change the rights of the user at the index?
    bool MayEditRightsOf(int index) const;
    // Replaces the grants of the user at the index and saves.
    bool StoreRights(int index, const std::vector<int>& ids);

    // Login
    // `stoppedMeanwhile`: did a stop come while the box was open? Its Esc
    // closes the box as well, and a stop must not change the user.
    bool Login(int number, const std::function<bool()>& stoppedMeanwhile = {});
    void Logout();
    void LoginAtStartup();
    // The status bar's text; `translate` gives the operator's language for
    // each fixed part (the user's own name stays as stored).
    std::string GetStatusText(const std::function<std::string(const char*)>& translate = {}) const;

    // Operations on the user at a list index
    bool DeleteUser(int index);
    bool RenameUser(int index);
    bool CopyUser(int index);
    bool ChangePassword(int index);

private:
    void ReadUserdb();
    const std::string& EmptyPasswordHash();
    void ReadSecuritydb();
    std::string TakeStoredPassword(const std::string& field);
    bool AskNewPassword(bool allowEmpty, std::string& hash, const std::string& reason = {});
    void MakeCurrent(int index);

    Clock& m_clock;
    PasswordHasher m_hasher;
    std::string m_emptyPasswordHash;
    const RightsTree& m_tree;
    UserPrompt* m_prompt;
    LoginListener* m_listener = nullptr;
    LoginThrottle m_throttle;
    std::string m_folder;
    std::string m_path;
    ParaFile m_file;
    bool m_needsRewrite = false;
    std::vector<UserRecord> m_users;
    std::vector<RightGrant> m_grants;
    UserRecord m_current;
};
