#include "foundation/FolderSettings.h"
#include "foundation/MacroFolders.h"

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace Utils;

namespace {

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
        ASSERT_TRUE(tree_.Create("dz_macro_"));
        root_ = tree_.Path();
        setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
        cfg_ = root_ + "/cfg/dodizor2";
        FolderSettings::SetActive(&settings_);
    }
    void TearDown() override
    {
        FolderSettings::SetActive(nullptr);
    }
    void MakeAllFolders()
    {
        for (const std::string& f : {cfg_, cfg_ + "/backup", cfg_ + "/Macros", root_ + "/data/dodizor2",
                                     root_ + "/tmp"})
            fs::create_directories(f);
        SetMacroFolder(cfg_ + "/Macros");
    }

    std::string root_, cfg_;
    RecordingSettings settings_;

private:
    TempFolder tree_;
    SavedEnvironment env_{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
};

TEST_F(MacroFolderEnv, FoldersAreStoredRelativeToTheParameterFolderWhenNear)
{
    struct Case {
        std::string set, stored, got;
    } cases[] = {
        {cfg_ + "/Macros", "Macros", cfg_ + "/Macros"},
        {root_ + "/cfg/Shared", "../Shared", root_ + "/cfg/Shared"},
        {"/srv/cnc/macros/all", "/srv/cnc/macros/all", "/srv/cnc/macros/all"},
        {"Macros\\Sub", "Macros/Sub", cfg_ + "/Macros/Sub"},  // a set made on Windows
    };
    for (const Case& c : cases) {
        SetMacroFolder(c.set);
        EXPECT_EQ(settings_.macro, c.stored) << c.set;
        EXPECT_EQ(GetMacroFolder(), c.got) << c.set;
        SetIconFolder(c.set);
        EXPECT_EQ(settings_.icon, c.stored) << c.set;
        EXPECT_EQ(GetIconFolder(), c.got) << c.set;
    }
    // Without registered settings the built-in store starts at the parameter folder.
    FolderSettings::SetActive(nullptr);
    EXPECT_EQ(GetMacroFolder(), cfg_);
}

TEST_F(MacroFolderEnv, CheckFolderAccessTestsEveryFolder)
{
    MakeAllFolders();
    std::string messages;
    EXPECT_TRUE(CheckFolderAccess(messages));
    EXPECT_EQ(messages, "");

    fs::remove(cfg_ + "/backup");
    fs::remove(root_ + "/tmp");
    messages = "earlier\n";
    EXPECT_FALSE(CheckFolderAccess(messages));
    EXPECT_EQ(messages,
              "earlier\nBackup Folder has no access rights.\nTempfile Folder has no access rights.\n");

    fs::remove_all(root_);
    messages.clear();
    EXPECT_FALSE(CheckFolderAccess(messages, [](const std::string& s) { return "[" + s.substr(0, 6) + "]"; }));
    EXPECT_EQ(messages, "[Parame][Macrco][Logfil][Backup][Tempfi]");
}

// Root writes into read-only folders; the check runs in a child that drops to an
// unprivileged user.
TEST_F(MacroFolderEnv, ReadOnlyBackupFolderIsReported)
{
    MakeAllFolders();
    for (const auto& e : fs::recursive_directory_iterator(root_))
        fs::permissions(e.path(), fs::perms::all);
    fs::permissions(root_, fs::perms::all);
    fs::permissions(cfg_ + "/backup", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipefd[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (geteuid() == 0)
            _exit(3);
        std::string messages;
        bool ok = CheckFolderAccess(messages);
        if (write(pipefd[1], messages.data(), messages.size()) != static_cast<ssize_t>(messages.size()))
            _exit(4);
        _exit(ok ? 1 : 0);
    }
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
    EXPECT_EQ(messages, "Backup Folder has no access rights.\n");
}

}  // namespace
