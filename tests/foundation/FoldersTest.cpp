/*
 * Checks how the program's folders are derived from environment variables and from the
 * executable's path, and how paths are stored relative to the parameter folder. It also covers the
 * write test for a folder and the file lookup that ignores letter case. Most tests run in a
 * temporary tree and set the variables first, since setenv acts on the whole process and the
 * folder functions are expected to follow its current values.
 */
#include "foundation/Folders.h"

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace Utils;

namespace {

// A private temporary tree with HOME and the XDG variables pointed into it.
class FolderEnv : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test builds paths on an empty
    // m_root, which would point at the real root folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.Create("dz_folders_"));
        m_root = m_tree.Path();
    }
    std::string m_root;

private:
    TempFolder m_tree;
    // Names the four variables the tests set or unset. Being declared after m_tree, this member is
    // destroyed before it.
    SavedEnvironment m_env{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
};

TEST_F(FolderEnv, FoldersFollowHomeAndXdgVariables)
{
    setenv("HOME", (m_root + "/home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetConfigFolder(), m_root + "/home/.config/dodizor2");
    EXPECT_EQ(GetUserDataFolder(), m_root + "/home/.local/share/dodizor2");
    EXPECT_EQ(GetTempFolder(), "/tmp");

    // The trailing slashes are deliberate: "/cfg/" must not lead to a double slash, and the one on
    // TMPDIR is dropped.
    setenv("XDG_CONFIG_HOME", (m_root + "/cfg/").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("TMPDIR", (m_root + "/t/").c_str(), 1);
    // The folder functions run while this table is built, so it must come after the setenv calls.
    // Backup, defaults and Help end in a slash, the other folders do not, which matters to code
    // that appends a file name.
    struct Case {
        std::string got, want;
    } cases[] = {
        {GetConfigFolder(), m_root + "/cfg/dodizor2"},
        {GetBackupFolder(), m_root + "/cfg/dodizor2/backup/"},
        {GetDefaultsFolder(), m_root + "/cfg/dodizor2/defaults/"},
        {GetHelpFolder(), m_root + "/cfg/dodizor2/Help/"},
        {GetUserDataFolder(), m_root + "/data/dodizor2"},
        {GetTempFolder(), m_root + "/t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);

    // A relative XDG value is invalid and falls back to HOME.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(GetConfigFolder(), m_root + "/home/.config/dodizor2");
}

TEST_F(FolderEnv, HomeFolderIsFoundFromTheExecutable)
{
    // Build tree: <build>/bin/program gives <build>.
    EXPECT_EQ(HomeFolderForExecutable(m_root + "/build/bin/dodizor2"), m_root + "/build");
    // Installed: <prefix>/bin/program with <prefix>/share/dodizor2 gives the share folder.
    fs::create_directories(m_root + "/usr/share/dodizor2");
    // Depends on the share folder created just above; the path has the same shape as the build
    // tree case, which gives the plain parent.
    EXPECT_EQ(HomeFolderForExecutable(m_root + "/usr/bin/dodizor2"), m_root + "/usr/share/dodizor2");
    EXPECT_EQ(HomeFolderForExecutable("dodizor2"), "");

    // The running test program: its home folder is the parent of its own folder.
    std::string exe = GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    // Compares file identity, not spelling, so a path that reaches the same file through a link
    // also passes.
    EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
    EXPECT_EQ(GetProgramFolder(), fs::path(exe).parent_path().string());
    std::string home = GetResourceFolder();
    EXPECT_EQ(GetLanguageFolder(), home + "/lang");
    EXPECT_EQ(GetStlFolder(), home + "/stl");
    EXPECT_EQ(GetToolsFolder(), home + "/tools");
    EXPECT_EQ(GetImagesFolder(), home + "/images/");
    EXPECT_EQ(GetUpdateFolder(), home + "/update/");
}

TEST(Folders, PathsRelativeToTheParameterFolder)
{
    const std::string cfg = "/data/cfg";
    // Up to three levels below the folder become relative ("a/b/c"), while a fourth level or a
    // trailing slash leaves the path absolute. A sibling of the folder gets one "../". Dot parts
    // are resolved and backslashes turned into slashes.
    struct Case {
        const char* path;
        const char* relative; // MakeConfigRelativePath
        const char* absolute; // MakeAbsolutePath of that result
    } cases[] = {
        {"/data/cfg/Macros", "Macros", "/data/cfg/Macros"},
        {"/data/Macros", "../Macros", "/data/Macros"},
        {"/data/cfg/a/b/c", "a/b/c", "/data/cfg/a/b/c"},
        {"/data/cfg/a/b/c/d", "/data/cfg/a/b/c/d", "/data/cfg/a/b/c/d"},
        {"/data/cfg/a/b/c/", "/data/cfg/a/b/c/", "/data/cfg/a/b/c/"},
        {"/Other/Macros", "/Other/Macros", "/Other/Macros"},
        {"/data/cfg", ".", "/data/cfg"},
        {"/data/cfg/./x/../Macros", "Macros", "/data/cfg/Macros"},
        {"Macros", "Macros", "/data/cfg/Macros"},
        {"..\\Shared", "../Shared", "/data/Shared"},
    };
    for (const Case& c : cases) {
        std::string rel = MakeConfigRelativePath(c.path, cfg);
        EXPECT_EQ(rel, c.relative) << c.path;
        EXPECT_EQ(MakeAbsolutePath(rel, cfg), c.absolute) << c.path;
    }
    // A slash at the end of the base does not count as a level: "../" still goes from /data/cfg to
    // /data.
    EXPECT_EQ(MakeAbsolutePath("../Shared", cfg + "/"), "/data/Shared");
    EXPECT_EQ(MakeAbsolutePath("", cfg), "/data/cfg");
}

// Without a second argument both functions use the folder that follows from XDG_CONFIG_HOME; it
// does not have to exist.
TEST_F(FolderEnv, PathFunctionsUseTheConfiguredParameterFolder)
{
    setenv("XDG_CONFIG_HOME", (m_root + "/cfg").c_str(), 1);
    const std::string cfg = m_root + "/cfg/dodizor2";
    EXPECT_EQ(MakeConfigRelativePath(cfg + "/Macros"), "Macros");
    EXPECT_EQ(MakeAbsolutePath("Macros"), cfg + "/Macros");
}

TEST_F(FolderEnv, TestFolderWritableWritesReadsAndDeletes)
{
    EXPECT_TRUE(TestFolderWritable(m_root));
    EXPECT_FALSE(fs::exists(m_root + "/Testfile.tst"));
    EXPECT_FALSE(TestFolderWritable(m_root + "/missing"));

    // A link planted under the test file's name is never followed.
    std::string victim = m_root + "/victim.txt";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the link is tried.
    std::ofstream(victim) << "keep me\n";
    fs::create_symlink(victim, m_root + "/Testfile.tst");
    EXPECT_FALSE(TestFolderWritable(m_root));
    std::ifstream in(victim);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
}

TEST_F(FolderEnv, ReadOnlyFolderIsNotWritable)
{
    const std::string ro = m_root + "/ro";
    const std::string rw = m_root + "/rw";
    fs::create_directories(ro);
    fs::create_directories(rw);
    // Another user needs search permission on the top folder to reach ro and rw at all. chmod is
    // used because, unlike folder creation, it is not subject to the umask.
    ASSERT_EQ(chmod(m_root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    ASSERT_EQ(chmod(rw.c_str(), 0777), 0);

    // Root may write despite mode 0555, so the checks run without root rights. Each wrong answer
    // sets its own bit: 1 for ro, 2 for rw, 3 for both.
    const int code = Unprivileged::Run([&] {
        int failures = 0;
        if (TestFolderWritable(ro))
            failures |= 1;
        if (!TestFolderWritable(rw))
            failures |= 2;
        return failures;
    });
    ASSERT_NE(code, Unprivileged::Crashed);
    // The special codes are handled before the bits are read; the skip also leaves the function.
    if (code == Unprivileged::CannotDrop)
        GTEST_SKIP() << "cannot drop root privileges to test a read-only folder";
    EXPECT_EQ(code & 1, 0) << "a read-only folder was reported writable";
    EXPECT_EQ(code & 2, 0) << "a writable folder was reported read-only";
}

TEST_F(FolderEnv, FileNamesMatchInAnyLetterCase)
{
    EXPECT_TRUE(MatchFileNameNoCase("MACRO.TXT", "*.txt"));
    EXPECT_TRUE(MatchFileNameNoCase("Icon.Png", "*.png"));
    EXPECT_FALSE(MatchFileNameNoCase("macro.txt.bak", "*.txt"));
    EXPECT_TRUE(MatchFileNameNoCase("User07.txt", "user??.TXT"));

    std::ofstream(m_root + "/M6.TXT") << "x";
    std::ofstream(m_root + "/m3.txt") << "x";
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(FindFileNoCase(m_root, "m6.txt"), m_root + "/M6.TXT");
    EXPECT_EQ(FindFileNoCase(m_root, "m3.txt"), m_root + "/m3.txt");
    EXPECT_EQ(FindFileNoCase(m_root, "M7.txt"), "");
    EXPECT_EQ(FindFileNoCase(m_root + "/missing", "M6.txt"), "");
}

} // namespace
