// The parameter file dialog: section boxes, export and import, desktop icons.

#include "parameters/gui/ParaFileDialog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterSections.h"

#include "ParameterGuiFixture.h"
#include "support/UnwritableFolder.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
namespace PS = ParameterSections;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

using ParaFileDialogTest = ParameterGuiTest;

TEST_F(ParaFileDialogTest, ImportOffersOnlyTheSectionsOfTheFile)
{
    // Two known sections are enough to show both sides: their boxes come up enabled and ticked,
    // while the others stay disabled and empty.
    const std::string file = m_tree.Path() + "/two.ini";
    WriteBytes(file, "[MachineParameters]\nMachineDescr=From file\n[Icons]\nFilename=a.png\nFilesize=1\n41\n");
    m_gui.exportParaPath = file;
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    // The reaction is registered before ShowImport() because that call returns only when the
    // dialog has closed; the checks and clicks run while it is open.
    Dialogs().Expect("Import Parameters", [&](wxDialog& d) {
        for (int box = 0; box < SectionBoxes::NumBoxes; ++box) {
            const bool offered = box == BoxOf(PS::MachineParameters) || box == BoxOf(PS::Icons);
            EXPECT_EQ(dialog.SectionBox(box)->IsEnabled(), offered) << box;
            EXPECT_EQ(dialog.SectionBox(box)->GetValue(), offered) << box;
        }
        // Only some of the boxes are ticked, so the box for all of them shows its middle state.
        EXPECT_EQ(dialog.SelectAllBox()->Get3StateValue(), wxCHK_UNDETERMINED);
        EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
        SaveScreenshot(&d);
        // Icons is unticked although the file holds it, so the import has to follow the boxes and
        // not the file's contents.
        Click(dialog.SectionBox(BoxOf(PS::Icons)), false);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(dialog.ShowImport());
    EXPECT_EQ(m_setup.m_store->Current()->general->MachineDescr, "From file");
    EXPECT_FALSE(fs::exists(m_folder + "/icons/a.png")) << "the unticked section stays out";

    // A file that cannot be read or holds nothing known disables OK.
    for (const std::string& bad : {m_tree.Path() + "/missing.ini", m_tree.Path() + "/nope/x.ini", std::string()}) {
        // ChangeValue() sends no text event in wxWidgets, so the dialog has to be told to look at
        // the path again.
        dialog.FileField()->ChangeValue(wxString::FromUTF8(bad));
        dialog.UpdateFileState();
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled()) << bad;
    }
}

// An archive larger than a settings file may be is not read to offer its
// sections: the operator is told its size, and OK stays off.
TEST_F(ParaFileDialogTest, AnArchiveTooLargeToReadIsNamedWithItsSize)
{
    const std::string file = m_tree.Path() + "/huge.ini";
    WriteBytes(file, "[MachineParameters]\nMachineDescr=From file\n");
    // The file is stretched to one byte over the limit. It still begins with a valid section, so
    // only its size can be the reason for the refusal.
    fs::resize_file(file, ParaFile::MaxFileBytes + 1);
    m_gui.exportParaPath = file;
    // The description before the attempt is kept to show at the end that nothing was imported.
    const std::string description = m_setup.m_store->Current()->general->MachineDescr;
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    std::string told;
    Dialogs().Answer("Import settings", wxID_OK, [&told](wxDialog& box) {
        // The cast to a reference throws if some other kind of dialog turns up under this title.
        told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    Dialogs().Expect("Import Parameters", [&](wxDialog& d) {
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_FALSE(dialog.ShowImport());
    // Nothing pending means that both the message and the dialog really appeared.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(told.find(file), std::string::npos) << told;
    EXPECT_NE(told.find(std::to_string(ParaFile::MaxFileBytes + 1) + " bytes"), std::string::npos) << told;
    EXPECT_EQ(m_setup.m_store->Current()->general->MachineDescr, description);
}

TEST_F(ParaFileDialogTest, SelectAllHasThreeStates)
{
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    dialog.SetSectionBoxes(PS::All);
    EXPECT_EQ(dialog.SelectAllBox()->Get3StateValue(), wxCHK_CHECKED);
    Click(dialog.SectionBox(0), false);
    EXPECT_EQ(dialog.SelectAllBox()->Get3StateValue(), wxCHK_UNDETERMINED);
    // The click goes by what is ticked at that moment, not by the value passed: the same call
    // first clears a partly ticked set and then, with nothing ticked, selects everything.
    Click(dialog.SelectAllBox(), true); // some ticked: untick all
    EXPECT_EQ(dialog.GetSelectedSections(), 0);
    EXPECT_EQ(dialog.SelectAllBox()->Get3StateValue(), wxCHK_UNCHECKED);
    Click(dialog.SelectAllBox(), true); // none ticked: tick all
    EXPECT_EQ(dialog.GetSelectedSections(), PS::All);
    EXPECT_EQ(dialog.SelectAllBox()->Get3StateValue(), wxCHK_CHECKED);
}

TEST_F(ParaFileDialogTest, SaveExportsAndSetsTheFullBackupFlagOnlyWithEveryBox)
{
    // The folder has to exist, since a path into a missing folder keeps OK disabled.
    fs::create_directories(m_tree.Path() + "/backup");
    const std::string file = m_tree.Path() + "/backup/full.ini";
    // The order matters: the round without Hotkeys creates the file, and the round with every box
    // replaces it. That is why only the second one meets the question about overwriting.
    for (const bool everyBox : {false, true}) {
        // The flag is cleared in each round, so a true value at the end can only come from that
        // round's export.
        m_gui.fullBackupDone = false;
        ParaFileDialog dialog(Frame(), Archive(), m_gui);
        Dialogs().Expect("Export Parameters", [&](wxDialog& d) {
            EXPECT_EQ(d.FindWindow(wxID_OK)->GetLabel(), "Save");
            dialog.FileField()->ChangeValue(wxString::FromUTF8(file));
            dialog.UpdateFileState();
            if (!everyBox)
                Click(dialog.SectionBox(BoxOf(PS::Hotkeys)), false);
            if (everyBox)
                SaveScreenshot(&d);
            GuiAct::Press(d, wxID_OK);
        });
        // Typed, not picked in the chooser: the second export asks before it replaces the first.
        if (everyBox)
            Dialogs().Answer("Export settings", wxID_YES);
        ASSERT_TRUE(dialog.ShowExport(PS::All));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(m_gui.fullBackupDone, everyBox);
        EXPECT_EQ(m_gui.exportParaPath, file);
        const std::string text = ReadBytes(file);
        EXPECT_NE(text.find("[MachineParameters]"), std::string::npos);
        // Hotkeys must be in the file exactly when its box was ticked, which also proves that the
        // second export replaced the first.
        EXPECT_EQ(text.find("[Hotkeys]") != std::string::npos, everyBox);
    }
}

// An export may not land on a table file of the parameter folder, nor where
// the next export would carry it along as a macro or icon file: the operator
// is told why, the dialog comes back and nothing there changes.
TEST_F(ParaFileDialogTest, ExportRefusesATableFileOrACarriedFileAsTarget)
{
    WriteBytes(m_folder + "/macros/probe.txt", "G0 X1\n");
    WriteBytes(m_folder + "/icons/probe.png", "PNG");
    const struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {m_folder + "/GuiSettings.txt", "table file"},
        {m_folder + "/ToolTable.txt", "table file"},
        {m_folder + "/macros/../ParameterTable.txt", "table file"},
        {m_folder + "/macros/probe.txt", "macro file"},
        {m_folder + "/macros/backup.txt", "macro file"},
        {m_folder + "/icons/backup.png", "icon file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The state before the attempt is recorded, because a refused target must stay absent if
        // it was absent and keep its bytes if it was there.
        const bool existed = fs::exists(c.target);
        const std::string before = existed ? ReadBytes(c.target) : std::string();
        ParaFileDialog dialog(Frame(), Archive(), m_gui);
        std::string told;
        // Three reactions are lined up under the same title, in the order of appearance: the
        // dialog with the bad target, the message with the reason, and the dialog again, which is
        // then cancelled.
        Dialogs().Expect("Export Parameters", [&](wxDialog& d) {
            dialog.FileField()->ChangeValue(wxString::FromUTF8(c.target));
            dialog.UpdateFileState();
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Answer("Export Parameters", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        Dialogs().Expect("Export Parameters", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
        EXPECT_FALSE(dialog.ShowExport(PS::All));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        EXPECT_EQ(fs::exists(c.target), existed);
        if (existed) {
            EXPECT_EQ(ReadBytes(c.target), before);
        }
        // Reactions left over from one target must not answer the dialogs of the next.
        Dialogs().Reset();
    }
    // The same names elsewhere are ordinary archives.
    const std::string elsewhere = m_tree.Path() + "/GuiSettings.txt";
    // This calls the archive directly, without the dialog: a table file's name is refused for its
    // place in the parameter folder, not for the name itself.
    EXPECT_TRUE(Archive().Export(elsewhere, PS::All)) << Archive().GetLastError();
    EXPECT_NE(ReadBytes(elsewhere).find("[MachineParameters]"), std::string::npos);
}

// A path typed into the field, without Enter or the chooser, is taken.
TEST_F(ParaFileDialogTest, ATypedPathEnablesSave)
{
    const std::string file = m_tree.Path() + "/typed.ini";
    // Without a remembered path the field starts empty, so OK can become enabled only through the
    // typing below.
    m_gui.exportParaPath.clear();
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    Dialogs().Expect("Export Parameters", [&](wxDialog& d) {
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled()) << "no file yet";
        // Typing goes through the control like an operator's input, so UpdateFileState() is not
        // called here as it is after ChangeValue().
        GuiAct::TypeText(*dialog.FileField(), file);
        EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
        GuiAct::TypeText(*dialog.FileField(), m_tree.Path() + "/nope/x.ini");
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled()) << "no such folder";
        // A bare file name is refused although the same name with its folder is accepted: the
        // dialog wants to know where the file goes.
        GuiAct::TypeText(*dialog.FileField(), "typed.ini");
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled()) << "no folder at all";
        GuiAct::TypeText(*dialog.FileField(), file);
        GuiAct::Press(d, wxID_OK);
        // If OK did not close the dialog, it is ended here, so the test fails at the assertion
        // below instead of waiting forever.
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(dialog.ShowExport(PS::All));
    EXPECT_NE(ReadBytes(file).find("[MachineParameters]"), std::string::npos);
}

TEST_F(ParaFileDialogTest, CancelWritesNothing)
{
    const std::string file = m_tree.Path() + "/never.ini";
    // The remembered path must survive a cancelled dialog even though the field held another one.
    m_gui.exportParaPath = "/old/path.ini";
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    Dialogs().Expect("Export Parameters", [&](wxDialog& d) {
        dialog.FileField()->ChangeValue(wxString::FromUTF8(file));
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_FALSE(dialog.ShowExport(PS::All));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(m_gui.exportParaPath, "/old/path.ini");
}

TEST_F(ParaFileDialogTest, DemoModeLeavesModuleAddressesOut)
{
    // Demo mode is switched on before the dialog is built, and the export still asks for all
    // sections, so it is the dialog that has to drop this one.
    m_setup.m_store->EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    Dialogs().Expect("Export Parameters", [&](wxDialog& d) {
        EXPECT_FALSE(dialog.SectionBox(BoxOf(PS::ModuleAddresses))->IsEnabled());
        EXPECT_FALSE(dialog.SectionBox(BoxOf(PS::ModuleAddresses))->GetValue());
        // Another section stays ticked, which shows that demo mode does not simply clear the whole
        // selection.
        EXPECT_TRUE(dialog.SectionBox(BoxOf(PS::ToolList))->GetValue());
        GuiAct::Press(d, wxID_CANCEL);
    });
    dialog.ShowExport(PS::All);
}

// A name with a folder part cannot name one archive and its entry: it is
// refused like any name a file cannot hold, and nothing is written.
TEST_F(ParaFileDialogTest, DesktopIconNameWithAFolderPartWritesNothing)
{
    const std::string data = Utils::GetUserDataFolder();
    // The folder exists, so "sub/inner" could be written there; a failure then comes from the name
    // and not from a missing folder.
    fs::create_directories(data + "/sub");
    for (const std::string name : {"../escaped", "sub/inner"}) {
        SCOPED_TRACE(name);
        ParaFileDialog dialog(Frame(), Archive(), m_gui);
        dialog.AllowIcons(true);
        dialog.IconNameField()->ChangeValue(wxString::FromUTF8(name));
        std::string told;
        Dialogs().Answer("Desktop-Icon warning", wxID_YES);
        // The operator first agrees to the warning and is then told about the failure, so the
        // refusal comes after the question.
        Dialogs().Answer("Save Desktop Icon", wxID_OK,
                         [&told](wxDialog& d) { told = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        EXPECT_FALSE(dialog.CreateIcon());
        EXPECT_EQ(told, "Could not create icon file.");
        EXPECT_FALSE(fs::exists(data + "/" + name + ".ini"));
        // The desktop entry is looked for under the last part of the name, "escaped" or "inner",
        // because it could have been written even when the archive was refused.
        const std::string last = fs::path(name).filename().string();
        EXPECT_FALSE(fs::exists(m_tree.Path() + "/data/applications/" + last + ".desktop"));
    }
}

TEST_F(ParaFileDialogTest, DesktopIconWritesTheArchiveAndAValidEntry)
{
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    dialog.AllowIcons(true);
    dialog.IconNameField()->ChangeValue("my mill");
    // The first attempt answers No and the second Yes with the same name, so the missing file
    // after the first is due to the answer alone.
    Dialogs().Answer("Desktop-Icon warning", wxID_NO);
    EXPECT_FALSE(dialog.CreateIcon());
    EXPECT_FALSE(fs::exists(Utils::GetUserDataFolder() + "/my_mill.ini")) << "No writes nothing";

    Dialogs().Answer("Desktop-Icon warning", wxID_YES);
    Dialogs().Answer("Save Desktop Icon", wxID_OK);
    ASSERT_TRUE(dialog.CreateIcon());
    // The blank became an underscore, and the field shows the name really used; the archive and
    // the entry share it.
    EXPECT_EQ(dialog.IconNameField()->GetValue(), "my_mill");
    const std::string archive = Utils::GetUserDataFolder() + "/my_mill.ini";
    EXPECT_NE(ReadBytes(archive).find("[MachineParameters]"), std::string::npos);
    const std::string entry = m_tree.Path() + "/data/applications/my_mill.desktop";
    ASSERT_TRUE(fs::exists(entry));
    // The entry must contain the full path of the archive, since that ties the icon to its
    // settings.
    EXPECT_NE(ReadBytes(entry).find(archive), std::string::npos);
    // An outside program judges the entry's format. It has to be installed: the shell returns a
    // non-zero status for a missing program too, and the check would fail.
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "' >/dev/null 2>&1").c_str()), 0);

    dialog.IconNameField()->ChangeValue("");
    // An empty name is noticed only after the warning was accepted, so two boxes are answered here
    // as well.
    Dialogs().Answer("Desktop-Icon warning", wxID_YES);
    Dialogs().Answer("Save Desktop Icon", wxID_OK, [](wxDialog& d) {
        EXPECT_EQ(static_cast<wxMessageDialog&>(d).GetMessage(), "Please provide a name for the icon");
    });
    EXPECT_FALSE(dialog.CreateIcon());
}

// The entry's copy on a desktop that cannot be written is told, naming the
// file; no success is claimed.
TEST_F(ParaFileDialogTest, DesktopIconOnADesktopThatCannotBeWrittenIsTold)
{
    const std::string desktop = m_tree.Path() + "/desktop";
    fs::create_directories(desktop);
    // This line in the user's folder settings names the test's own folder as the desktop, so the
    // entry's copy is meant to land there.
    WriteBytes(m_tree.Path() + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop + "\"\n");
    const UnwritableFolder locked(desktop);
    // If the folder still takes new files, the copy would succeed and the test could show nothing,
    // so it is skipped.
    if (!locked.Holds())
        GTEST_SKIP() << "no folder here refuses new files";
    ParaFileDialog dialog(Frame(), Archive(), m_gui);
    dialog.AllowIcons(true);
    dialog.IconNameField()->ChangeValue("my mill");
    Dialogs().Answer("Desktop-Icon warning", wxID_YES);
    std::string shown;
    // Only this box is expected after the warning; the usual "Save Desktop Icon" message has no
    // answer prepared.
    Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    EXPECT_FALSE(dialog.CreateIcon());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(shown.find(desktop + "/my_mill.desktop"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(desktop + "/my_mill.desktop"));
}

} // namespace
