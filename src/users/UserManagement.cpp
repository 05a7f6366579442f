/*
 * Keeps the users, their grants and the current user in memory and stores them as scrambled,
 * numbered entries of one file. Open sets up the built-in users, lays the file's entries over them
 * and makes the default user current. Operations such as Login, StoreRights and CopyUser then
 * check what is allowed, change the lists and end in SaveConfig, which writes the whole file anew.
 * Grants refer to users by number, while editing methods take a list index. The current user is a
 * copy of a list entry, so a change to the list does not reach it by itself.
 */
#include "users/UserManagement.h"

#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "foundation/encryptions.h"
#include "users/LoginListener.h"
#include "users/RightId.h"
#include "users/UserPrompt.h"
#include "users/UserSecrets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int UserLogMessage = LogUserActions | LogMessageLevel;
constexpr int UserLogVerbose = LogUserActions | LogVerbose;
const char* const UserManagementCaption = TextMark("User management");
const char* const OperationsCaption = TextMark("User management");

// Written to a new sibling, owner-only from its creation, and renamed over
// the name: the old file stays whole until the new one is complete, and
// nothing that lies at the name is ever opened.
bool WriteOwnerOnly(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the name in one step. mkostemp puts the random letters into this string.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is tried again; a return of 0 counts as failure, so the loop cannot
        // spin without progress.
        ok = n > 0 || (n < 0 && errno == EINTR);
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // The data must reach the disk before the rename, or a power loss could leave the name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after an earlier
    // failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Answers every question with No or Cancel and only logs notices.
class SilentPrompt final : public UserPrompt {
public:
    void Message(const std::string& text, const std::string& caption) override
    {
        LogMessage(UserLogMessage, "%s: %s", caption.c_str(), text.c_str());
    }
    bool YesNo(const std::string&, const std::string&) override { return false; }
    bool Login(const std::vector<LoginEntry>&, int, int&, std::string&) override { return false; }
    bool NewPassword(bool, const std::string&, std::string&) override { return false; }
    bool NewName(const std::string&, std::string&) override { return false; }
};

// One shared instance stands in whenever no prompt is set, so m_prompt can be used without a null
// test.
SilentPrompt& Silent()
{
    static SilentPrompt prompt;
    return prompt;
}

std::string IndexedKey(const char* stem, int index)
{
    // Two digits are the minimum, not the limit: index 7 gives "User_07" and index 100 gives
    // "User_100". IsIndexedKey accepts both.
    char key[32];
    std::snprintf(key, sizeof key, "%s_%02d", stem, index);
    return key;
}

bool IsIndexedKey(std::string_view key, std::string_view stem)
{
    // The length test asks for an underscore and at least two digits, so "User_07" matches while
    // "User_7" and other keys starting with the stem do not.
    if (key.size() < stem.size() + 3 || key.substr(0, stem.size()) != stem || key[stem.size()] != '_')
        return false;
    const std::string_view digits = key.substr(stem.size() + 1);
    return std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The shared text-to-number rule: a field that is not a number reads as 0.
int ToInt(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsScrambleError(const std::string& text)
{
    return text == "LEN-Error" || text == "CRC-Error";
}

// Splits at the first `count - 1` commas; the last field takes the rest.
std::vector<std::string> SplitFields(const std::string& line, size_t count)
{
    // The result holds at least one field, even for an empty line, so callers may read the first
    // without a test. With a count of 2, "a,b,c" gives "a" and "b,c".
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos)
            break;
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

UserRecord BuiltIn(int number, int level, const char* name, std::string password)
{
    UserRecord user;
    user.number = number;
    user.level = level;
    user.name = name;
    user.password = std::move(password);
    return user;
}

} // namespace

UserManagement::UserManagement(Clock& clock, PasswordHasher hasher)
    : m_clock(clock), m_hasher(hasher), m_tree(RightsTree::Standard()), m_prompt(&Silent()), m_throttle(clock)
{
    LogMessage(UserLogMessage, "UserManagement InitSecurity() start");
    // No file is open yet, so this sets up only the built-in users and the default grants. It has
    // to come before MakeCurrent, which copies an entry of the list.
    ReadUserdb();
    ReadSecuritydb();
    MakeCurrent(DefaultUserIndex);
}

UserManagement::~UserManagement() = default;

void UserManagement::SetPrompt(UserPrompt* prompt)
{
    m_prompt = prompt != nullptr ? prompt : &Silent();
}

void UserManagement::Open(const std::string& folder)
{
    m_folder = folder;
    m_path = (std::filesystem::path(folder) / FileName).string();
    // Closing first means that a missing or unreadable file leaves m_file closed, and the two
    // readers then stop at the built-in data.
    m_file.Close();
    std::error_code ec;
    if (std::filesystem::exists(m_path, ec) && !m_file.Open(m_path))
        LogMessage(LogUserActions | LogError, "UserManagement: %s cannot be read", m_path.c_str());
    // Reset before reading, because TakeStoredPassword sets it again for each password in the old
    // form.
    m_needsRewrite = false;
    ReadUserdb();
    LogMessage(UserLogMessage, "UserManagement ReadUserdb() completed");
    ReadSecuritydb();
    LogMessage(UserLogMessage, "UserManagement ReadSecuritydb() completed");
    MakeCurrent(DefaultUserIndex);
    // Old scrambled passwords were hashed while reading; none is written again.
    if (m_needsRewrite)
        SaveConfig();
}

std::string UserManagement::TakeStoredPassword(const std::string& field)
{
    if (PasswordHasher::IsHash(field) || field == PasswordHasher::Locked)
        return field;
    // The old form: the scrambled password itself.
    const std::string plain = encryptions::Unscramble(field);
    // Set before the error test, so that a damaged entry is replaced in the file by the lock mark
    // as well.
    m_needsRewrite = true;
    // A password that cannot be read locks the account instead of leaving it with an empty or
    // guessed password.
    if (IsScrambleError(plain))
        return PasswordHasher::Locked;
    return m_hasher.Hash(plain == PasswordHasher::EmptyPasswordText() ? std::string() : plain);
}

const std::string& UserManagement::EmptyPasswordHash()
{
    // Hashing is slow on purpose, and the users are read twice while the
    // program starts: one hash serves the built-in users' empty password.
    if (m_emptyPasswordHash.empty())
        m_emptyPasswordHash = m_hasher.Hash("");
    return m_emptyPasswordHash;
}

void UserManagement::ReadUserdb()
{
    // The built-in users fill indexes 0 to 4 in the order of their numbers 1 to 5. The lookup by
    // number - 1 below and the fixed indexes in Login depend on this order.
    m_users.clear();
    m_users.push_back(BuiltIn(1, 1, TextMark("Superuser"), UserSecrets(m_folder).Read(SuperuserKey)));
    m_users.push_back(BuiltIn(2, 2, TextMark("Administrator"), EmptyPasswordHash()));
    m_users.push_back(BuiltIn(3, 3, TextMark("Default User"), EmptyPasswordHash()));
    m_users.push_back(BuiltIn(4, 4, TextMark("User logged out"), EmptyPasswordHash()));
    m_users.push_back(BuiltIn(5, 2, TextMark("Client-Admin"), UserSecrets(m_folder).Read(ClientAdminKey)));
    if (!m_file.IsOpened())
        return;
    std::string value;
    // The loop ends at the first missing index, so the entries must be numbered without gaps, as
    // SaveConfig does. A damaged entry is skipped and does not end it.
    for (int k = 0; m_file.GetValue(IndexedKey("User", k), value); ++k) {
        const std::string line = encryptions::Unscramble(value);
        if (IsScrambleError(line))
            continue;
        const std::vector<std::string> fields = SplitFields(line, 5);
        // The five fields are number, level, name, password and failure count, as SaveConfig
        // writes them.
        if (fields.size() != 5)
            continue;
        UserRecord user;
        user.number = ToInt(fields[0]);
        user.level = ToInt(fields[1]);
        user.name = fields[2];
        user.password = TakeStoredPassword(fields[3]);
        user.failCount = ToInt(fields[4]);
        // Custom users are appended as read. For a built-in user the level in the file is ignored,
        // and an entry with number 1 or lower is dropped altogether.
        if (user.number >= FirstCustomNumber) {
            m_users.push_back(user);
        } else if (user.number >= 2) {
            UserRecord& builtIn = m_users[static_cast<size_t>(user.number - 1)];
            // Only numbers 4 and 5 take their name from the file; 2 and 3 keep the program's text.
            if (user.number >= 4)
                builtIn.name = user.name;
            // For number 5 the file holds just the lock mark, which must not replace the hash read
            // from the secrets.
            if (!HasSecretPassword(user.number))
                builtIn.password = user.password;
            builtIn.failCount = user.failCount;
        }
    }
    // Failures counted before a restart still make the user wait.
    for (const UserRecord& user : m_users)
        if (LoginThrottle::WaitMicros(user.failCount) > 0)
            m_throttle.NoteFailure(user.number);
}

void UserManagement::ReadSecuritydb()
{
    m_grants = RightsTree::DefaultGrants();
    if (!m_file.IsOpened())
        return;
    std::string value;
    for (int k = 0; m_file.GetValue(IndexedKey("Secure", k), value); ++k) {
        const std::string line = encryptions::Unscramble(value);
        if (IsScrambleError(line))
            continue;
        const std::vector<std::string> fields = SplitFields(line, 3);
        const int user = ToInt(fields[0]);
        // The built-in users always have their defaults.
        if (user < FirstCustomNumber)
            continue;
        // An entry without a second field gets right 0, the root, which Holds does not consult on
        // its way up the tree.
        m_grants.push_back({user, fields.size() > 1 ? ToInt(fields[1]) : 0});
    }
}

std::string UserManagement::GetFileValue(const std::string& key)
{
    std::string value;
    // A closed file, a missing key and an empty value all give the same empty string.
    if (!m_file.IsOpened() || !m_file.GetValue(key, value))
        return {};
    return value;
}

bool UserManagement::SetFileValue(const std::string& key, const std::string& value)
{
    // The first save creates the file; a value set before would be read over.
    if (!m_file.IsOpened() && !SaveConfig())
        return false;
    // The value stays in memory even if the save fails; the result tells only whether it was
    // written.
    m_file.SetValue(key, value);
    return SaveConfig();
}

bool UserManagement::SaveConfig()
{
    LogMessage(UserLogVerbose, "UserManagement::SaveConfig() start");
    // Before Open there is no path, and the save fails without a message.
    if (m_path.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    // Errors of the folder calls are not tested here; an unusable folder shows when the file is
    // opened or written below.
    std::filesystem::create_directories(folder, ec);
    // Password hashes are worth guessing at: only the owner may look.
    std::filesystem::permissions(folder, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                 std::filesystem::perm_options::remove, ec);
    // A link in the file's place would send the password hashes, and the
    // owner-only mode, to whatever file it names.
    struct stat st {};
    // lstat looks at the link itself, not at its target. A path that does not exist yet passes,
    // since the first save creates it.
    bool ok = !(::lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    if (!ok)
        LogMessage(LogUserActions | LogError, "User file %s is a symbolic link: not written", m_path.c_str());
    if (ok && !m_file.IsOpened()) {
        // An empty file is created first so that m_file has something to open. O_NOFOLLOW makes
        // the call fail if a link has appeared since the test above.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        ok = fd >= 0 && ::close(fd) == 0 && m_file.Open(m_path);
    }
    if (ok) {
        // All old entries go before the new ones are set; otherwise a shorter list would leave the
        // last entries behind and a deleted user would come back. Walking backwards keeps the
        // remaining indexes valid while lines are removed, and lines with other keys stay.
        for (size_t i = m_file.GetLineCount(); i-- > 0;) {
            const std::string_view key = ParaFile::KeyOf(m_file.GetLine(i));
            if (IsIndexedKey(key, "User") || IsIndexedKey(key, "Secure") || key == "LastUser")
                m_file.RemoveLine(i);
        }
        int k = 0;
        for (const UserRecord& user : m_users) {
            // Those passwords are kept in the secrets file only.
            const std::string& password =
                HasSecretPassword(user.number) ? std::string(PasswordHasher::Locked) : user.password;
            // Commas are the only separators, which is why IsValidName refuses them in names; a
            // hash holds none.
            const std::string line = FormatString("%d,%d,%s,%s,%d", user.number, user.level, user.name.c_str(),
                                                  password.c_str(), user.failCount);
            m_file.SetValue(IndexedKey("User", k++), encryptions::Scramble(line));
        }
        k = 0;
        // Grants of built-in users are not written, since ReadSecuritydb takes their defaults at
        // each load.
        for (const RightGrant& grant : m_grants)
            if (grant.user >= FirstCustomNumber)
                m_file.SetValue(IndexedKey("Secure", k++),
                                encryptions::Scramble(FormatString("%d,%d", grant.user, grant.right)));
        // LoginAtStartup reads this number to decide who is logged in at the next start.
        m_file.SetValue("LastUser", std::to_string(m_current.number));
        ok = WriteOwnerOnly(m_path, m_file.Serialize());
        if (ok)
            m_file.MarkWritten();
    }
    if (!ok) {
        m_prompt->FilledMessage(
            TextMark("The user file %s could not be saved. The changes hold until the program ends."), {m_path},
            UserManagementCaption);
        return false;
    }
    LogMessage(UserLogVerbose, "UserManagement::SaveConfig() completed");
    return true;
}

int UserManagement::IndexOfUser(int number) const
{
    for (size_t i = 0; i < m_users.size(); ++i)
        if (m_users[i].number == number)
            return static_cast<int>(i);
    return -1;
}

int UserManagement::LevelOfUser(int number) const
{
    const int index = IndexOfUser(number);
    // An unknown number gets level 4, the same as the logged-out user, so it never counts as more
    // privileged than a user of levels 1 to 4.
    return index < 0 ? 4 : m_users[static_cast<size_t>(index)].level;
}

std::string UserManagement::GetUserName(int number) const
{
    const int index = IndexOfUser(number);
    return index < 0 ? std::string() : m_users[static_cast<size_t>(index)].name;
}

void UserManagement::SetUserName(int number, const std::string& name)
{
    // This changes the list alone: checking the name and saving are left to the caller, and an
    // unknown number does nothing.
    const int index = IndexOfUser(number);
    if (index >= 0)
        m_users[static_cast<size_t>(index)].name = name;
}

bool UserManagement::IsNameFree(const std::string& name) const
{
    return std::none_of(m_users.begin(), m_users.end(), [&name](const UserRecord& u) { return u.name == name; });
}

int UserManagement::NextUserNumber() const
{
    // One above the highest number in use, so gaps stay unused. The number of a deleted last user
    // can be given out again, which is why DeleteUser removes the grants too.
    int next = FirstCustomNumber;
    for (const UserRecord& user : m_users)
        next = std::max(next, user.number + 1);
    return next;
}

bool UserManagement::IsMorePrivileged(int number) const
{
    // A lower level means more power. Equal levels are not "more", so a level 2 user may act on
    // another level 2 user but not on level 1.
    return LevelOfUser(number) < m_current.level;
}

bool UserManagement::HasSecretPassword(int number)
{
    return number == 1 || number == 5;
}

bool UserManagement::IsValidName(const std::string& name)
{
    // A comma would shift the fields of the stored line, and a control character could break it.
    // Bytes from 0x80 up pass, so UTF-8 names are allowed.
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return ch == ',' || byte < 0x20 || byte == 0x7F;
    });
}

bool UserManagement::HasRightFor(int id, int user) const
{
    // Only the exact id counts here. Inheritance is added by Holds for checks and by
    // RightsView::Build for display.
    return std::any_of(m_grants.begin(), m_grants.end(),
                       [id, user](const RightGrant& g) { return g.user == user && g.right == id; });
}

bool UserManagement::Holds(int user, int id) const
{
    // Climbs the parent rows until one is granted: 10010101 is held through 10010100, 10010000 or
    // 10000000. Using rows instead of the digits lets 65312192 be held through 13000000.
    int row = m_tree.IndexOf(id);
    if (row < 0) {
        // No row: the positions above it.
        return HasRightFor(id, user) || HasRightFor(id / 100 * 100, user) || HasRightFor(id / 10000 * 10000, user) ||
               HasRightFor(id / 1000000 * 1000000, user);
    }
    // The climb stops before depth 0, so a grant on the root gives no rights.
    for (; row >= 0 && m_tree.Definitions()[static_cast<size_t>(row)].depth >= 1; row = m_tree.ParentIndex(row))
        if (HasRightFor(m_tree.Definitions()[static_cast<size_t>(row)].id, user))
            return true;
    return false;
}

bool UserManagement::CheckRight(int id, bool silent) const
{
    // Level 1 passes before any other test, even for ids that are refused to everyone else below.
    if (m_current.level == 1)
        return true;
    // This refuses ids below 999999, among them the root's 0, before the grants are consulted; the
    // first group, 1000000, passes.
    if (id < Rights::HighestUnsupported) {
        if (!silent)
            m_prompt->Message(TextMark("Function not supported."), "");
        return false;
    }
    if (Holds(m_current.number, id))
        return true;
    if (!silent)
        m_prompt->Message(
            TextMark("You have no rights for this operation. Please try to login as different user or administrator."),
            UserManagementCaption);
    return false;
}

bool UserManagement::MayEditRightsOf(int index) const
{
    if (!IsValidIndex(index) || !CheckRight(Rights::EditUser, true))
        return false;
    // The first five entries are the built-in users, whose rights only user number 1 may change.
    if (index < 5 && m_current.number != 1)
        return false;
    return !IsMorePrivileged(m_users[static_cast<size_t>(index)].number);
}

bool UserManagement::StoreRights(int index, const std::vector<int>& ids)
{
    if (!MayEditRightsOf(index))
        return false;
    const int number = m_users[static_cast<size_t>(index)].number;
    // The new ids replace the old grants instead of adding to them; otherwise a withdrawn right
    // would survive.
    std::erase_if(m_grants, [number](const RightGrant& g) { return g.user == number; });
    for (int id : ids)
        m_grants.push_back({number, id});
    // False can also mean that only the file could not be written; the new grants then still hold
    // in memory.
    return SaveConfig();
}

void UserManagement::MakeCurrent(int index)
{
    // A copy, because the list can be reallocated or shortened while the user stays current.
    m_current = m_users[static_cast<size_t>(index)];
}

bool UserManagement::AskNewPassword(bool allowEmpty, std::string& hash, const std::string& reason)
{
    std::string password;
    // An empty answer is refused here too, so the rule does not depend on the prompt. The caller's
    // hash stays untouched on refusal.
    if (!m_prompt->NewPassword(allowEmpty, reason, password) || (!allowEmpty && password.empty()))
        return false;
    hash = m_hasher.Hash(password);
    return true;
}

bool UserManagement::Login(int number, const std::function<bool()>& stoppedMeanwhile)
{
    std::vector<UserPrompt::LoginEntry> entries;
    int selected = -1;
    int preselected = -1;
    for (int i = 0; i < static_cast<int>(m_users.size()); ++i) {
        // Number 1, the logged-out user and number 5 are not offered, so entry positions differ
        // from list indexes; each entry therefore carries its index i.
        if (i == 0 || i == LoggedOutIndex || i == 4)
            continue;
        const UserRecord& user = m_users[static_cast<size_t>(i)];
        entries.push_back({user.name, i, user.number < FirstCustomNumber});
        if (i == DefaultUserIndex)
            selected = static_cast<int>(entries.size()) - 1;
        if (m_users[static_cast<size_t>(i)].number == number && preselected < 0)
            preselected = static_cast<int>(entries.size()) - 1;
    }
    // An unknown or hidden number leaves the default user preselected.
    if (preselected >= 0)
        selected = preselected;

    int chosen = -1;
    std::string password;
    const bool ok = m_prompt->Login(entries, selected, chosen, password);
    // The choice must be one of the offered entries. This keeps hidden users out and makes the
    // index valid before it is used below.
    const bool offered = std::any_of(entries.begin(), entries.end(),
                                     [chosen](const UserPrompt::LoginEntry& e) { return e.data == chosen; });
    // This test comes before the logout, so a box closed by a stop leaves the current user in
    // place, while a plain cancel logs out.
    if (!ok && stoppedMeanwhile && stoppedMeanwhile()) {
        LogMessage(UserLogMessage, "Login box closed by a stop: %s stays", m_current.name.c_str());
        return false;
    }
    if (!ok || !offered) {
        Logout();
        return false;
    }
    UserRecord& user = m_users[static_cast<size_t>(chosen)];
    // The wait is tested before the password, so a try that comes too early costs no hashing and
    // does not raise the failure count.
    const int64_t wait = m_throttle.RemainingMicros(user.number, user.failCount);
    if (wait > 0) {
        // Rounded up, so the message never says 0 seconds: 1,500,000 microseconds left are shown
        // as 2.
        m_prompt->FilledMessage(TextMark("Too many failed logins. Please wait %s seconds before the next try."),
                                {std::to_string((wait + 999999) / 1000000)}, "");
        Logout();
        return false;
    }
    m_prompt->SetBusy(true);
    const bool match = m_hasher.Verify(password, user.password);
    m_prompt->SetBusy(false);
    if (!match) {
        // Counted before Logout, whose save writes the new count to the file; ReadUserdb then
        // restarts the wait after a restart. The third failure in a row brings the first wait, 1
        // second.
        ++user.failCount;
        m_throttle.NoteFailure(user.number);
        LogMessage(UserLogMessage, "Login of %s failed", user.name.c_str());
        m_prompt->Message(TextMark("Username or Password wrong. User was logged out."), "");
        Logout();
        return false;
    }
    user.failCount = 0;
    m_throttle.Clear(user.number);
    // An administrator may not keep working without a password.
    if (password.empty() && user.level <= 2) {
        std::string hash;
        if (!AskNewPassword(false, hash,
                            TextMark("This administrator has no password yet. Choose one and type it in both fields; "
                                     "it is asked at every login from now on. Cancel logs out."))) {
            Logout();
            return false;
        }
        // Set before the copy into m_current, so that both the list and the current user hold the
        // new hash.
        user.password = hash;
    }
    m_current = user;
    LogMessage(UserLogMessage, "Login %s", user.name.c_str());
    SaveConfig();
    return true;
}

void UserManagement::Logout()
{
    LogMessage(UserLogMessage, "Logout");
    // Logging out means becoming the logged-out user with its few grants; there is no state
    // without a user. The save then stores that user as the last one.
    MakeCurrent(LoggedOutIndex);
    SaveConfig();
}

void UserManagement::LoginAtStartup()
{
    std::string value;
    int index = -1;
    // Without a file, without the entry or with a deleted user the index stays -1 and the default
    // user starts.
    if (m_file.IsOpened() && m_file.GetValue("LastUser", value))
        index = IndexOfUser(ToInt(value));
    if (index < 0) {
        MakeCurrent(DefaultUserIndex);
    } else {
        const UserRecord& user = m_users[static_cast<size_t>(index)];
        // Levels 1 and 2 go through the login box at each start. Level 3 enters directly if its
        // password is empty, and a stored level 4 user is replaced by the default user. For other
        // levels the current user stays as it was.
        switch (user.level) {
        case 1:
        case 2:
            Login(user.number);
            break;
        case 3:
            if (m_hasher.Verify("", user.password))
                MakeCurrent(index);
            else
                Login(user.number);
            break;
        case 4:
            MakeCurrent(DefaultUserIndex);
            break;
        default:
            break;
        }
    }
    // The listener is told on each path, also after a refused login, because the current user may
    // have changed then too.
    if (m_listener != nullptr)
        m_listener->OnUserLoggedIn();
}

std::string UserManagement::GetStatusText(const std::function<std::string(const char*)>& translate) const
{
    // Without a translate function the English text is used as it is.
    const auto text = [&translate](const char* english) {
        return translate ? translate(english) : std::string(english);
    };
    if (m_current.number == 4)
        return text(TextMark("User logged out"));
    // The built-in users' names are the program's own texts.
    const bool builtIn = m_current.number <= 5;
    // Names of custom users are shown as typed. Untranslated, the second built-in user gives
    // "User: Administrator (Admin)".
    std::string status = text(TextMark("User: ")) + (builtIn ? text(m_current.name.c_str()) : m_current.name);
    if (m_current.level == 1)
        status += text(TextMark(" (Superuser)"));
    else if (m_current.level == 2)
        status += text(TextMark(" (Admin)"));
    return status;
}

bool UserManagement::DeleteUser(int index)
{
    if (!IsValidIndex(index))
        return false;
    // The number is kept apart because the entry is gone when the grants are erased.
    const int number = m_users[static_cast<size_t>(index)].number;
    if (number <= 4) {
        m_prompt->Message(TextMark("The default users can\xC2\xB4t be deleted."), OperationsCaption);
        return false;
    }
    if (!CheckRight(Rights::DeleteUser, false))
        return false;
    if (number == m_current.number) {
        m_prompt->Message(TextMark("The actual user can\xC2\xB4t be deleted."), OperationsCaption);
        return false;
    }
    if (IsMorePrivileged(number))
        return false;
    m_users.erase(m_users.begin() + index);
    // Left behind, these grants would pass to a later user who gets the same number.
    std::erase_if(m_grants, [number](const RightGrant& g) { return g.user == number; });
    LogMessage(UserLogMessage, "User deleted");
    SaveConfig();
    // True means that the user is gone from the list; a failed write has been reported by
    // SaveConfig.
    return true;
}

bool UserManagement::RenameUser(int index)
{
    if (!IsValidIndex(index))
        return false;
    const int number = m_users[static_cast<size_t>(index)].number;
    if (!CheckRight(Rights::EditUser, false) || IsMorePrivileged(number))
        return false;
    std::string name;
    if (!m_prompt->NewName(m_users[static_cast<size_t>(index)].name, name))
        return false;
    if (!IsValidName(name)) {
        m_prompt->Message(TextMark("A user name must not contain commas or control characters."),
                          UserManagementCaption);
        return false;
    }
    // The user's own present name counts as taken, so confirming it unchanged is refused as well.
    if (!IsNameFree(name)) {
        m_prompt->Message(TextMark("Username exists already"), UserManagementCaption);
        return false;
    }
    m_users[static_cast<size_t>(index)].name = name;
    SaveConfig();
    return true;
}

bool UserManagement::CopyUser(int index)
{
    if (!IsValidIndex(index))
        return false;
    // Copied by value, because the push_back below can move the list and leave a reference
    // dangling.
    const UserRecord source = m_users[static_cast<size_t>(index)];
    if (!CheckRight(Rights::CopyUser, false) || IsMorePrivileged(source.number))
        return false;
    UserRecord copy;
    copy.name = source.name + " (Copy)";
    // Level 4 is the logged-out state, so a copy of that user becomes an ordinary level 3 user.
    copy.level = source.level == 4 ? 3 : source.level;
    // A privileged copy must not start without a password.
    if (copy.level <= 2) {
        if (!AskNewPassword(false, copy.password))
            return false;
    } else {
        copy.password = m_hasher.Hash("");
    }
    // Taken before the push, so the copy gets a number above all the others and its grants cannot
    // mix with theirs.
    copy.number = NextUserNumber();
    m_users.push_back(copy);
    // The list grows while it is read. The fixed count keeps the loop to the old grants, and
    // indexes stay usable when the vector moves.
    const size_t count = m_grants.size();
    for (size_t i = 0; i < count; ++i)
        if (m_grants[i].user == source.number)
            m_grants.push_back({copy.number, m_grants[i].right});
    SaveConfig();
    return true;
}

bool UserManagement::ChangePassword(int index)
{
    if (!IsValidIndex(index))
        return false;
    UserRecord& user = m_users[static_cast<size_t>(index)];
    // A level 1 password cannot be changed here, not even by that user.
    if (IsMorePrivileged(user.number) || !CheckRight(Rights::ChangePassword, false) || user.level == 1)
        return false;
    std::string hash;
    // Only levels above 2 may choose an empty password, the same limit that Login enforces.
    if (!AskNewPassword(user.level > 2, hash))
        return false;
    // Number 1 has been refused above as level 1, so only number 5 gets here and the key is fixed.
    // The secrets are written first; if that fails, the old password stays in force.
    if (HasSecretPassword(user.number) && !UserSecrets(m_folder).WriteHash(ClientAdminKey, hash)) {
        m_prompt->Message(TextMark("The password could not be stored."), UserManagementCaption);
        return false;
    }
    user.password = hash;
    // The current user is a separate copy and needs the new hash as well.
    if (user.number == m_current.number)
        m_current.password = hash;
    SaveConfig();
    return true;
}
