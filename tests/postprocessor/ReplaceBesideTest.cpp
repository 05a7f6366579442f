// Files replaced through a temporary sibling: whatever lies at a name the
// writer might have used is never followed or overwritten.

#include "platform/StateValueFile.h"
#include "postprocessor/NcFileOutput.h"

#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ReplaceBesideTest, PlantedLinksAtTemporaryNamesAreNotFollowed)
{
    struct Writer {
        const char* what;
        std::string plantedSuffix; // the name a fixed-name writer would use
        std::function<bool(const std::string& path)> write;
        std::string expected;
    };
    const Writer writers[] = {
        {"program output", ".tmp" + std::to_string(::getpid()),
         [](const std::string& path) {
             std::string error;
             return NcFileOutput::Write(path, "G0 X1\n", false, error);
         },
         "G0 X1\n"},
        {"state value", ".tmp", [](const std::string& path) { return StateValueFile::AtPath(path, "Key").Write("7"); },
         "Key=7\n"},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        TempFolder folder;
        ASSERT_TRUE(folder.Create("dz_replace_"));
        const std::string target = folder.Path() + "/out.txt";
        const std::string victim = folder.Path() + "/victim.txt";
        std::ofstream(victim) << "victim";
        fs::create_symlink(victim, target + w.plantedSuffix);

        ASSERT_TRUE(w.write(target));
        EXPECT_EQ(ReadAll(victim), "victim");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(ReadAll(target), w.expected);
        // Only the target, the victim and the planted link are left.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 3);
    }
}

// Appending to a program whose name is a link writes nothing anywhere: the
// file the link names keeps its text, the link stays, and the reason is given.
TEST(ReplaceBesideTest, AppendingToALinkIsRefusedAndLeavesItsTargetWhole)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_append_"));
    const std::string target = folder.Path() + "/out.nc";
    const std::string victim = folder.Path() + "/victim.txt";
    std::ofstream(victim) << "victim";
    fs::create_symlink(victim, target);

    std::string error;
    EXPECT_FALSE(NcFileOutput::Write(target, "G0 X1\n", true, error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(ReadAll(victim), "victim");
    EXPECT_TRUE(fs::is_symlink(target));
}

TEST(ReplaceBesideTest, WithoutAHomeTheStateFolderIsNeverShared)
{
    SavedEnvironment env{"HOME", "XDG_STATE_HOME"};
    ::unsetenv("XDG_STATE_HOME");
    for (const char* home : {"", "relative/home"}) {
        SCOPED_TRACE(home);
        if (*home)
            ::setenv("HOME", home, 1);
        else
            ::unsetenv("HOME");
        const std::string folder = StateValueFile::GetStateFolder();
        EXPECT_NE(folder.rfind("/tmp", 0), 0u) << folder;
        EXPECT_NE(folder.rfind("relative", 0), 0u) << folder;
        if (!folder.empty()) {
            EXPECT_EQ(folder[0], '/') << folder;
        }
    }
}
