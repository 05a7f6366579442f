/*
 * Checks how the macro and icon folders are stored and read back, and how the program's folders
 * are created and tested for access. The fixture points the XDG and TMPDIR variables into a
 * temporary tree, so the folder functions work there instead of in the user's home. Results are
 * judged by the stored setting, the file system and the exact message text. The read-only case
 * needs a process without root rights and therefore runs in a forked child.
 */
#include "foundation/MacroFolders.h"
#include "foundation/FolderSettings.h"

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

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

// Keeps the raw strings public, so that a test can see the stored relative form apart from the
// full path that the getters of the library build from it.
class RecordingSettings final : public FolderSettings {
public:
    std::string GetMacroDir() const override { return macro; }
    void SetMacroDir(const std::string& dir) override { macro = dir; }
    std::string GetIconDir() const override { return icon; }
    void SetIconDir(const std::string& dir) override { icon = dir; }
    std::string macro, icon;
};

// Every folder of the check lives in a private tree.
class MacroFolderEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.Create("dz_macro_"));
        m_root = m_tree.Path();
        setenv("XDG_CONFIG_HOME", (m_root + "/cfg").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
        // The parameter folder is the dodizor2 folder below XDG_CONFIG_HOME; relative settings are
        // resolved against it.
        m_cfg = m_root + "/cfg/dodizor2";
    }
    // Creates the five folders that CheckFolderAccess looks at, so that a test can then break
    // chosen ones.
    void MakeAllFolders()
    {
        for (const std::string& f :
             {m_cfg, m_cfg + "/backup", m_cfg + "/Macros", m_root + "/data/dodizor2", m_root + "/tmp"})
            fs::create_directories(f);
        SetMacroFolder(m_settings, m_cfg + "/Macros");
    }

    std::string m_root, m_cfg;
    RecordingSettings m_settings;

private:
    TempFolder m_tree;
    // Built with the fixture, and so before SetUp overwrites these variables. A further variable
    // set there has to be listed here as well.
    SavedEnvironment m_env{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
};

TEST_F(MacroFolderEnv, FoldersAreStoredRelativeToTheParameterFolderWhenNear)
{
    struct Case {
        // What is passed in, what must be stored, and what must be read back. The parameter folder
        // is <root>/cfg/dodizor2, so its neighbour <root>/cfg/Shared is stored as ../Shared, while
        // /srv/cnc/macros/all lies elsewhere and stays absolute.
        std::string set, stored, got;
    } cases[] = {
        {m_cfg + "/Macros", "Macros", m_cfg + "/Macros"},
        {m_root + "/cfg/Shared", "../Shared", m_root + "/cfg/Shared"},
        {"/srv/cnc/macros/all", "/srv/cnc/macros/all", "/srv/cnc/macros/all"},
        {"Macros\\Sub", "Macros/Sub", m_cfg + "/Macros/Sub"}, // a set made on Windows
    };
    for (const Case& c : cases) {
        SetMacroFolder(m_settings, c.set);
        EXPECT_EQ(m_settings.macro, c.stored) << c.set;
        EXPECT_EQ(GetMacroFolder(m_settings), c.got) << c.set;
        SetIconFolder(m_settings, c.set);
        EXPECT_EQ(m_settings.icon, c.stored) << c.set;
        EXPECT_EQ(GetIconFolder(m_settings), c.got) << c.set;
    }
    // Nothing registers settings here: the built-in store starts at the parameter folder.
    EXPECT_EQ(GetMacroFolder(), m_cfg);
    EXPECT_EQ(GetIconFolder(), m_cfg);
}

TEST_F(MacroFolderEnv, CheckFolderAccessTestsEveryFolder)
{
    MakeAllFolders();
    std::string messages;
    EXPECT_TRUE(CheckFolderAccess(m_settings, messages, nullptr));
    EXPECT_EQ(messages, "");

    fs::remove(m_cfg + "/backup");
    fs::remove(m_root + "/tmp");
    // The check appends to the text it is given, so a caller must clear it between two checks.
    messages = "earlier\n";
    EXPECT_FALSE(CheckFolderAccess(m_settings, messages, nullptr));
    EXPECT_EQ(messages, "earlier\nBackup Folder has no access rights. (" + m_cfg +
                            "/backup/)\nTempfile Folder has no access rights. (" + m_root + "/tmp)\n")
        << "each line names its folder";

    fs::remove_all(m_root);
    messages.clear();
    // The function passed in receives only the message, here cut to six characters and bracketed;
    // the path is added afterwards, unchanged. With the whole tree gone, all five folders are
    // reported in a fixed order.
    EXPECT_FALSE(
        CheckFolderAccess(m_settings, messages, [](const std::string& s) { return "[" + s.substr(0, 6) + "]"; }));
    EXPECT_EQ(messages, "[Parame] (" + m_cfg + ")\n[Macro ] (" + m_cfg + "/Macros)\n[Logfil] (" + m_root +
                            "/data/dodizor2)\n[Backup] (" + m_cfg + "/backup/)\n[Tempfi] (" + m_root + "/tmp)\n");
}

// A folder the program has not made yet is made before the check; a file in
// the place of a folder stays and is reported.
TEST_F(MacroFolderEnv, MissingFoldersAreMadeAndAFileInTheirPlaceIsReported)
{
    // The temporary folder is made by hand; the loop below lists the four that
    // CreateMissingFolders must supply.
    fs::create_directories(m_root + "/tmp");
    SetMacroFolder(m_settings, m_cfg + "/Macros");
    CreateMissingFolders(m_settings);
    std::string messages;
    EXPECT_TRUE(CheckFolderAccess(m_settings, messages, nullptr)) << messages;
    for (const std::string& f : {m_cfg, m_cfg + "/backup", m_cfg + "/Macros", m_root + "/data/dodizor2"})
        EXPECT_TRUE(fs::is_directory(f)) << f;

    fs::remove_all(m_cfg + "/Macros");
    std::ofstream(m_cfg + "/Macros") << "not a folder";
    CreateMissingFolders(m_settings);
    EXPECT_TRUE(fs::is_regular_file(m_cfg + "/Macros"));
    EXPECT_FALSE(CheckFolderAccess(m_settings, messages, nullptr));
    EXPECT_EQ(messages, "Macro File Folder has no access rights. (" + m_cfg + "/Macros)\n");
}

// Root writes into read-only folders; the check runs in a child that drops to an
// unprivileged user.
TEST_F(MacroFolderEnv, ReadOnlyBackupFolderIsReported)
{
    MakeAllFolders();
    for (const auto& e : fs::recursive_directory_iterator(m_root))
        fs::permissions(e.path(), fs::perms::all);
    // The iterator above visits only what is inside the root. Without rights on the root itself
    // the child could not reach the folders, and every one would be reported.
    fs::permissions(m_root, fs::perms::all);
    fs::permissions(m_cfg + "/backup", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipefd[0]);
        // The group has to go first: after setuid the process no longer has the right to change
        // it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (geteuid() == 0)
            _exit(3);
        std::string messages;
        bool ok = CheckFolderAccess(m_settings, messages, nullptr);
        if (write(pipefd[1], messages.data(), messages.size()) != static_cast<ssize_t>(messages.size()))
            _exit(4);
        // Exit code 0 means that the check failed as it should, 1 that it passed, 3 that root
        // could not be dropped, 4 that the text was not sent. _exit skips destructors and exit
        // handlers, so the child does not delete the tree its parent still uses.
        _exit(ok ? 1 : 0);
    }
    // The parent has to close its own write end, or read would never report the end of the data.
    close(pipefd[1]);
    std::string messages;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        messages.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot drop root privileges to test a read-only folder";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check passed although backup is read-only";
    EXPECT_EQ(messages, "Backup Folder has no access rights. (" + m_cfg + "/backup/)\n");
}

} // namespace
