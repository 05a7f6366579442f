#include "mainwindow/NcFileEdit.h"
#include "parameters/ParameterTestSupport.h"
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
    paramtest::WriteBytes(file, "old\n");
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
    paramtest::WriteBytes(target, "older\n");
    ASSERT_TRUE(NcFileEdit::TakeOverTeachIn(teach, target));
    EXPECT_EQ(paramtest::ReadBytes(target), "G1 X5 Y5\n");
    EXPECT_FALSE(fs::exists(teach));

    paramtest::WriteBytes(teach, "G1 X6\n");
    EXPECT_FALSE(NcFileEdit::TakeOverTeachIn(teach, Path("missing/taught.nc")));
    EXPECT_TRUE(fs::exists(teach));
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
    paramtest::WriteBytes(editor, "#!/bin/sh\necho \"M30\" >> \"$1\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    const std::string file = Path("new program.nc");
    ASSERT_TRUE(NcFileEdit::CreateWithHeader(file, "Dodizor2", 0));
    const pid_t pid = ChildProcess::Start(NcFileEdit::EditorCommand(editor, file));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ChildProcess::Wait(pid), 0);
    const std::string text = paramtest::ReadBytes(file);
    EXPECT_EQ(text.substr(text.size() - 4), "M30\n");
    EXPECT_EQ(text.substr(0, 23), "(NC-Program created by ");
}

} // namespace
