/*
 * Checks the recent-files list both in memory and as it comes back from its settings file. The
 * tests build a RecentFilesList over the fixture's record and open settings file, change it, and
 * compare Entries(), which runs newest first. Where persistence matters, AfterRestart() reads the
 * same path again into fresh objects. The list shares the record with the test, so slots can be
 * filled beforehand or inspected afterwards.
 */
#include "app/RecentFilesList.h"

#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A settings file of its own, reopened from disk as a restart would.
class RecentFilesListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Create("dz_recent_"));
        m_path = m_dir.Path() + "/GuiSettings.txt";
        ASSERT_TRUE(m_file.Create(m_path));
    }

    // Uses a second ParaFile and GuiParameters, so the result depends on what reached the disk and
    // not on what record or m_file hold in memory. The open is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::vector<std::string> AfterRestart()
    {
        ParaFile file;
        EXPECT_TRUE(file.Open(m_path));
        GuiParameters reloaded;
        reloaded.Load(file);
        return RecentFilesList(reloaded, file).Entries();
    }

    std::string Make(const std::string& name)
    {
        std::string path = m_dir.Path() + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out.
        std::ofstream(path) << "G0 X0\n";
        return path;
    }

    GuiParameters record;
    ParaFile m_file;

private:
    TempFolder m_dir;
    std::string m_path;
};

TEST_F(RecentFilesListTest, EleventhFileDropsTheOldest)
{
    RecentFilesList list(record, m_file);
    // Eleven adds against ten places: 0 falls out, and 10 down to 1 remain.
    for (int i = 0; i < 11; ++i)
        list.Add("/nc/" + std::to_string(i) + ".nc");
    std::vector<std::string> expected;
    for (int i = 10; i >= 1; --i)
        expected.push_back("/nc/" + std::to_string(i) + ".nc");
    EXPECT_EQ(list.Entries(), expected);
    EXPECT_EQ(AfterRestart(), expected);
}

TEST_F(RecentFilesListTest, DuplicateMovesToTheTopAndCaseMatters)
{
    RecentFilesList list(record, m_file);
    list.Add("/nc/a.nc");
    list.Add("/nc/b.nc");
    // Adding a again turns b, a into a, b instead of making a third entry; A then counts as a
    // different path.
    list.Add("/nc/a.nc");
    list.Add("/nc/A.nc");
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/nc/A.nc", "/nc/a.nc", "/nc/b.nc"}));
    EXPECT_EQ(record.recentFiles[0], "/nc/A.nc");
    EXPECT_EQ(record.recentFiles[3], "");
}

TEST_F(RecentFilesListTest, StoredGapsAreClosedUp)
{
    // Slots 1, 4 and 9 become entries 0, 1 and 2, keeping their order.
    record.recentFiles[1] = "/nc/one.nc";
    record.recentFiles[4] = "/nc/four.nc";
    record.recentFiles[9] = "/nc/nine.nc";
    RecentFilesList list(record, m_file);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/nc/one.nc", "/nc/four.nc", "/nc/nine.nc"}));
}

TEST_F(RecentFilesListTest, DeletedFileLeavesTheListForGood)
{
    const std::string kept = Make("kept.nc");
    const std::string gone = Make("gone.nc");
    RecentFilesList list(record, m_file);
    list.Add(kept);
    list.Add(gone);
    // Removed only after both adds, so it is Choose() that meets the missing file.
    fs::remove(gone);

    EXPECT_TRUE(list.Choose(kept));
    EXPECT_FALSE(list.Choose(gone));
    EXPECT_EQ(list.Entries(), std::vector<std::string>{kept});
    EXPECT_EQ(AfterRestart(), std::vector<std::string>{kept});
}

TEST_F(RecentFilesListTest, ClearIsWrittenOnlyByTheNextLoad)
{
    RecentFilesList list(record, m_file);
    list.Add("/nc/a.nc");
    list.Add("/nc/b.nc");
    list.Clear();
    EXPECT_TRUE(list.Entries().empty());
    // Clear() leaves the file as it was, so a restart here still brings back b and a; the next
    // Add() writes a list holding c alone.
    EXPECT_EQ(AfterRestart(), (std::vector<std::string>{"/nc/b.nc", "/nc/a.nc"}));
    list.Add("/nc/c.nc");
    EXPECT_EQ(AfterRestart(), std::vector<std::string>{"/nc/c.nc"});
}

} // namespace
