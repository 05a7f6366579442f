/*
 * Drives the recent-files menu through a real frame and checks its labels, the load callback and
 * the stored record. Tests fill the menu from record or through AddFile(), then send menu commands
 * to the frame with Choose() and read the result back with Labels(). A message box expected from a
 * command gets its answer registered before the command is sent.
 */
#include "app/gui/RecentFilesMenu.h"

#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <wx/msgdlg.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecentFilesMenuTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip inside the base SetUp() only returns from that function, so it has to be checked
        // again here before the rest of the set-up runs.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.Create("dz_recent_menu_"));
        ASSERT_TRUE(file.Create(m_dir.Path() + "/GuiSettings.txt"));
    }

    std::string Make(const std::string& name)
    {
        std::string path = m_dir.Path() + "/" + name;
        std::ofstream(path) << "G0 X0\n";
        return path;
    }

    // Flattens the menu into strings in display order, with "---" for a separator, so one
    // comparison covers entries, order and the fixed tail. GetItemLabelText() leaves out mnemonic
    // marks and accelerators.
    std::vector<std::string> Labels(wxMenu& menu)
    {
        std::vector<std::string> labels;
        for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
            wxMenuItem* item = menu.FindItemByPosition(i);
            labels.push_back(item->IsSeparator() ? "---" : item->GetItemLabelText().utf8_string());
        }
        return labels;
    }

    // The event goes to the frame, as a real menu choice would, and is handled before this
    // returns, so callers can check the effects at once.
    void Choose(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        Frame()->ProcessWindowEvent(event);
    }

    GuiParameters record;
    ParaFile file;

private:
    TempFolder m_dir;
};

TEST_F(RecentFilesMenuTest, ShowsTheStoredListClosedUpNewestFirst)
{
    record.recentFiles[0] = "/nc/a.nc";
    record.recentFiles[3] = "/nc/b.nc";
    RecentFilesMenu menu(*Frame(), record, file);
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"/nc/a.nc", "/nc/b.nc", "---", "Clear history"}));
    menu.AddFile("/nc/c.nc");
    // b is already listed, so c, a, b becomes b, c, a with no second b.
    menu.AddFile("/nc/b.nc");
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"/nc/b.nc", "/nc/c.nc", "/nc/a.nc", "---", "Clear history"}));
}

TEST_F(RecentFilesMenuTest, ChoosingAnEntryLoadsItAndADeletedOneIsReportedAndRemoved)
{
    const std::string kept = Make("kept.nc");
    const std::string gone = Make("gone.nc");
    RecentFilesMenu menu(*Frame(), record, file);
    std::vector<std::string> loaded;
    menu.SetLoadCallback([&](const std::string& path) { loaded.push_back(path); });
    menu.AddFile(kept);
    menu.AddFile(gone);
    fs::remove(gone);

    // gone was added last and holds entry 0, which puts kept at entry 1.
    Choose(menu.EntryId(1));
    EXPECT_EQ(loaded, std::vector<std::string>{kept});

    std::string shown;
    // Must be in place before the choice below, since the box opens while that command is being
    // handled; the lambda keeps its message for the check.
    Dialogs().Answer("Error loading file", wxID_OK, [&](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(&d))
            shown = box->GetMessage().utf8_string();
    });
    Choose(menu.EntryId(0));
    EXPECT_EQ(shown, "File does not exist or access denied:\n" + gone);
    // Still one load: the missing file never reached the callback.
    EXPECT_EQ(loaded, std::vector<std::string>{kept});
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{kept, "---", "Clear history"}));
    // Removal closes up the record too: kept moves from slot 1 to slot 0 and slot 1 is blanked.
    EXPECT_EQ(record.recentFiles[0], kept);
    EXPECT_EQ(record.recentFiles[1], "");
}

TEST_F(RecentFilesMenuTest, ClearHistoryEmptiesTheMenuAndTheNextLoadSavesOnlyThatFile)
{
    RecentFilesMenu menu(*Frame(), record, file);
    menu.AddFile("/nc/a.nc");
    menu.AddFile("/nc/b.nc");
    Choose(menu.ClearId());
    EXPECT_EQ(Labels(menu), (std::vector<std::string>{"---", "Clear history"}));
    // Clearing empties the menu but not the record, which keeps b until the next AddFile() stores
    // c in slot 0 and blanks the rest of the old list.
    EXPECT_EQ(record.recentFiles[0], "/nc/b.nc");
    menu.AddFile("/nc/c.nc");
    EXPECT_EQ(record.recentFiles[0], "/nc/c.nc");
    EXPECT_EQ(record.recentFiles[1], "");
}

} // namespace
