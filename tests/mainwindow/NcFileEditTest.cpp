/*
 * Checks the file side of the NC editor on real files below a temporary folder: saving text,
 * creating a program with a header, taking over a taught program, starting an external editor, and
 * refusing writes to guarded places. The first fixture needs only the folder. The second also
 * builds macro and parameter folders, links to them and a redirected environment, since the guard
 * finds its folders through FolderSettings and the XDG and HOME variables. These are process-wide,
 * so they must be set before GuardedFolderOf is asked.
 */
#include "mainwindow/NcFileEdit.h"
#include "foundation/FolderSettings.h"
#include "parameters/ParameterTestSupport.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "widgets/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

class NcFileEditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("ncedit")); }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

private:
    TempFolder m_folder;
};

TEST_F(NcFileEditTest, TextIsSavedAsUtf8ExactlyAsTyped)
{
    const std::string file = Path("part.nc");
    // The old content must vanish completely: Save replaces the file instead of appending.
    paramtest::WriteBytes(file, "old\n");
    // Covers characters of two, three and four UTF-8 bytes, and an empty text, which must leave an
    // empty file.
    const char* texts[] = {"G0 X1\nM30\n", "(Fr\xC3\xA4se \xE2\x82\xAC 90\xC2\xB0)\nG1 X2\n", "(\xF0\x9F\x94\xA7)T1\n",
                           ""};
    for (const char* text : texts) {
        ASSERT_TRUE(NcFileEdit::Save(file, text)) << text;
        EXPECT_EQ(paramtest::ReadBytes(file), text);
    }
    // A write that fails keeps the old file.
    EXPECT_FALSE(NcFileEdit::Save(Path("no/such/folder.nc"), "G0\n"));
}

TEST_F(NcFileEditTest, NewFileHoldsTheThreeHeaderLinesEndedByLineFeeds)
{
    const std::string file = Path("new.nc");
    paramtest::WriteBytes(file, "old program\n");
    // The time is in Unix seconds, 14:05:09 UTC on 2024-03-01. The pattern leaves the hour open
    // and takes the 1st or the 2nd, because zones ten or more hours ahead of UTC are already in
    // the next day.
    ASSERT_TRUE(NcFileEdit::CreateWithHeader(file, "Dodizor2", 1709301909));
    const std::string text = paramtest::ReadBytes(file);
    EXPECT_TRUE(std::regex_match(text, std::regex("\\(NC-Program created by Dodizor2\\)\n"
                                                  "\\(created [0-9]{2}:[0-9]{2}:[0-9]{2} on 2024-03-0[12]\\)\n%\n")))
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(NcFileEditTest, TeachInFileIsMovedOnlyWhenTheCopySucceeds)
{
    const std::string teach = Path("TeachLog.txt");
    paramtest::WriteBytes(teach, "G1 X5 Y5\n");
    const std::string target = Path("taught.nc");
    // An existing program at the target is overwritten and is no reason to refuse.
    paramtest::WriteBytes(target, "older\n");
    ASSERT_TRUE(NcFileEdit::TakeOverTeachIn(teach, target));
    EXPECT_EQ(paramtest::ReadBytes(target), "G1 X5 Y5\n");
    EXPECT_FALSE(fs::exists(teach));

    // The successful move deleted the teach-in file, so it is written again for the failing one.
    paramtest::WriteBytes(teach, "G1 X6\n");
    EXPECT_FALSE(NcFileEdit::TakeOverTeachIn(teach, Path("missing/taught.nc")));
    EXPECT_TRUE(fs::exists(teach));
    // A missing source must not leave an empty program behind at the target.
    EXPECT_FALSE(NcFileEdit::TakeOverTeachIn(Path("none.txt"), Path("other.nc")));
    EXPECT_FALSE(fs::exists(Path("other.nc")));
}

// A symbolic link at the chosen path is replaced by the taught program; the
// file it pointed to keeps what it held.
TEST_F(NcFileEditTest, TheTaughtProgramReplacesALinkAtTheChosenPath)
{
    const std::string teach = Path("TeachLog.txt");
    paramtest::WriteBytes(teach, "G1 X5 Y5\n");
    const std::string elsewhere = Path("elsewhere.txt");
    paramtest::WriteBytes(elsewhere, "not a program\n");
    const std::string target = Path("taught.nc");
    // Writing through the link would put the program into elsewhere.txt, so that file's unchanged
    // text shows that the link itself was replaced.
    fs::create_symlink(elsewhere, target);
    ASSERT_TRUE(NcFileEdit::TakeOverTeachIn(teach, target));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(paramtest::ReadBytes(target), "G1 X5 Y5\n");
    EXPECT_EQ(paramtest::ReadBytes(elsewhere), "not a program\n");
    EXPECT_FALSE(fs::exists(teach));
}

TEST_F(NcFileEditTest, ExternalEditorOnlyWhenSwitchedOnAndNamed)
{
    EXPECT_TRUE(NcFileEdit::UsesExternalEditor(true, "/usr/bin/editor"));
    EXPECT_FALSE(NcFileEdit::UsesExternalEditor(true, ""));
    EXPECT_FALSE(NcFileEdit::UsesExternalEditor(false, "/usr/bin/editor"));
}

TEST_F(NcFileEditTest, EditorAndFileWithBlanksReachTheEditorWhole)
{
    const std::string editor = Path("my editor.sh");
    // The script appends to its first argument only. Were the file's path split at its blank, $1
    // would end at new, and the last line of the real file would not be M30.
    paramtest::WriteBytes(editor, "#!/bin/sh\necho \"M30\" >> \"$1\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    const std::string file = Path("new program.nc");
    ASSERT_TRUE(NcFileEdit::CreateWithHeader(file, "Dodizor2", 0));
    const pid_t pid = ChildProcess::Start(NcFileEdit::EditorCommand(editor, file));
    ASSERT_GT(pid, 0);
    // The editor is a separate process; the file may be read only after it has ended.
    EXPECT_EQ(ChildProcess::Wait(pid), 0);
    const std::string text = paramtest::ReadBytes(file);
    // The last four characters come from the script and the first 23 from CreateWithHeader, so the
    // editor got the existing file.
    EXPECT_EQ(text.substr(text.size() - 4), "M30\n");
    EXPECT_EQ(text.substr(0, 23), "(NC-Program created by ");
}

// The macro folder where the operator put it, outside the parameter folder.
class GuardedFolderTest : public ::testing::Test {
protected:
    struct Folders : FolderSettings {
        std::string macros;
        std::string GetMacroDir() const override { return macros; }
        void SetMacroDir(const std::string& dir) override { macros = dir; }
        std::string GetIconDir() const override { return {}; }
        void SetIconDir(const std::string&) override {}
    };
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("guarded"));
        // The parameter folder is expected at dodizor2 below XDG_CONFIG_HOME, so this moves it
        // into the temporary folder.
        setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        m_folders.macros = Path("macros");
        FolderSettings::SetActive(&m_folders);
        for (const char* folder : {"config/dodizor2", "macros", "programs", "macros2"})
            fs::create_directories(Path(folder));
        paramtest::WriteBytes(Path("macros/M6.txt"), "M0\n");
        paramtest::WriteBytes(Path("config/dodizor2/ParameterTable.txt"), "EnforceSoftLimits=1\n");
        // One link leads to a single macro file, one to the macro folder and one to the parameter
        // folder, so guarded files can also be reached by paths that begin in programs.
        fs::create_symlink(Path("macros/M6.txt"), Path("programs/link.nc"));
        fs::create_symlink(Path("macros"), Path("programs/linked"));
        fs::create_symlink(Path("config/dodizor2"), Path("programs/settings"));
    }
    // SetActive was given the address of a fixture member, which must not stay registered once the
    // fixture is destroyed.
    void TearDown() override { FolderSettings::SetActive(nullptr); }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

    // Names the variables that SetUp or a test overwrites; a test that sets further ones needs its
    // own SavedEnvironment, as the base-folder test has.
    SavedEnvironment m_environment{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    TempFolder m_folder;
    Folders m_folders;
};

TEST_F(GuardedFolderTest, LinksAndParentStepsAreResolvedBeforeTheFolderIsTold)
{
    using G = NcFileEdit::GuardedFolder;
    const struct {
        const char* path;
        G folder;
    } cases[] = {
        {"macros/M6.txt", G::Macros},
        {"macros/new.txt", G::Macros},
        {"programs/../macros/M6.txt", G::Macros},
        {"programs/not/there/../../../macros/M6.txt", G::Macros},
        {"programs/link.nc", G::Macros},
        {"programs/linked/M6.txt", G::Macros},
        // ".." steps out of the link's target, not back to where the link is.
        {"programs/linked/../config/dodizor2/x.txt", G::Parameters},
        {"config/dodizor2/ParameterTable.txt", G::Parameters},
        {"programs/settings/ToolTable.txt", G::Parameters},
        {"config/dodizor2/sub/new.txt", G::Parameters},
        {"programs/part.nc", G::None},
        {"macros2/M6.txt", G::None}, // a name that only begins like the folder
        // The rest of XDG_CONFIG_HOME is the desktop's (units, autostart).
        {"config/other.txt", G::StartFiles},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NcFileEdit::GuardedFolderOf(Path(c.path)), c.folder) << c.path;
    EXPECT_EQ(NcFileEdit::FolderPath(G::Macros), Path("macros"));
    EXPECT_EQ(NcFileEdit::FolderPath(G::Parameters), Path("config/dodizor2"));
}

// What the controller and the desktop apply by themselves is told by what a
// file is, wherever it lies: the user data folder's archives and hours,
// start entries by their name, and what is hidden in the home folder, also
// reached through a link either way.
TEST_F(GuardedFolderTest, StartFilesAndTheUserDataFolderAreToldWhereverTheyLie)
{
    using G = NcFileEdit::GuardedFolder;
    setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    setenv("HOME", Path("home").c_str(), 1);
    for (const char* folder : {"data/dodizor2", "home/.config/autostart", "home/programs"})
        fs::create_directories(Path(folder));
    fs::create_symlink(Path("home/.config/autostart"), Path("programs/autostart"));
    // The link before leads from programs into the hidden folder, this one from the hidden folder
    // out to programs. home/.config/autostart/linked/part.nc resolves to the unguarded
    // programs/part.nc and is still a start file, so the path as given counts as well as the
    // resolved one.
    fs::create_symlink(Path("programs"), Path("home/.config/autostart/linked"));
    // Start entries are told by their extension without regard to case: mill.Desktop is one even
    // in programs, while desktop.nc is not.
    const struct {
        const char* path;
        G folder;
    } cases[] = {
        {"data/dodizor2/mill.ini", G::UserData},
        {"data/dodizor2/sub/x.nc", G::UserData},
        {"home/.config/autostart/session.desktop", G::StartFiles},
        {"home/.profile", G::StartFiles},
        {"home/programs/.hidden/part.nc", G::StartFiles},
        {"programs/mill.Desktop", G::StartFiles},
        {"data/applications/dodizor2.desktop", G::StartFiles},
        {"programs/autostart/part.nc", G::StartFiles},
        {"home/.config/autostart/linked/part.nc", G::StartFiles},
        {"home/programs/part.nc", G::None},
        {"programs/.hidden/part.nc", G::None}, // hidden, but not in the home folder
        {"programs/desktop.nc", G::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NcFileEdit::GuardedFolderOf(Path(c.path)), c.folder) << c.path;
    EXPECT_EQ(NcFileEdit::FolderPath(G::UserData), Path("data/dodizor2"));
    EXPECT_EQ(NcFileEdit::FolderPath(G::StartFiles), Path("home"));
}

// The desktop's base folders are guarded whole wherever the XDG variables
// put them, as under the hidden folders of the home folder; one that holds
// the home or the temporary folder only where it starts programs. The
// refusal names the folder.
TEST_F(GuardedFolderTest, TheDesktopsBaseFoldersAreGuardedWhereverTheyLie)
{
    using G = NcFileEdit::GuardedFolder;
    const SavedEnvironment saved{"XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS",
                                 "XDG_DATA_DIRS"};
    for (const char* folder : {"xdg/config/systemd/user", "xdg/data", "xdg/state", "xdg/sys", "home", "programs"})
        fs::create_directories(Path(folder));
    setenv("HOME", Path("home").c_str(), 1);
    // The trailing slash must not carry over into the reported place, which the table expects as
    // xdg/config.
    setenv("XDG_CONFIG_HOME", Path("xdg/config/").c_str(), 1);
    setenv("XDG_DATA_HOME", Path("xdg/data").c_str(), 1);
    setenv("XDG_STATE_HOME", Path("xdg/state").c_str(), 1);
    // xdg/cache is not among the folders created above, yet a path below it is still guarded.
    setenv("XDG_CACHE_HOME", Path("xdg/cache").c_str(), 1);
    // Holds the home folder: only its places that start programs.
    setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    // An absolute entry after a relative one in the colon-separated list must still be guarded.
    setenv("XDG_CONFIG_DIRS", ("relative/xdg:" + Path("xdg/sys")).c_str(), 1);
    unsetenv("XDG_DATA_DIRS");
    fs::create_symlink(Path("xdg/config/systemd"), Path("programs/units"));
    // The innermost folder wins: xdg/config/dodizor2 is Parameters with its own place, although
    // xdg/config around it is guarded too. xdg/config2 only shares the beginning of the name and
    // stays free.
    const struct {
        const char* path;
        G folder;
        const char* place; // below the test folder
    } cases[] = {
        {"xdg/config/systemd/user/x.service", G::StartFiles, "xdg/config"},
        {"programs/units/user/y.service", G::StartFiles, "xdg/config"},
        {"xdg/data/systemd/user/x.service", G::StartFiles, "xdg/data"},
        {"xdg/data/dbus-1/services/x.service", G::StartFiles, "xdg/data"},
        {"xdg/state/dodizor2/operating-hours.txt", G::StartFiles, "xdg/state"},
        {"xdg/cache/x.nc", G::StartFiles, "xdg/cache"},
        {"xdg/sys/autostart/x.nc", G::StartFiles, "xdg/sys"},
        {"systemd/user/x.service", G::StartFiles, "systemd"},
        {"autostart/x.nc", G::StartFiles, "autostart"},
        {"home/.profile", G::StartFiles, "home"},
        {"xdg/config/dodizor2/ParameterTable.txt", G::Parameters, "xdg/config/dodizor2"},
        {"xdg/data/dodizor2/mill.ini", G::UserData, "xdg/data/dodizor2"},
        {"xdg/config2/part.nc", G::None, ""},
        {"programs/part.nc", G::None, ""},
        {"home/programs/part.nc", G::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NcFileEdit::GuardedFolderOf(Path(c.path)), c.folder);
        // Path of an empty place would give the test folder with a slash, so unguarded rows
        // compare with an empty string instead.
        EXPECT_EQ(GuardedPlaceOf(Path(c.path)), *c.place ? Path(c.place) : std::string());
    }
}

// Every write of the NC editor refuses a guarded file and leaves it as it was.
TEST_F(GuardedFolderTest, NoWriteOfTheEditorReachesAGuardedFile)
{
    const std::string teach = Path("TeachLog.txt");
    paramtest::WriteBytes(teach, "G0 X-40 Y-40\n");
    for (const char* name : {"macros/M6.txt", "programs/link.nc", "programs/settings/ParameterTable.txt"}) {
        const std::string file = Path(name);
        // ReadBytes goes through the links, so this and the later comparison see the text of the
        // guarded file itself.
        const std::string before = paramtest::ReadBytes(file);
        EXPECT_FALSE(NcFileEdit::Save(file, "G0 X-40 Y-40\n")) << name;
        EXPECT_FALSE(NcFileEdit::CreateWithHeader(file, "Dodizor2", 1709301909)) << name;
        EXPECT_FALSE(NcFileEdit::TakeOverTeachIn(teach, file)) << name;
        EXPECT_EQ(paramtest::ReadBytes(file), before) << name;
    }
    // Unlike at an unguarded target, the refused take-over does not replace the link.
    EXPECT_TRUE(fs::is_symlink(Path("programs/link.nc")));
    EXPECT_TRUE(fs::exists(teach));
    // Shows that the refusals come from the place and not from writes failing in general.
    EXPECT_TRUE(NcFileEdit::Save(Path("programs/part.nc"), "G0 X1\n"));
}

} // namespace
