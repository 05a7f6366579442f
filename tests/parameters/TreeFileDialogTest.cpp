// The predefined-sets dialog and the first start it serves.

#include "parameters/gui/TreeFileDialog.h"
#include "parameters/FirstStart.h"
#include "parameters/GeneralSettings.h"

#include "ParameterGuiFixture.h"
#include "support/gui/Screenshot.h"

#include <wx/treectrl.h>

namespace fs = std::filesystem;
using paramtest::WriteBytes;

namespace {

// Supplies a small tree of sets and the operator's actions in it. The tests run a real FirstStart
// with the dialog as its chooser, so they cover the way from a click to the imported parameters.
class TreeFileDialogTest : public ParameterGuiTest {
protected:
    void MakeDefaults()
    {
        // One group with two sets, an Addons folder that the tree must not show, and one set
        // outside any group. There is no default mill among them, so the dialog opens with nothing
        // chosen.
        const std::string base = m_folder + "/defaults";
        fs::create_directories(base + "/Maker");
        fs::create_directories(base + "/Addons");
        WriteBytes(base + "/Maker/Type A.ini", "[MachineParameters]\nMachineDescr=Type A\n[ToolList]\nnumTools=0\n");
        WriteBytes(base + "/Maker/Type B.ini", "[MachineParameters]\nMachineDescr=Type B\n");
        WriteBytes(base + "/Addons/x.ini", "");
        WriteBytes(base + "/plain.ini", "[MachineParameters]\nMachineDescr=plain\n");
    }
    static void Select(TreeFileDialog& dialog, const std::vector<std::string>& path)
    {
        const wxTreeItemId item = dialog.FindItem(path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(item.IsOk());
        dialog.Tree()->SelectItem(item);
        // The event is also sent by hand, so the dialog's handler runs whether or not SelectItem
        // raises one itself. The handler may therefore run twice for one selection.
        wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, dialog.Tree(), item);
        dialog.Tree()->ProcessWindowEvent(event);
    }
    // Return typed in the tree, as the toolkit delivers it: the key, then its
    // character when nobody took the key.
    static void PressReturn(TreeFileDialog& dialog)
    {
        wxTreeCtrl& tree = *dialog.Tree();
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_RETURN;
        down.SetEventObject(&tree);
        // The key counts as taken only if a handler processed it without skipping it. In that case
        // no character follows.
        if (tree.GetEventHandler()->ProcessEvent(down) && !down.GetSkipped())
            return;
        wxKeyEvent typed(wxEVT_CHAR);
        typed.m_keyCode = WXK_RETURN;
        typed.m_uniChar = WXK_RETURN;
        typed.SetEventObject(&tree);
        tree.GetEventHandler()->ProcessEvent(typed);
    }
};

TEST_F(TreeFileDialogTest, FirstStartImportsTheSetChosenInTheTree)
{
    // Without an empty folder there would be no first start to test.
    ASSERT_TRUE(m_setup.m_firstStart) << "the parameter folder starts empty";
    MakeDefaults();
    FirstStart step(Archive(), TreeFileDialog::Chooser(Frame()));
    // The steps are registered before Run and carried out while Run holds the dialog open.
    Dialogs().Expect("Predefined parameters", [&](wxDialog& d) {
        auto& dialog = static_cast<TreeFileDialog&>(d);
        EXPECT_FALSE(dialog.FindItem({"Addons"}).IsOk());
        // Without a default mill there is no choice yet, so OK starts disabled.
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
        Select(dialog, {"Maker", "Type B"});
        Select(dialog, {"Maker"}); // a group: OK off, the choice kept
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
        // The file of the last set chosen is still reported while a group is selected, so the
        // state of OK has to be checked separately.
        EXPECT_EQ(dialog.GetSelectedFile(), m_folder + "/defaults/Maker/Type B.ini");
        Select(dialog, {"Maker", "Type A"});
        EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
        dialog.Tree()->ExpandAll();
        SaveScreenshot(&d);
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(step.GetConfigPath(), m_folder + "/defaults/Maker/Type A.ini");
    // The import must reach both the parameter file on disk and the values the store gives out.
    EXPECT_EQ(paramtest::KeysOfFile(m_folder + "/ParameterTable.txt").at("MachineDescr"), "Type A");
    EXPECT_EQ(m_setup.m_store->Current()->general->MachineDescr, "Type A");
}

TEST_F(TreeFileDialogTest, TheDefaultMillIsOfferedSelectedAndCancelOrEscTakeIt)
{
    MakeDefaults();
    // With this set present the dialog has a default, which the other tests here lack.
    fs::create_directories(m_folder + "/defaults/Mill");
    WriteBytes(m_folder + "/defaults/Mill/Mill 3-axis.ini", "[MachineParameters]\nMachineDescr=default mill\n");
    // The values are a key code and a button id. They only choose the branch below, and the second
    // pass repeats the first start in the same folder.
    for (const int key : {int(WXK_ESCAPE), int(wxID_CANCEL)}) {
        FirstStart step(Archive(), TreeFileDialog::Chooser(Frame()));
        Dialogs().Expect("Predefined parameters", [&](wxDialog& d) {
            auto& dialog = static_cast<TreeFileDialog&>(d);
            EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled()) << "the default is ready to take";
            EXPECT_EQ(dialog.Tree()->GetSelection(), dialog.FindItem({"Mill", "Mill 3-axis"}));
            // Another set is chosen first. Getting the default mill in the end then shows that
            // cancelling dropped that choice.
            Select(dialog, {"Maker", "Type B"});
            if (key == wxID_CANCEL) {
                GuiAct::Press(d, wxID_CANCEL);
                return;
            }
            // Esc is sent as a char hook event, which travels up from the tree to the dialog
            // before normal key handling.
            wxKeyEvent esc(wxEVT_CHAR_HOOK);
            esc.m_keyCode = WXK_ESCAPE;
            esc.SetEventObject(dialog.Tree());
            dialog.Tree()->GetEventHandler()->ProcessEvent(esc);
        });
        // Cancelling still counts as an import, because the default mill is taken.
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.GetConfigPath(), m_folder + "/defaults/Mill/Mill 3-axis.ini") << key;
        EXPECT_EQ(m_setup.m_store->Current()->general->MachineDescr, "default mill");
    }
}

// Return in the tree takes the chosen set as OK does; on a group it leaves
// the dialog open.
TEST_F(TreeFileDialogTest, ReturnInTheTreeTakesTheChosenSet)
{
    MakeDefaults();
    FirstStart step(Archive(), TreeFileDialog::Chooser(Frame()));
    // Noted while the dialog is open and checked after Run, when the dialog itself can no longer
    // be asked.
    bool openOnGroup = false;
    Dialogs().Expect("Predefined parameters", [&](wxDialog& d) {
        auto& dialog = static_cast<TreeFileDialog&>(d);
        dialog.Tree()->SetFocus();
        Select(dialog, {"Maker"});
        PressReturn(dialog);
        // Still modal means that Return on the group did not end the dialog.
        openOnGroup = d.IsModal();
        Select(dialog, {"Maker", "Type B"});
        // No button is pressed in this test, so this Return alone has to close the dialog with
        // Type B.
        PressReturn(dialog);
    });
    EXPECT_TRUE(step.Run());
    EXPECT_TRUE(openOnGroup) << "Return on a group closed the dialog";
    EXPECT_EQ(step.GetConfigPath(), m_folder + "/defaults/Maker/Type B.ini");
    EXPECT_EQ(m_setup.m_store->Current()->general->MachineDescr, "Type B");
}

} // namespace
