/*
 * Checks how RelayFileTransfer saves received files and picks files to send, without a network or
 * dialogs. The test sets the operator's answers in ScriptedFilePrompts beforehand and afterwards
 * reads from it what was asked and announced. Files live in a temporary folder made for each test.
 * For sending, a lambda handed to SendChosen takes the place of the connection and either records
 * the file or refuses it.
 */
#include "support/RelayFileTransfer.h"
#include "support/RelayConnection.h"
#include "support/RelayFilePrompts.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// An optional left unset is a dialog the operator cancelled, and replace starts as a no, so a test
// has to allow overwriting expressly. Answers stay set until changed and records pile up until
// cleared, both across several calls in one test.
class ScriptedFilePrompts : public RelayFilePrompts {
public:
    std::optional<std::string> saveTarget;
    std::optional<std::string> fileToSend;
    std::string suggested;
    bool replace = false;
    std::vector<std::string> replaceAsked;
    std::vector<std::string> notices;

    std::optional<std::string> ChooseSaveTarget(const std::string& suggestedName) override
    {
        suggested = suggestedName;
        return saveTarget;
    }
    bool ConfirmReplace(const std::string& path) override
    {
        replaceAsked.push_back(path);
        return replace;
    }
    std::optional<std::string> ChooseFileToSend() override { return fileToSend; }
    void Notify(const std::string& text) override { notices.push_back(text); }
};

std::string ReadAll(const std::string& path)
{
    // Binary, so that the bytes are compared as they are on disk. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RelayFileTransferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("dz_relayfiles_")); }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

    TempFolder m_folder;
    ScriptedFilePrompts m_prompts;
    // Has to stay below m_prompts: members are set up in the order they are declared, and this one
    // is built from it.
    RelayFileTransfer m_transfer{m_prompts};
};

TEST_F(RelayFileTransferTest, ReceivedFilesAreSavedWhereTheOperatorChooses)
{
    const RelayProtocol::File file{"part.nc", {'G', '0', ' ', 'X', '1', '\n'}};
    // No target is set yet, which plays a cancelled dialog: the name is suggested, but nothing is
    // saved or announced.
    EXPECT_FALSE(m_transfer.SaveReceived(file)) << "cancelled";
    EXPECT_EQ(m_prompts.suggested, "part.nc");
    EXPECT_TRUE(m_prompts.notices.empty());

    m_prompts.saveTarget = Path("new.nc");
    ASSERT_TRUE(m_transfer.SaveReceived(file));
    EXPECT_EQ(ReadAll(Path("new.nc")), "G0 X1\n");
    EXPECT_TRUE(m_prompts.replaceAsked.empty()) << "a new file needs no confirmation";

    // An existing file is replaced only when the operator confirms.
    const std::string older = "an older and much longer file that must not leave a tail";
    m_prompts.saveTarget = Path("saved.nc");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // transfer looks at the file.
    std::ofstream(Path("saved.nc")) << older;
    // Emptied so that the check below shows that a declined replacement announces nothing.
    m_prompts.notices.clear();
    EXPECT_FALSE(m_transfer.SaveReceived(file));
    EXPECT_EQ(m_prompts.replaceAsked, std::vector<std::string>{Path("saved.nc")});
    EXPECT_EQ(ReadAll(Path("saved.nc")), older);
    EXPECT_TRUE(m_prompts.notices.empty());
    m_prompts.replace = true;
    ASSERT_TRUE(m_transfer.SaveReceived(file));
    EXPECT_EQ(ReadAll(Path("saved.nc")), "G0 X1\n");
    EXPECT_EQ(m_prompts.notices.back(), "File saved:\n" + Path("saved.nc"));

    // The folder does not exist and is not created for the operator; the save fails with a notice.
    m_prompts.saveTarget = Path("missing/folder/saved.nc");
    EXPECT_FALSE(m_transfer.SaveReceived(file));
    EXPECT_EQ(m_prompts.notices.back(), "Error writing the file!");
}

// A link at the chosen path, to a file or to nothing, is asked about as an
// existing file and then replaced; the file it pointed to keeps its text.
TEST_F(RelayFileTransferTest, AReceivedFileReplacesALinkAtTheChosenPath)
{
    const RelayProtocol::File file{"part.nc", {'G', '0', ' ', 'X', '1', '\n'}};
    std::ofstream(Path("elsewhere.txt")) << "not the received file";
    std::filesystem::create_symlink(Path("elsewhere.txt"), Path("link.nc"));
    // Looking through this link finds nothing, so a plain test for existence would miss it and
    // skip the question.
    std::filesystem::create_symlink(Path("nothing.txt"), Path("dangling.nc"));
    m_prompts.replace = true;
    for (const char* name : {"link.nc", "dangling.nc"}) {
        SCOPED_TRACE(name);
        m_prompts.saveTarget = Path(name);
        // Cleared for each link, so that the check below proves exactly one question for each.
        m_prompts.replaceAsked.clear();
        ASSERT_TRUE(m_transfer.SaveReceived(file));
        EXPECT_EQ(m_prompts.replaceAsked, std::vector<std::string>{Path(name)});
        EXPECT_FALSE(std::filesystem::is_symlink(Path(name)));
        EXPECT_EQ(ReadAll(Path(name)), "G0 X1\n");
    }
    // Writing through the links would have changed this file and created nothing.txt.
    EXPECT_EQ(ReadAll(Path("elsewhere.txt")), "not the received file");
    EXPECT_FALSE(std::filesystem::exists(Path("nothing.txt")));
}

TEST_F(RelayFileTransferTest, OnlyReadableFilesOfTheAllowedSizeAreSent)
{
    std::vector<std::string> sentNames;
    std::vector<std::vector<uint8_t>> sentData;
    std::string refusal;
    // Plays the connection: with a refusal set it fails and passes the reason back in error,
    // otherwise it records the file as sent.
    auto send = [&](const std::string& name, const std::vector<uint8_t>& data, std::string& error) {
        if (!refusal.empty()) {
            error = refusal;
            return false;
        }
        sentNames.push_back(name);
        sentData.push_back(data);
        return true;
    };
    EXPECT_FALSE(m_transfer.SendChosen(send)) << "cancelled";

    std::ofstream(Path("job.nc")) << "M30\n";
    m_prompts.fileToSend = Path("job.nc");
    ASSERT_TRUE(m_transfer.SendChosen(send));
    ASSERT_EQ(sentNames.size(), 1u);
    EXPECT_EQ(sentNames[0], "job.nc") << "the viewer gets the name, not the path";
    EXPECT_EQ(std::string(sentData[0].begin(), sentData[0].end()), "M30\n");

    std::ofstream(Path("empty.nc")).close();
    std::filesystem::resize_file(Path("empty.nc"), 0);
    std::ofstream(Path("big.bin")).close();
    // Sets the length to one byte over the limit without writing that much data.
    std::filesystem::resize_file(Path("big.bin"), RelayProtocol::MaxFileSize + 1);
    // The first three files have to be stopped before send is called. The last two get that far
    // and are refused there: PackFailed has a notice of its own, any other reason is quoted after
    // "File not sent: ".
    struct Case {
        std::string file;
        std::string refusal;
        std::string notice;
    } cases[] = {
        {"nothing-here.nc", "", "Error opening the file!"},
        {"empty.nc", "", "The file is empty!"},
        {"big.bin", "", "File too large (max 50 MB)!"},
        {"job.nc", RelayConnection::PackFailed, "Compression failed!"},
        {"job.nc", "send file failed", "File not sent: send file failed"},
    };
    for (const Case& c : cases) {
        m_prompts.fileToSend = Path(c.file);
        refusal = c.refusal;
        EXPECT_FALSE(m_transfer.SendChosen(send)) << c.file;
        EXPECT_EQ(m_prompts.notices.back(), c.notice) << c.file;
    }
    // Still only the job.nc from the beginning: none of the cases got a file through.
    EXPECT_EQ(sentNames.size(), 1u);

    refusal.clear();
    // An empty function means there is no connection. The chosen file is still job.nc, which can
    // be read and sent, so the missing connection is the only thing wrong.
    EXPECT_FALSE(m_transfer.SendChosen({})) << "no connection";
    EXPECT_EQ(m_prompts.notices.back(), "File not sent: not connected");
}

} // namespace
