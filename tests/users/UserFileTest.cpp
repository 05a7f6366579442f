/*
 * Checks what the user manager reads from and writes to the user file and the secrets file, and
 * how it guards them on disk. The tests write a file, have Start read it, run an operation that
 * saves, and then inspect the stored lines, file modes or prompt messages. Calling Start again
 * plays the next program start and shows what survived. The built-in users fill positions 0 to 4
 * and custom users follow from 5, while user numbers begin at 1, so position 5 usually means
 * number 6.
 */
#include "support/Unprivileged.h"
#include "users/UserSecrets.h"
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using UserFileTest = UserFixture;

std::vector<std::string> Names(const UserManagement& users)
{
    std::vector<std::string> names;
    for (const auto& user : users.Users())
        names.push_back(user.name);
    return names;
}

// Splits at each comma, with no quoting. "a,b," has three fields, the last one empty; an index
// past the end gives an empty string too, so a short line fails a comparison instead of reading
// out of range.
std::string Field(const std::string& line, size_t index)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields.size() > index ? fields[index] : std::string();
}

TEST_F(UserFileTest, AnEmptyFileGivesTheBuiltInUsersAndTheFirstSaveWritesThemAndTheLastUser)
{
    WriteFile("");
    UserManagement& users = Start();
    EXPECT_EQ(Names(users), (std::vector<std::string>{"Superuser", "Administrator", "Default User", "User logged out",
                                                      "Client-Admin"}));
    EXPECT_EQ(users.Current().number, 3);
    EXPECT_EQ(users.GetStatusText(), "User: Default User");
    // Start alone leaves the file empty here; the lines checked below come from this save.
    ASSERT_TRUE(users.SaveConfig());

    ParaFile file;
    ASSERT_TRUE(file.Open(FilePath()));
    std::vector<std::string> keys;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
        keys.emplace_back(ParaFile::KeyOf(file.GetLine(i)));
    EXPECT_EQ(keys, (std::vector<std::string>{"User_00", "User_01", "User_02", "User_03", "User_04", "LastUser"}));
    EXPECT_EQ(Stored("LastUser"), "3");
    const auto lines = StoredUserLines();
    ASSERT_EQ(lines.size(), 5u);
    // Only the start of the line can be compared, since the rest of a salted hash can't be
    // predicted.
    EXPECT_EQ(lines[1].rfind("2,2,Administrator,$y$", 0), 0u) << lines[1];
    EXPECT_EQ(Field(lines[0], 3), PasswordHasher::Locked) << "no built-in superuser password";
}

TEST_F(UserFileTest, ReadingStopsAtAGapAndSkipsADamagedEntry)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> customs;
    };
    const std::string six = encryptions::Scramble(UserLine(6, 3, "Six", "!"));
    const std::string seven = encryptions::Scramble(UserLine(7, 3, "Seven", "!"));
    // A missing key ends the reading: without User_01, User_02 is never looked at. A key that
    // exists but has an unusable value is skipped and the reading goes on, so Seven is still
    // found.
    const Case cases[] = {
        {"gap", "User_00=" + six + "\nUser_02=" + seven + "\n", {"Six"}},
        {"damaged", "User_00=" + six + "\nUser_01=AAAAAAAAAA\nUser_02=" + seven + "\n", {"Six", "Seven"}},
        {"too short", "User_00=QUJD\nUser_01=" + seven + "\n", {"Seven"}},
    };
    for (const Case& c : cases) {
        WriteFile(c.text);
        const auto names = Names(Start());
        // The first five names are the built-in users, which are there whatever the file holds.
        EXPECT_EQ(std::vector<std::string>(names.begin() + 5, names.end()), c.customs) << c.what;
    }
}

// Each built-in user is given a line with another name, level 3, a password hash and a fail count
// of 7, so that every field which is taken over shows. Number 1 ends up in User_00, number 5 in
// User_04.
TEST_F(UserFileTest, LinesOfBuiltInUsersChangeOnlyWhatEachMayTake)
{
    PasswordHasher hasher(1);
    const std::string hash = hasher.Hash("pw");
    std::string text;
    int k = 0;
    for (int number = 1; number <= 5; ++number)
        text += "User_0" + std::to_string(k++) + "=" +
                encryptions::Scramble(UserLine(number, 3, "Renamed" + std::to_string(number), hash, 7)) + "\n";
    WriteFile(text);
    const auto& users = Start().Users();
    struct Expect {
        const char* name;
        int level;
        bool passwordTaken;
        int fails;
    };
    // The level from the file is never taken: users 4 and 5 keep 4 and 2 although their lines say
    // 3. Only these two take the new name. Superuser and Client-Admin refuse the password, and
    // Superuser refuses the fail count as well.
    const Expect expected[] = {
        {"Superuser", 1, false, 0}, {"Administrator", 2, true, 7}, {"Default User", 3, true, 7},
        {"Renamed4", 4, true, 7},   {"Renamed5", 2, false, 7},
    };
    ASSERT_EQ(users.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(users[i].name, expected[i].name) << i;
        EXPECT_EQ(users[i].level, expected[i].level) << i;
        EXPECT_EQ(users[i].password == hash, expected[i].passwordTaken) << i;
        EXPECT_EQ(users[i].failCount, expected[i].fails) << i;
    }
}

TEST_F(UserFileTest, PasswordsAreStoredAsSaltedHashesOnly)
{
    PasswordHasher hasher(1);
    const std::string first = hasher.Hash("Sesame-1");
    const std::string second = hasher.Hash("Sesame-1");
    // The same password gives two different hashes because each has its own salt, and both still
    // verify.
    EXPECT_NE(first, second);
    EXPECT_TRUE(hasher.Verify("Sesame-1", first));
    EXPECT_TRUE(hasher.Verify("Sesame-1", second));
    EXPECT_FALSE(hasher.Verify("sesame-1", first));
    EXPECT_FALSE(hasher.Verify("", first));
    EXPECT_FALSE(hasher.Verify("", PasswordHasher::Locked));
    // A comma inside a hash would split the user line in the wrong place.
    EXPECT_EQ(first.find(','), std::string::npos);

    // Two users given the same password through the operations.
    WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 3, "A", hasher.Hash(""))) +
              "\nUser_01=" + encryptions::Scramble(UserLine(7, 3, "B", hasher.Hash(""))) + "\n");
    UserManagement& users = Start();
    // Administrator has no password yet, so the first login asks for a new one and takes it from
    // this queue.
    m_prompt.passwords.push_back("admin-pw");
    ASSERT_TRUE(LoginAs("Administrator", ""));
    // One answer for each of the two changes below. Positions 5 and 6 are users A and B.
    m_prompt.passwords = {"Sesame-1", "Sesame-1"};
    ASSERT_TRUE(users.ChangePassword(5));
    ASSERT_TRUE(users.ChangePassword(6));

    const auto lines = StoredUserLines();
    ASSERT_EQ(lines.size(), 7u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Sesame"), std::string::npos) << line;
        EXPECT_EQ(line.find("admin-pw"), std::string::npos) << line;
        // Scrambling can be undone, so the scrambled password must not show up either.
        EXPECT_EQ(line.find(encryptions::Scramble("Sesame-1")), std::string::npos) << line;
        const std::string password = Field(line, 3);
        EXPECT_TRUE(PasswordHasher::IsHash(password) || password == PasswordHasher::Locked) << line;
    }
    EXPECT_NE(Field(lines[5], 3), Field(lines[6], 3));
    EXPECT_EQ(ReadFile().find("Sesame"), std::string::npos);
}

TEST_F(UserFileTest, OldScrambledPasswordsAreHashedOnceAndStillLogIn)
{
    // The password fields hold scrambled text in place of hashes. Blank carries the text that
    // stands for an empty password, and must be able to log in with "" after the conversion.
    WriteFile(
        "User_00=" + encryptions::Scramble(UserLine(2, 2, "Administrator", encryptions::Scramble("boss!"))) +
        "\nUser_01=" + encryptions::Scramble(UserLine(6, 3, "Old", encryptions::Scramble("old-pw"), 1)) + "\nUser_02=" +
        encryptions::Scramble(UserLine(7, 3, "Blank", encryptions::Scramble(PasswordHasher::EmptyPasswordText()))) +
        "\nLastUser=7\n");
    Start();
    const std::string converted = ReadFile();
    for (const std::string& line : StoredUserLines())
        EXPECT_TRUE(PasswordHasher::IsHash(Field(line, 3)) || Field(line, 3) == PasswordHasher::Locked) << line;
    EXPECT_EQ(converted.find(encryptions::Scramble("old-pw")), std::string::npos);
    // The file named user 7, but the current user after the start is 3. The changed value shows
    // that the conversion saved the file at once.
    EXPECT_EQ(Stored("LastUser"), "3") << "rewritten right after reading";

    // The next start finds only hashes and writes nothing (salted hashes would differ).
    Start();
    EXPECT_EQ(ReadFile(), converted);

    EXPECT_TRUE(LoginAs("Old", "old-pw"));
    EXPECT_TRUE(LoginAs("Administrator", "boss!"));
    EXPECT_TRUE(LoginAs("Blank", ""));
    EXPECT_FALSE(LoginAs("Old", "wrong"));
    // Administrator came with a password, so no login led to a question for a new one.
    EXPECT_EQ(m_prompt.unexpected, 0);
}

TEST_F(UserFileTest, ASaveKeepsForeignLinesAndDropsStaleUserAndGrantKeys)
{
    const std::string stale = encryptions::Scramble(UserLine(9, 3, "Gone", "!"));
    // The grant in Secure_07 names user 8, who is not in the file, and User_05 lies behind a gap,
    // so neither is read.
    WriteFile("SpecialGUIMode=2\nUser_00=" + encryptions::Scramble(UserLine(6, 3, "Six", "!")) +
              "\nSecure_00=" + encryptions::Scramble("6,11030000") + "\nSecure_07=" + encryptions::Scramble("8,1") +
              "\nUser_05=" + stale + "\nLastUser=6\n");
    UserManagement& users = Start();
    ASSERT_TRUE(users.SaveConfig());
    EXPECT_EQ(Stored("SpecialGUIMode"), "2");
    EXPECT_EQ(Stored("Secure_07"), "");
    // Five built-in users and Six fill User_00 to User_05. The stale User_05 is therefore replaced
    // by a current user, and no further key may follow.
    EXPECT_EQ(Stored("User_06"), "");
    EXPECT_EQ(StoredUserLines().size(), 6u);
    EXPECT_EQ(encryptions::Unscramble(Stored("Secure_00")), "6,11030000");
    EXPECT_EQ(Stored("Secure_01"), "");
}

TEST_F(UserFileTest, AForeignKeySetIsWrittenAndKeptByLaterSaves)
{
    UserManagement& users = Start(); // no file yet
    EXPECT_EQ(users.GetFileValue("SpecialGUIMode"), "");
    // Setting a value saves the whole file at once, which is why LastUser is there before any call
    // to SaveConfig.
    ASSERT_TRUE(users.SetFileValue("SpecialGUIMode", "HorseShoe"));
    EXPECT_EQ(Stored("SpecialGUIMode"), "HorseShoe");
    EXPECT_EQ(Stored("LastUser"), "3");
    ASSERT_TRUE(users.SaveConfig());
    EXPECT_EQ(Start().GetFileValue("SpecialGUIMode"), "HorseShoe");
}

TEST_F(UserFileTest, TheFileAndANewFolderAreOwnerOnly)
{
    // The manager is built by hand because it has to open a folder that does not exist yet.
    m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
    m_users->SetPrompt(&m_prompt);
    const std::string folder = m_folder.Path() + "/params";
    m_users->Open(folder);
    ASSERT_TRUE(m_users->SaveConfig());
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/Users.txt").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file and folder that others could read are made owner-only by the next save.
    ::chmod((folder + "/Users.txt").c_str(), 0644);
    ::chmod(folder.c_str(), 0755);
    // Logging out saves the file, and that save has to tighten the modes loosened above.
    m_users->Logout();
    ASSERT_EQ(::stat((folder + "/Users.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A link in the user file's place is neither followed nor given the
// owner-only mode: the file it names keeps its text and mode, and the
// operator learns that the users were not saved.
TEST_F(UserFileTest, AUserFileThatIsALinkLeavesTheFileItNamesAlone)
{
    const std::string other = m_folder.Path() + "/other.txt";
    std::ofstream(other) << "SpecialGUIMode=1\n";
    ::chmod(other.c_str(), 0644);
    std::filesystem::create_symlink(other, FilePath());
    UserManagement& users = Start();
    users.Logout();
    // The logout takes effect in memory even though it could not be saved.
    EXPECT_EQ(users.Current().number, 4);
    std::ifstream in(other);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "SpecialGUIMode=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The link itself must survive too: a save that put a new file in its place would leave the
    // other file alone but fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(FilePath()));
    ASSERT_EQ(m_prompt.messages.size(), 1u);
    EXPECT_NE(m_prompt.messages[0].find("could not be saved"), std::string::npos) << m_prompt.messages[0];
}

TEST_F(UserFileTest, AFailedSaveIsToldAndTheOldFileStays)
{
    // The file is made writable for everyone and the folder is not, so it is the folder that makes
    // the save fail.
    WriteFile("SpecialGUIMode=1\n");
    ::chmod(FilePath().c_str(), 0666);
    const std::string before = ReadFile();
    ::chmod(m_folder.Path().c_str(), 0555);
    // Root is not held back by file modes, so the body runs with lowered rights. It reports by
    // number: 1 for a wrong or missing message, 2 when the user is not logged out, 0 when both are
    // right.
    const int result = Unprivileged::Run([this] {
        UserManagement users(m_clock, PasswordHasher(1));
        ScriptedPrompt prompt;
        users.SetPrompt(&prompt);
        users.Open(m_folder.Path());
        users.Logout();
        if (prompt.messages.size() != 1 || prompt.messages[0].find("could not be saved") == std::string::npos)
            return 1;
        return users.Current().number == 4 ? 0 : 2;
    });
    ::chmod(m_folder.Path().c_str(), 0700);
    // The folder got its write permission back before this point, so it can be cleaned up after a
    // skip as well.
    if (result == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(), before);
}

} // namespace

namespace {

// Superuser and Client-Admin start locked and can be opened only through the secrets file. The
// manager reads that file at start, so Start is called again after each change from outside. A
// password for them in the user file has no effect.
TEST_F(UserFileTest, TheAccountsWithoutABuiltInPasswordTakeTheirsFromTheSecretsFile)
{
    const auto& before = Start().Users();
    EXPECT_EQ(before[0].password, PasswordHasher::Locked);
    EXPECT_EQ(before[4].password, PasswordHasher::Locked);

    PasswordHasher hasher(1);
    const UserSecrets secrets(m_folder.Path());
    ASSERT_TRUE(secrets.Write(UserManagement::SuperuserKey, "root-pw", hasher));
    ASSERT_TRUE(secrets.Write(UserManagement::ClientAdminKey, "client-pw", hasher));
    struct stat st {};
    ASSERT_EQ(::stat((m_folder.Path() + "/" + UserSecrets::FileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto& users = Start().Users();
    EXPECT_TRUE(hasher.Verify("root-pw", users[0].password));
    EXPECT_TRUE(hasher.Verify("client-pw", users[4].password));
    EXPECT_FALSE(hasher.Verify("", users[4].password));
    // The secrets never reach the user file, and a line there does not override them.
    ASSERT_TRUE(m_users->SaveConfig());
    // The accounts have a password in memory now, but the user file still gets the locked mark for
    // them.
    EXPECT_EQ(Field(StoredUserLines()[0], 3), PasswordHasher::Locked);
    EXPECT_EQ(Field(StoredUserLines()[4], 3), PasswordHasher::Locked);
    WriteFile("User_00=" + encryptions::Scramble(UserLine(5, 2, "Client-Admin", hasher.Hash("file-pw"))) + "\n");
    EXPECT_TRUE(hasher.Verify("client-pw", Start().Users()[4].password));

    // A changed Client-Admin password goes to the secrets file.
    m_prompt.passwords.push_back("admin-pw");
    // The file just written has no line for Administrator, so this login asks for a first password
    // and uses up the queued one.
    ASSERT_TRUE(LoginAs("Administrator", ""));
    m_prompt.passwords.push_back("client-new");
    // Position 4 is Client-Admin, user number 5. The answer is queued only after the login, so the
    // login can't take it.
    ASSERT_TRUE(m_users->ChangePassword(4));
    EXPECT_TRUE(hasher.Verify("client-new", secrets.Read(UserManagement::ClientAdminKey)));
    // The next start must find the new password as well, not just the running manager.
    EXPECT_TRUE(hasher.Verify("client-new", Start().Users()[4].password));
}

} // namespace
