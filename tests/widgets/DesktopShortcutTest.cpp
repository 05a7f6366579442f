// The start entry written for the program: quoting of awkward paths, where
// it lands, and that desktop-file-validate accepts it.

#include "widgets/DesktopShortcut.h"

#include "widgets/ChildProcess.h"
#include "widgets/FakeDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(DesktopShortcutText, QuotesExecArgumentsByTheDesktopEntryRules)
{
    // A space, quote, dollar sign or backslash puts the argument in double quotes, and the last
    // three also get a backslash before them. A percent sign is doubled without quotes, since a
    // single one starts a field code in Exec. An empty argument becomes a pair of quotes, or it
    // would vanish from the command line.
    struct {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"/opt/dz/bin/dodizor2", "/opt/dz/bin/dodizor2"},
        {"/home/a b/x.ini", "\"/home/a b/x.ini\""},
        {"50%.ini", "50%%.ini"},
        {"my \"best\" $set.ini", "\"my \\\"best\\\" \\$set.ini\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"", "\"\""},
    };
    for (auto c : cases)
        EXPECT_EQ(DesktopShortcut::QuoteExecArgument(c.arg), c.quoted) << c.arg;
}

TEST(DesktopShortcutText, LinkNamesMapToDesktopFiles)
{
    // A ".lnk" ending is replaced, a bare name gets ".desktop" added, and a name that already ends
    // so is kept.
    EXPECT_EQ(DesktopShortcut::FileName("Dodizor2 Laser.lnk"), "Dodizor2 Laser.desktop");
    EXPECT_EQ(DesktopShortcut::FileName("Mill"), "Mill.desktop");
    EXPECT_EQ(DesktopShortcut::FileName("Mill.desktop"), "Mill.desktop");
}

TEST(DesktopShortcutText, EntryHoldsTypeExecPathNameAndComment)
{
    DesktopShortcut s{"Mill 1.lnk",
                      "/opt/dz/dodizor2",
                      "Mill with\nthe big spindle",
                      "/home/op/work dir",
                      {"/home/op/100% \"mill\".ini"}};
    // The Exec value is escaped twice. Quoting turns the inner " into \", then the rule for string
    // values doubles the backslash, so the file holds \\" before and after mill. The line break in
    // the comment becomes the two characters \n, because a real one would end the key.
    EXPECT_EQ(s.Text(), "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Version=1.0\n"
                        "Name=Mill 1\n"
                        "Comment=Mill with\\nthe big spindle\n"
                        "Exec=/opt/dz/dodizor2 \"/home/op/100%% \\\\\"mill\\\\\".ini\"\n"
                        "Path=/home/op/work dir\n"
                        "Terminal=false\n");
}

class DesktopShortcutFile : public ::testing::Test {
protected:
    FakeDesktop m_desktop;
};

TEST_F(DesktopShortcutFile, WrittenToApplicationsAndDesktopAndValid)
{
    // The folder is not called "Desktop", so a writer with that name built in would miss it.
    const std::string desktop = m_desktop.Home() + "/Schreibtisch";
    fs::create_directories(desktop);
    setenv("FAKE_DESKTOP_DIR", desktop.c_str(), 1);

    ASSERT_TRUE(CreateDesktopShortcut("Laser 'A' $1 50%.lnk", "/opt/my dz/dodizor2", "Laser set-up", "/home/op/a \"b\"",
                                      {"/home/op/a b/50% \\ `x`.ini"}));
    // FakeDesktop points XDG_DATA_HOME at "data" in the private home. Quotes, dollar and percent
    // signs stay as they are in the file name; escaping concerns the text inside.
    const fs::path file = fs::path(m_desktop.Home()) / "data/applications/Laser 'A' $1 50%.desktop";
    ASSERT_TRUE(fs::exists(file));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // st_mode also carries the file type, which the mask removes before the permissions are
    // compared.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(FakeDesktop::Read(desktop + "/" + file.filename().string()), FakeDesktop::Read(file));
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), file.filename()) << "no temporary file is left";

    std::string out;
    const int rc = ChildProcess::RunAndRead({"desktop-file-validate", file.string()}, &out);
    // A negative result is taken as the tool not having started, which skips the rest. The output
    // is checked as well as the code, because the validator can print hints and still return 0.
    if (rc < 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "");
}

TEST_F(DesktopShortcutFile, MissingDesktopFolderStillWritesTheEntry)
{
    // Names a folder that does not exist. The entry for the menu must still be written and the
    // call succeed, but the folder must not be created.
    setenv("FAKE_DESKTOP_DIR", (m_desktop.Home() + "/nowhere").c_str(), 1);
    EXPECT_TRUE(CreateDesktopShortcut("Mill.lnk", "/opt/dz/dodizor2", "", "", {}));
    EXPECT_TRUE(fs::exists(fs::path(m_desktop.Home()) / "data/applications/Mill.desktop"));
    EXPECT_FALSE(fs::exists(fs::path(m_desktop.Home()) / "nowhere"));
}

// An icon's entry named as the package's own would be started from the
// menu in its place, with its archive: no writer takes that name.
TEST_F(DesktopShortcutFile, TheProgramsOwnEntryIsNeverWritten)
{
    setenv("FAKE_DESKTOP_DIR", (m_desktop.Home() + "/nowhere").c_str(), 1);
    const fs::path applications = fs::path(m_desktop.Home()) / "data/applications";
    // Ending and upper or lower case make no difference to the refusal. The last call shows that a
    // name merely starting with the program's own is accepted.
    for (const char* name : {"dodizor2.lnk", "Dodizor2", "DODIZOR2.desktop"}) {
        EXPECT_FALSE(CreateDesktopShortcut(name, "/opt/dz/dodizor2", "", "", {"/home/op/a.ini"})) << name;
        EXPECT_FALSE(fs::exists(applications / DesktopShortcut::FileName(name))) << name;
    }
    EXPECT_TRUE(CreateDesktopShortcut("dodizor2 mill.lnk", "/opt/dz/dodizor2", "", "", {}));
}

TEST_F(DesktopShortcutFile, UnwritableFolderReportsFailure)
{
    // Root is not bound by the permission bits, so the write would succeed and the check would
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path apps = fs::path(m_desktop.Home()) / "data/applications";
    fs::create_directories(apps);
    // Read and execute still allow the folder to be entered and listed, but no file can be created
    // in it.
    fs::permissions(apps, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(CreateDesktopShortcut("Mill.lnk", "/opt/dz/dodizor2", "", "", {}));
}

TEST_F(DesktopShortcutFile, FileInPlaceOfTheFolderReportsFailure)
{
    const fs::path data = fs::path(m_desktop.Home()) / "data";
    fs::create_directories(data);
    // The temporary stream is closed at the end of this statement, so the file is there before the
    // call. A regular file under this name means the folder can be neither used nor created.
    std::ofstream((data / "applications").string()) << "not a folder";
    EXPECT_FALSE(CreateDesktopShortcut("Mill.lnk", "/opt/dz/dodizor2", "", "", {}));
}

} // namespace
