// Finding the external editor: on the search path for a bare name, as an
// executable regular file for a path.

#include "parameters/EditorProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class EditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("editor_program_test-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "bin one");
        fs::create_directories(m_dir / "bin two");
        fs::create_directories(m_dir / "bin two" / "folder");
        Make(m_dir / "bin one" / "plain", false);
        Make(m_dir / "bin two" / "plain", true);
        Make(m_dir / "bin two" / "my editor", true);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static void Make(const fs::path& file, bool executable)
    {
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    std::string P(const std::string& rel) const { return (m_dir / rel).string(); }

    fs::path m_dir;
};

TEST_F(EditorProgramTest, FindsNamesAndPaths)
{
    const std::string search = P("bin one") + ":" + P("bin two");
    const struct {
        std::string name;
        std::string found;
    } cases[] = {
        {"plain", P("bin two/plain")},         // the first entry's file is not executable
        {"my editor", P("bin two/my editor")}, // a blank in the name
        {P("bin two/my editor"), P("bin two/my editor")},
        {P("bin one/plain"), ""}, // not executable
        {P("bin two/folder"), ""},
        {"folder", ""},
        {P("bin two/missing"), ""},
        {"missing", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorProgram::Find(c.name, search), c.found) << c.name;
}

} // namespace
