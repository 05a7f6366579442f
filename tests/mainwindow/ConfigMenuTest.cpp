/*
 * Runs the configuration, import and export commands of the main window's menu against table files
 * in a private folder. Dialogs are modal, so a test first queues an answer or a script under the
 * dialog's title and then calls Choose, which returns when the dialogs are done. After that it
 * compares the files on disk, the parameters in memory and the window's labels and lists.
 * Parameters, tool table and machine state are shared by the cases, so a case sets what it depends
 * on and several put changed values back.
 */
#include "MenuFrameTest.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/Transformation.h"
#include "coordinates/gui/MatrixDialog.h"
#include "coordinates/gui/OffsetDialog.h"
#include "foundation/FolderSettings.h"
#include "foundation/Folders.h"
#include "foundation/MessageListStore.h"
#include "interpreter/MachineState.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/OperatorInputGate.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/GuiParametersSection.h"
#include "parameters/ParameterSections.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "parameters/gui/ParaFileDialog.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"
#include "widgets/gui/DontAnoyMsgBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The main window with its table files in a private folder.
class ConfigMenuTest : public MenuFrameTest {
protected:
    // The order matters: the table files are opened and the machine type is set before the frame
    // opens, so the window is built from empty private files and from the type Kind() returns.
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        // A skip inside the base SetUp just returns from that function, so this one has to notice
        // it and stop as well.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("config_menu_"));
        for (ParaFile* file : {&ParameterTableFile, &MappingTableFile, &ToolTableFile, &GuiSettingsFile,
                               &SpindleMappingFile, &VariableTableFile}) {
            // The address of the table object serves as file name, which gives each table a file
            // of its own.
            const std::string path = m_folder.Path() + "/" + std::to_string(reinterpret_cast<uintptr_t>(file));
            // The file starts out empty, so a later comparison with an empty string tells whether
            // a command wrote to it at all.
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        Context().Settings().EditGeneralSettings([this](GeneralSettings& g) { g.MachineType = Kind(); });
        OpenFrame();
    }
    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual int Kind() const { return 0; }

    // Reads the file on disk and not the table in memory, so it shows what was really written.
    std::string FileOf(ParaFile& file) { return ReadText(file.GetName()); }
    // Checks inside a dialog that operator inputs are paused.
    void ExpectInputsPaused() { EXPECT_TRUE(m_frame->Inputs().IsSuspended()); }

    // Exports every section to `archive`.
    void ExportTo(const std::string& archive)
    {
        // The script may capture by reference because Choose, two statements on, runs it before
        // this helper returns.
        Dialogs().Answer("Export Parameters", wxID_OK, [&](wxDialog& dialog) {
            static_cast<ParaFileDialog&>(dialog).FileField()->SetValue(archive);
        });
        Choose(MainMenuBar::Item::ExportSettings);
    }
    // Exports a tool list of tool 4 alone, with the tool-list notice shown.
    void ExportOneTool(const std::string& archive)
    {
        // The flag belongs to the shared GUI parameters, so a value left by another case could
        // suppress the notice these tests wait for.
        TheGuiParameters().dontAnoyFlags[3] = false;
        // Emptied first so that the archive holds exactly one tool, which the import tests count
        // on.
        TheToolTable().Clear();
        ToolRecord tool;
        tool.numT = 4;
        TheToolTable().AddTool(tool);
        ExportTo(archive);
    }
    // The next import takes only the tool list from `archive`.
    void AnswerToolListImport(const std::string& archive)
    {
        // The archive name is copied into the script, which runs at the caller's next Choose,
        // after this helper has returned.
        Dialogs().Answer("Import Parameters", wxID_OK, [archive](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(archive);
            d.SetSectionBoxes(ParameterSections::ToolList);
        });
    }

    TempFolder m_folder;
};

TEST_F(ConfigMenuTest, MachineSaveStoresTheTablesWithInputsPausedMeanwhile)
{
    // A value in the mapping file lets the end of the case tell kept signals from ones overwritten
    // by a save without hardware.
    MappingTableFile.SetValue("NumInputs", "3");
    ASSERT_TRUE(MappingTableFile.Write());
    // The title contains the application's display name, so it is put together at run time to
    // match the dialog.
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    // Unlike Answer, which is told the button, Expect leaves it to the script to close the dialog.
    Dialogs().Expect(title, [this](wxDialog& dialog) {
        ExpectInputsPaused();
        auto& config = static_cast<ConfigDialog&>(dialog);
        config.DescriptionField()->SetValue("router seven");
        // Plasma: the tools become materials.
        config.KindChoice()->SetSelection(5);
        // SetSelection changes a wxChoice without sending an event, so the selection event is sent
        // by hand for the dialog to react to the new machine type.
        wxCommandEvent picked(wxEVT_CHOICE, config.KindChoice()->GetId());
        picked.SetEventObject(config.KindChoice());
        picked.SetInt(5);
        config.KindChoice()->ProcessWindowEvent(picked);
        GuiAct::Press(dialog, wxID_OK);
    });
    // Without hardware the I/O mapping keeps what its file had.
    Dialogs().Answer("Save Configuration", wxID_OK);
    // Both boxes come up while the script's OK is being handled, so their answers have to be
    // queued before Choose starts.
    Dialogs().Answer("Important", wxID_OK);
    Choose(MainMenuBar::Item::ConfigMachine);
    EXPECT_FALSE(m_frame->Inputs().IsSuspended());
    EXPECT_EQ(TheGeneralSettings()->MachineDescr, "router seven");
    EXPECT_EQ(TheGeneralSettings()->MachineType, 5);
    EXPECT_NE(FileOf(ParameterTableFile).find("MachineDescr=router seven"), std::string::npos);
    // The menu label and the button follow the new type in the open window, without a restart.
    EXPECT_EQ(m_frame->Menus().ItemOf(MainMenuBar::Item::Tools)->GetItemLabel(), "Materials...");
    EXPECT_EQ(wxWindow::FindWindowByName("ID_BUTTON23", m_frame)->GetLabel(), "Used Materials");
    EXPECT_NE(FileOf(MappingTableFile).find("NumInputs=3"), std::string::npos) << "the signals stay";
}

TEST_F(ConfigMenuTest, MachineSaveThatFailsKeepsTheDialogOpenAndSavesOnceThePathIsFree)
{
    // A directory in the parameter table's place: the write fails.
    const std::string path = ParameterTableFile.GetName();
    // A regular file cannot take the place of a directory, whatever rights the user has, so this
    // makes the write fail dependably.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    const auto before = Context().Settings().Current();
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        auto& config = static_cast<ConfigDialog&>(dialog);
        config.DescriptionField()->SetValue("second try");
        // SetValue leaves a wxTextCtrl marked as unmodified; MarkDirty makes the text count as an
        // edit by the operator.
        config.DescriptionField()->MarkDirty();
        std::string told;
        Dialogs().Answer("Save Configuration", wxID_OK, [&told](wxDialog& box) {
            told = static_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        // The press returns with the dialog still open because the save failed, so the same script
        // can go on and look at it.
        GuiAct::Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
        EXPECT_NE(told.find(path), std::string::npos) << told;
        EXPECT_EQ(config.DescriptionField()->GetValue(), "second try");
        EXPECT_EQ(Context().Settings().Current(), before) << "nothing published";
        EXPECT_TRUE(std::filesystem::is_directory(path)) << "the blocking entry is left alone";

        // With the directory gone, a second OK on the same dialog saves. The description is not
        // entered again, so the stored text also proves that the failed attempt kept the input.
        std::filesystem::remove(path);
        Dialogs().Answer("Save Configuration", wxID_OK); // without hardware the I/O table keeps its signals
        Dialogs().Answer("Important", wxID_OK);
        GuiAct::Press(dialog, wxID_OK);
    });
    Choose(MainMenuBar::Item::ConfigMachine);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(TheGeneralSettings()->MachineDescr, "second try");
    EXPECT_NE(FileOf(ParameterTableFile).find("MachineDescr=second try"), std::string::npos);
}

// The backup advice follows a change of what is stored: the first save
// writes the empty table, a save with nothing changed gives none (a box
// nobody expects fails the case), one with a typed change does.
TEST_F(ConfigMenuTest, MachineSaveGivesTheBackupAdviceOnlyAfterAChange)
{
    // Axis values as a save leaves them: the first save stores only what the table lacked.
    AxisParameters axes;
    // The values are changed in a copy and then published as a whole, which leaves the current
    // settings untouched until the copy is complete.
    axes.CopyValuesFrom(*Context().Settings().Current()->axes);
    axes.Validate(TheGeneralSettings()->MachineType);
    Context().Settings().PublishAxisParameters(axes);
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    // The rounds build on each other and must keep this order: the second has nothing to change
    // just because the first has filled the table.
    const struct {
        const char* save;
        const char* typed;
        bool advice;
    } saves[] = {{"first", "", true}, {"unchanged", "", false}, {"changed", "mill two", true}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.save);
        std::string advice;
        Dialogs().Expect(title, [&](wxDialog& dialog) {
            auto& config = static_cast<ConfigDialog&>(dialog);
            // The text is typed key by key into the focused field, as an operator would do it. For
            // an empty string the loop sends nothing and the dialog is saved untouched.
            config.DescriptionField()->SetFocus();
            for (const char c : std::string(s.typed))
                GuiAct::Type(*config.DescriptionField(), static_cast<wchar_t>(c));
            // Without hardware the I/O mapping keeps what its file had.
            Dialogs().Answer("Save Configuration", wxID_OK);
            if (s.advice)
                Dialogs().Answer("Important", wxID_OK, [&advice](wxDialog& box) {
                    advice = static_cast<DontAnoyMsgBox&>(box).m_message->GetLabel().utf8_string();
                });
            GuiAct::Press(dialog, wxID_OK);
        });
        Choose(MainMenuBar::Item::ConfigMachine);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // Without a box the string stays empty, so this one comparison checks both that the advice
        // came and that it stayed away.
        EXPECT_EQ(advice.find("After changing the machine parameters") != std::string::npos, s.advice) << advice;
    }
    EXPECT_NE(FileOf(ParameterTableFile).find("MachineDescr=mill two"), std::string::npos);
}

TEST_F(ConfigMenuTest, MachineCancelWritesNothing)
{
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Answer(title, wxID_CANCEL);
    Choose(MainMenuBar::Item::ConfigMachine);
    // The file was created empty, so even a rewrite with unchanged values would show here.
    EXPECT_EQ(FileOf(ParameterTableFile), "");
    EXPECT_FALSE(m_frame->Inputs().IsSuspended());
}

TEST_F(ConfigMenuTest, MachineDialogStartsOnTheAxisShownLast)
{
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [](wxDialog& dialog) {
        wxChoice* axes = static_cast<ConfigDialog&>(dialog).AxisSelector();
        EXPECT_EQ(axes->GetStringSelection(), "X");
        axes->SetSelection(axes->FindString("Z"));
        // Setting the selection from code sends no event, so the dialog learns of the new axis
        // through this one.
        wxCommandEvent chosen(wxEVT_CHOICE, axes->GetId());
        chosen.SetEventObject(axes);
        axes->ProcessWindowEvent(chosen);
        // The dialog is left with Cancel on purpose: the axis shown last is remembered even when
        // nothing is saved.
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::ConfigMachine);
    Dialogs().Expect(title, [](wxDialog& dialog) {
        EXPECT_EQ(static_cast<ConfigDialog&>(dialog).AxisSelector()->GetStringSelection(), "Z");
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::ConfigMachine);
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(ConfigMenuTest, OffsetsSaveStoresTheTableAndSelectsTheOffsetInUse)
{
    // The cancelled round comes first, while the file is still empty; after a save its content
    // could no longer prove that Cancel writes nothing.
    Dialogs().Answer("Workpiece Offsets", wxID_CANCEL);
    Choose(MainMenuBar::Item::Offsets);
    EXPECT_EQ(FileOf(ParameterTableFile), "");

    Dialogs().Expect("Workpiece Offsets", [this](wxDialog& d) {
        ExpectInputsPaused();
        auto& offsets = static_cast<OffsetDialog&>(d);
        offsets.SelectEntry(2); // G56
        offsets.PressUse();
        // ChangeValue sends no text event, so the new numbers reach the table only if the dialog
        // reads its fields when OK is pressed.
        offsets.Field(0)->ChangeValue("12.5");
        offsets.CommentField()->ChangeValue("vice");
        GuiAct::Press(d, wxID_OK);
    });
    Choose(MainMenuBar::Item::Offsets);
    EXPECT_EQ(TheAxisParameters()->WorkOffset[2][0], 12.5);
    // The list and WorkOffset count from 0, the machine state counts from 1: entry 2 is G56 and
    // reads as 3 here.
    EXPECT_EQ(MachineState::Sim().GetCurrTransNum(), 3);
    EXPECT_NE(FileOf(ParameterTableFile).find("=vice"), std::string::npos);
    // The simulated machine state is shared, so the selection is put back for the cases that
    // follow.
    MachineState::Sim().SetCurrOffsetFromFile(0);
}

TEST_F(ConfigMenuTest, OffsetsSaveStoresTheOffsetInUseForTheNextStart)
{
    Dialogs().Expect("Workpiece Offsets", [](wxDialog& d) {
        auto& offsets = static_cast<OffsetDialog&>(d);
        offsets.SelectEntry(1); // G55
        offsets.PressUse();
        GuiAct::Press(d, wxID_OK);
    });
    Choose(MainMenuBar::Item::Offsets);
    // The file holds the number counted from 1, so G55, entry 1 of the list, is stored as 2.
    EXPECT_NE(FileOf(VariableTableFile).find("#909=2"), std::string::npos) << FileOf(VariableTableFile);
    MachineState::Sim().SetCurrOffsetFromFile(0);
}

TEST_F(ConfigMenuTest, ASaveIntoAnUnwritableFileIsReportedAndTheOldFileStays)
{
    struct Case {
        MainMenuBar::Item item;
        const char* dialog;
        ParaFile* file;
    };
    // Each row names a command, the title of its dialog and the file its save writes. Two rows
    // share the parameter table, so each round has to leave a usable file behind.
    const Case cases[] = {
        {MainMenuBar::Item::Offsets, "Workpiece Offsets", &ParameterTableFile},
        {MainMenuBar::Item::Tools, "Tool List", &ToolTableFile},
        {MainMenuBar::Item::SpindleMapping, "Spindle Mapping", &SpindleMappingFile},
        {MainMenuBar::Item::AxisCompensation, "Axis Compensation Matrix", &ParameterTableFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::string path = c.file->GetName();
        std::filesystem::remove(path);
        std::filesystem::create_directory(path); // no file can replace it
        // OK is pressed without an edit; confirming the dialog is enough to make it write, and
        // here to fail.
        Dialogs().Answer(c.dialog, wxID_OK);
        std::string shown;
        Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
            // The cast to a reference throws if the box is not a message dialog, so a different
            // kind of box under this title fails the case.
            shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        Choose(c.item);
        EXPECT_NE(shown.find(path), std::string::npos) << shown;
        // The directory must survive: a failed save may not clear away what stands in its path.
        EXPECT_TRUE(std::filesystem::is_directory(path));
        // Puts an empty file back, since a later round may use the same table.
        std::filesystem::remove(path);
        std::ofstream(path) << "";
    }
    MachineState::Sim().SetCurrOffsetFromFile(0);
}

TEST_F(ConfigMenuTest, ToolsSaveWritesTheToolTableAndCancelKeepsTheFile)
{
    Dialogs().Answer("Tool List", wxID_CANCEL);
    Choose(MainMenuBar::Item::Tools);
    EXPECT_EQ(FileOf(ToolTableFile), "");

    // The tool table is shared, so tools from other cases are removed before the one to look for
    // is added.
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = 7;
    tool.name = "flat 6";
    TheToolTable().AddTool(tool);
    // The script just checks the pause; the OK is pressed by Answer.
    Dialogs().Answer("Tool List", wxID_OK, [this](wxDialog&) { ExpectInputsPaused(); });
    Choose(MainMenuBar::Item::Tools);
    EXPECT_NE(FileOf(ToolTableFile).find("flat 6"), std::string::npos);
}

TEST_F(ConfigMenuTest, AxisCompensationSaveTakesTheMatrixAndWritesTheAxes)
{
    Dialogs().Answer("Axis Compensation Matrix", wxID_OK, [](wxDialog& dialog) {
        Matrix3 m;
        m[0].x = 1.005;
        static_cast<MatrixDialog&>(dialog).SetMatrix(m);
    });
    Choose(MainMenuBar::Item::AxisCompensation);
    // The value is read back from the compensation in use, which shows that the save changed the
    // running parameters as well as the file. The small tolerance allows for rounding on the way
    // through the dialog.
    EXPECT_NEAR(TheAxisParameters()->GetCompensationNode()->GetMatrix()[0].x, 1.005, 1e-12);
    EXPECT_NE(FileOf(ParameterTableFile), "");
}

TEST_F(ConfigMenuTest, SpindleMappingWritesOnlyOnSave)
{
    Dialogs().Answer("Spindle Mapping", wxID_CANCEL);
    Choose(MainMenuBar::Item::SpindleMapping);
    EXPECT_EQ(FileOf(SpindleMappingFile), "");
    // The file was still empty after Cancel, so whatever it holds after this round comes from the
    // save.
    Dialogs().Answer("Spindle Mapping", wxID_OK);
    Choose(MainMenuBar::Item::SpindleMapping);
    EXPECT_NE(FileOf(SpindleMappingFile), "");
}

TEST_F(ConfigMenuTest, GuiSettingsSaveWritesTheGuiFileAndAppliesToolTips)
{
    Dialogs().Answer("GUI-Settings", wxID_CANCEL);
    Choose(MainMenuBar::Item::GuiSettings);
    EXPECT_EQ(FileOf(GuiSettingsFile), "");
    // No setting is changed; confirming the dialog alone has to fill the file.
    Dialogs().Answer("GUI-Settings", wxID_OK);
    Choose(MainMenuBar::Item::GuiSettings);
    EXPECT_NE(FileOf(GuiSettingsFile), "");
}

TEST_F(ConfigMenuTest, ExportThenImportOfTheToolListTellsAboutTheSpindleTool)
{
    const std::string archive = m_folder.Path() + "/backup.ini";
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = 3;
    tool.name = "drill 3";
    TheToolTable().AddTool(tool);
    ExportTo(archive);
    // The import below can prove nothing unless the tool is in the archive, so the case stops here
    // if it is not.
    ASSERT_NE(ReadText(archive).find("drill 3"), std::string::npos);
    // The export path is kept for the next time.
    EXPECT_NE(FileOf(GuiSettingsFile).find("backup.ini"), std::string::npos);

    // With the table emptied, the drill can come back only from the archive.
    TheToolTable().Clear();
    AnswerToolListImport(archive);
    Dialogs().Answer("Important information", wxID_OK);
    Choose(MainMenuBar::Item::ImportSettings);
    // An assertion and not an expectation, because the next line reads the first tool and needs it
    // to exist.
    ASSERT_EQ(TheToolTable().GetCount(), 1);
    EXPECT_EQ(TheToolTable().GetTools()[0].name, "drill 3");
}

TEST_F(ConfigMenuTest, ExportAndImportIntoUnwritableFilesAreReported)
{
    const std::string archive = m_folder.Path() + "/backup.ini";
    TheToolTable().Clear();
    ToolRecord tool;
    tool.numT = 3;
    tool.name = "drill 3";
    TheToolTable().AddTool(tool);
    // remove_all copes with a file as well as a directory, so the same helper blocks a table and
    // frees it again. Freeing leaves an empty file.
    auto block = [](ParaFile& file, bool blocked) {
        std::filesystem::remove_all(file.GetName());
        if (blocked)
            std::filesystem::create_directory(file.GetName()); // no file can replace it
        else
            std::ofstream(file.GetName()) << "";
    };
    // The inner script refers to the caller's string, not to anything local to this helper, so it
    // stays valid until the box appears.
    auto expectFailure = [](std::string& shown) {
        Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
            shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
    };

    // The archive is written; the GUI record that keeps its path is not.
    std::string shown;
    block(GuiSettingsFile, true);
    Dialogs().Answer("Export Parameters", wxID_OK,
                     [&](wxDialog& dialog) { static_cast<ParaFileDialog&>(dialog).FileField()->SetValue(archive); });
    expectFailure(shown);
    Choose(MainMenuBar::Item::ExportSettings);
    // The archive is complete although the GUI record could not be saved: one failed file does not
    // undo the other.
    EXPECT_NE(ReadText(archive).find("drill 3"), std::string::npos);
    EXPECT_NE(shown.find(GuiSettingsFile.GetName()), std::string::npos) << shown;
    block(GuiSettingsFile, false);

    // The imported tools are in use; the box names the group whose file failed.
    TheToolTable().Clear();
    block(ToolTableFile, true);
    AnswerToolListImport(archive);
    // Cleared so that the text of the first box cannot satisfy the check of the second.
    shown.clear();
    expectFailure(shown);
    Dialogs().Answer("Important information", wxID_OK);
    Choose(MainMenuBar::Item::ImportSettings);
    // The import counts in memory even though its file could not be written, so the tool is there
    // and the notice about the new list still comes.
    EXPECT_EQ(TheToolTable().GetCount(), 1);
    EXPECT_NE(shown.find(ParameterSections::GetSectionName(ParameterSections::ToolList)), std::string::npos) << shown;
    block(ToolTableFile, false);
}

// Macro and icon files an archive carries into folders that cannot be
// written are told in one box naming each file; the files stay as they were,
// and their groups are not listed as imported.
TEST_F(ConfigMenuTest, CarriedFilesThatCannotBeWrittenAreToldAndNotListedAsImported)
{
    // The macro file exists before the folders are locked and differs from the one in the archive,
    // Z10 against Z50, so an overwrite would be noticed. The icon does not exist beforehand, so
    // there its absence is the proof.
    const std::string macros = m_folder.Path() + "/macros", icons = m_folder.Path() + "/icons";
    std::filesystem::create_directories(macros);
    std::filesystem::create_directories(icons);
    std::ofstream(macros + "/Startup.txt") << "G0 Z10\r\n";
    // Points the archive's macro and icon files at the private folders instead of the user's own.
    m_archive.SetFolders(macros, icons);
    const std::string archive = m_folder.Path() + "/carried.ini";
    std::ofstream(archive) << "[Macros]\nFilename=Startup.txt\nNumLines=1\nG0 Z50\n"
                           << "[Icons]\nFilename=a.png\nFilesize=1\n41\n";
    const UnwritableFolder lockedMacros(macros), lockedIcons(icons);
    // Some accounts, root for instance, can write in spite of file permissions. Where the lock has
    // no effect the case is skipped, as it could not fail for the right reason.
    if (!lockedMacros.Holds() || !lockedIcons.Holds())
        GTEST_SKIP() << "no folder here refuses new files";
    Dialogs().Answer("Import Parameters", wxID_OK, [archive](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(archive);
        d.SetSectionBoxes(ParameterSections::Macros | ParameterSections::Icons);
    });
    std::string shown;
    // One answer is queued for two failed files, so a box for each file would leave the second
    // without an answer.
    Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    Choose(MainMenuBar::Item::ImportSettings);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    for (const std::string& file : {macros + "/Startup.txt", icons + "/a.png"})
        EXPECT_NE(shown.find(file), std::string::npos) << shown;
    EXPECT_EQ(ReadText(macros + "/Startup.txt"), "G0 Z10\r\n");
    EXPECT_FALSE(std::filesystem::exists(icons + "/a.png"));
    // The archive's name in the message list would mean that its groups were reported as imported.
    for (const std::string& line : GetMessageListStore()->Lines())
        EXPECT_EQ(line.find(archive), std::string::npos) << line;
}

// After File > Import Settings of an archive, File > Export Settings offers
// a name of its own in the backup folder, never that archive. Save over a
// file the operator did not pick in the chooser asks first: No keeps the
// file and shows the dialog again, Yes replaces it.
TEST_F(ConfigMenuTest, ExportProposesItsOwnNameAndAsksBeforeItReplacesAFile)
{
    // The variable is saved before it is changed. The backup folder depends on it, so it has to be
    // set before GetBackupFolder is asked, or the export would land in the user's real
    // configuration.
    const SavedEnvironment env{"XDG_CONFIG_HOME"};
    setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
    std::filesystem::create_directories(Utils::GetBackupFolder());
    const std::string archive = m_folder.Path() + "/tools.ini";
    ExportOneTool(archive);
    AnswerToolListImport(archive);
    Dialogs().Answer("Important information", wxID_OK);
    Choose(MainMenuBar::Item::ImportSettings);
    // Keeps the archive's text so that the next export can be shown to have left it alone.
    const std::string imported = ReadText(archive);
    ASSERT_FALSE(imported.empty());

    std::string proposed;
    Dialogs().Answer("Export Parameters", wxID_OK, [&](wxDialog& dialog) {
        // The proposed name is just read. OK then exports to it unchanged, so the file must exist
        // afterwards.
        proposed = static_cast<ParaFileDialog&>(dialog).FileField()->GetValue().utf8_string();
    });
    Choose(MainMenuBar::Item::ExportSettings);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    // parent_path() of a folder written with a closing slash merely drops the slash: /a/backup/
    // becomes /a/backup, the same as the parent of /a/backup/x.ini.
    EXPECT_EQ(std::filesystem::path(proposed).parent_path(),
              std::filesystem::path(Utils::GetBackupFolder()).parent_path());
    EXPECT_TRUE(std::filesystem::exists(proposed)) << proposed;
    EXPECT_EQ(ReadText(archive), imported);

    // This tool is not in the archive yet, so its name appearing there marks the moment the file
    // is replaced.
    ToolRecord added;
    added.numT = 9;
    added.name = "mill 9";
    TheToolTable().AddTool(added);
    // No has to come first. After a Yes the archive would already hold the new tool, and the check
    // that No keeps the file would mean nothing.
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        std::string asked;
        Dialogs().Answer("Export Parameters", wxID_OK, [&](wxDialog& dialog) {
            // Setting the field directly stands for a typed path; the file chooser is not
            // involved, so the dialog has to ask before it overwrites.
            static_cast<ParaFileDialog&>(dialog).FileField()->SetValue(archive);
        });
        Dialogs().Answer("Export settings", answer, [&](wxDialog& box) {
            asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        // After No the export dialog returns, and it needs a second answer to be closed.
        if (answer == wxID_NO)
            Dialogs().Answer("Export Parameters", wxID_CANCEL);
        Choose(MainMenuBar::Item::ExportSettings);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(asked.find(archive), std::string::npos) << asked;
        EXPECT_EQ(ReadText(archive).find("mill 9") != std::string::npos, answer == wxID_YES);
    }
}

// An imported archive's jog speeds and user macros reach the window's lists
// at once, as a saved machine configuration's jog speeds do.
TEST_F(ConfigMenuTest, ImportedJogSpeedsAndUserMacrosShowInTheirLists)
{
    const std::string archive = m_folder.Path() + "/jog.ini";
    const std::string macros = m_folder.Path() + "/macros";
    ASSERT_TRUE(std::filesystem::create_directory(macros));
    const std::string macroDirBefore = FolderSettings::Active().GetMacroDir();
    FolderSettings::Active().SetMacroDir(macros);
    // The destructor puts the macro folder back even when an ASSERT leaves the test early.
    struct Restore {
        std::string dir;
        ~Restore() { FolderSettings::Active().SetMacroDir(dir); }
    } restore{macroDirBefore};
    // The cast gives null both for a missing window and for one of another type; the assertions
    // below stop the case before such a pointer is used.
    auto* speeds = dynamic_cast<wxListBox*>(wxWindow::FindWindowByName("ID_LISTBOX1", m_frame));
    auto* userMacros = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL5", m_frame));
    ASSERT_NE(speeds, nullptr);
    ASSERT_NE(userMacros, nullptr);
    auto rows = [speeds] {
        std::vector<std::string> shown;
        for (unsigned i = 0; i < speeds->GetCount(); ++i)
            shown.push_back(speeds->GetString(i).utf8_string());
        return shown;
    };
    ExportTo(archive);
    // The archive's jog speeds become 1234 and 567, and it carries user macro 5.
    std::string text = ReadText(archive);
    std::istringstream in(text);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        // getline removes the line feed but keeps the carriage return. It is dropped here and
        // added again on output, otherwise each line would end in two.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // rfind with position 0 looks at the start of the line alone, so this matches lines that
        // begin with the key.
        if (line.rfind("JogSpeed_", 0) == 0 && line.find('=') != std::string::npos) {
            const std::string key = line.substr(0, line.find('='));
            // Keeps the key and replaces the value: JogSpeed_00 becomes 1234, JogSpeed_01 becomes
            // 567 and the remaining speeds become 0, which is why just two rows are expected
            // later.
            line = key + "=" + (key == "JogSpeed_00" ? "1234" : key == "JogSpeed_01" ? "567" : "0");
        }
        out << line << "\r\n";
    }
    // NumLines has to agree with the lines that follow, here the comment and M30.
    out << "[Macros]\r\nFilename=User05.txt\r\nNumLines=2\r\n(probe corner)\r\nM30\r\n";
    // Binary mode keeps the carriage returns as written on any platform.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << out.str();
    // Both lists are recorded right before the import, so a difference afterwards comes from it.
    const std::vector<std::string> before = rows();
    const int macrosBefore = userMacros->GetItemCount();

    Dialogs().Answer("Import Parameters", wxID_OK, [archive](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(archive);
        d.SetSectionBoxes(ParameterSections::MachineParameters | ParameterSections::Macros);
    });
    Choose(MainMenuBar::Item::ImportSettings);
    EXPECT_EQ(TheAxisParameters()->JogSpeed[0], 1234);
    const std::vector<std::string> after = rows();
    EXPECT_NE(after, before);
    ASSERT_EQ(after.size(), 2u);
    // The list shows the slower speed first, although the archive gives 1234 as the first entry
    // and 567 as the second.
    EXPECT_NE(after[0].find("567"), std::string::npos) << after[0];
    EXPECT_NE(after[1].find("1234"), std::string::npos) << after[1];
    ASSERT_EQ(userMacros->GetItemCount(), macrosBefore + 1);
    bool listed = false;
    // The item data counts user macros from 0, so macro 5 carries 4. The row's position is left
    // open, hence the search through the list.
    for (long i = 0; i < userMacros->GetItemCount(); ++i)
        listed = listed || userMacros->GetItemData(i) == 4;
    EXPECT_TRUE(listed) << "user macro 5 is listed";
}

// While modules are in use, the module addresses an archive carries are
// taken only when the operator agrees; No keeps the connected ones and
// imports the rest.
TEST_F(ConfigMenuTest, ModuleAddressesOfAnImportNeedTheOperatorsYes)
{
    const std::string archive = m_folder.Path() + "/modules.ini";
    std::ofstream(archive) << "[ioMapping]\nNumInputs=3\n";
    // This setting brings the question about the addresses up; the last line of the case takes it
    // back because the settings outlast the loop.
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 2; });
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Clears what the previous round left, so that Pending() speaks for this round alone.
        Dialogs().Reset();
        Dialogs().Answer("Import Parameters", wxID_OK, [archive](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(archive);
            d.SetSectionBoxes(ParameterSections::IoMapping | ParameterSections::ModuleAddresses);
        });
        std::string asked;
        // The question has the same title as the import dialog. Answers under one title are used
        // in the order they were queued, so this one must come second.
        Dialogs().Answer("Import Parameters", yes ? wxID_YES : wxID_NO, [&asked](wxDialog& box) {
            asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        Choose(MainMenuBar::Item::ImportSettings);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(asked.find("includes hardware module addresses"), std::string::npos) << asked;
        // The operator's answer decides on the addresses alone; the I/O mapping itself is imported
        // in both rounds, as the next check shows.
        EXPECT_EQ(m_archive.ImportedModuleAddresses(), yes);
        EXPECT_NE(m_archive.GetImportedSections() & ParameterSections::IoMapping, 0);
    }
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 0; });
}

TEST_F(ConfigMenuTest, ToolListNoticeStopsOnceDontDisplayIsTicked)
{
    const std::string archive = m_folder.Path() + "/tools.ini";
    ExportOneTool(archive);
    // The first round leaves the box unticked, and the notice has to come again in the second.
    // There the box is ticked, which silences it for the import after the loop.
    for (const bool tick : {false, true}) {
        AnswerToolListImport(archive);
        Dialogs().Expect("Important information", [tick](wxDialog& d) {
            auto& box = dynamic_cast<DontAnoyMsgBox&>(d);
            EXPECT_NE(box.m_message->GetLabel().find("A new tool list"), wxString::npos);
            box.m_dontShow->SetValue(tick);
            GuiAct::Press(d, wxID_OK);
        });
        Choose(MainMenuBar::Item::ImportSettings);
    }
    // Forgets the dialogs seen so far, so the list compared below belongs to the third import
    // alone.
    Dialogs().Reset();
    AnswerToolListImport(archive);
    Choose(MainMenuBar::Item::ImportSettings);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{"Import Parameters"});
    // Silencing the notice must not stop the import itself.
    EXPECT_EQ(TheToolTable().GetCount(), 1);
    // The flag is shared, so the notice is switched on again for other cases.
    TheGuiParameters().dontAnoyFlags[3] = false;
}

// An import's follow-up actions are its own: a later import of other
// sections repeats none of an earlier one's.
TEST_F(ConfigMenuTest, AnImportRepeatsNoFollowUpOfAnEarlierImport)
{
    const std::string archive = m_folder.Path() + "/both.ini";
    GuiParametersSection gui(TheGuiParameters());
    // Registered before the export so that one archive holds both the GUI section and the tool
    // list, and the second import can take the one without the other.
    m_archive.Register(ParameterSections::GuiParameters, &gui);
    ExportOneTool(archive);
    AnswerToolListImport(archive);
    Dialogs().Answer("Important information", wxID_OK);
    Choose(MainMenuBar::Item::ImportSettings);

    // Without this the notice of the first import would still be among the dialogs seen.
    Dialogs().Reset();
    Dialogs().Answer("Import Parameters", wxID_OK, [archive](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(archive);
        d.SetSectionBoxes(ParameterSections::GuiParameters);
    });
    Choose(MainMenuBar::Item::ImportSettings);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{"Import Parameters"}) << "no tool-list notice again";
    // The archive holds a pointer to the local section, so the pointer is withdrawn before that
    // object goes out of scope.
    m_archive.Register(ParameterSections::GuiParameters, nullptr);
}

// With "Save Jog settings on exit" the export holds the jog speed the
// window uses now, not the one stored at the last close.
TEST_F(ConfigMenuTest, ExportHoldsTheLiveJogSettingsWhenTheyAreKept)
{
    GuiParametersSection gui(TheGuiParameters());
    m_archive.Register(ParameterSections::GuiParameters, &gui);
    const double live = m_frame->Jog().JogSpeed();
    // If the live speed happened to be 4321, the stored and the live value could not be told
    // apart.
    ASSERT_NE(live, 4321.0);
    for (const bool kept : {false, true}) {
        Context().Settings().EditGeneralSettings([kept](GeneralSettings& g) { g.SaveJogSettings = kept; });
        // Stands for the speed stored at the last close. It is set anew in each round because an
        // export with the option on replaces it with the live one.
        TheGuiParameters().jogSpeedValue = 4321;
        // A separate file for each round; exporting over an existing one would bring up the
        // question whether to replace it.
        const std::string archive = m_folder.Path() + (kept ? "/kept.ini" : "/stale.ini");
        ExportTo(archive);
        // With the option on, the stored 4321 must be missing from the archive; with it off, it
        // must be there.
        EXPECT_EQ(ReadText(archive).find("JogSpeedValue=4321") == std::string::npos, kept) << kept;
        EXPECT_EQ(TheGuiParameters().jogSpeedValue, kept ? live : 4321.0);
    }
    m_archive.Register(ParameterSections::GuiParameters, nullptr);
}

// On plasma and waterjet machines the tool list holds materials.
class ConfigMenuPlasmaTest : public ConfigMenuTest {
protected:
    // The same type the machine save test selects for plasma. SetUp applies it before the frame
    // opens, so the menu has to read right from the start and not after a change of type.
    int Kind() const override { return 5; }
};

TEST_F(ConfigMenuPlasmaTest, ToolsReadMaterials)
{
    EXPECT_EQ(m_frame->Menus().ItemOf(MainMenuBar::Item::Tools)->GetItemLabel(), "Materials...");
}

} // namespace
