// The GUI-settings dialog: values shown and saved, lexer rows that write the
// record at once, the external editor started without blocking, the resets
// and a settings file that cannot be written.

#include "settings/gui/GUISettings.h"

#include "SettingsGuiActions.h"
#include "TempSettingsFile.h"

#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh record and an open settings file in a folder of its own. The references
// m_file, m_dir and m_path point into m_settings, so m_settings must stay declared before them:
// members are initialised in order of declaration.
class GuiSettingsDialog : public GuiTest {
protected:
    void SetUp() override
    {
        // The base class is set up first. If the assertion after it fails, GoogleTest skips the
        // test body, so no test runs on a file that did not open.
        GuiTest::SetUp();
        ASSERT_TRUE(m_settings.Opened());
    }

    TempSettingsFile m_settings{"gui settings dialog test", "GuiSettings.txt"};
    ParaFile& m_file = m_settings.File();
    const fs::path& m_dir = m_settings.Dir();
    const std::string& m_path = m_settings.Path();
    GuiParameters m_record;
};

TEST_F(GuiSettingsDialog, ShowsTheRecordAndSavesItBackUnchanged)
{
    // The slider works in whole thousandths, so 1.001 shows as 1001.
    m_record.optDist = 1.001;
    // The preview slider counts thousands of lines: 123456 shows as 123 and is saved as 123000, so
    // the last three digits are lost even when the user changes nothing.
    m_record.previewMaxLines = 123456;
    m_record.previewCutMode = 1;
    m_record.toolTipDelay = 1500;
    m_record.externalEditorPath = "/usr/bin/editor";
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    EXPECT_EQ(d->OptSlider()->GetValue(), 1001);
    EXPECT_EQ(d->PreviewSlider()->GetValue(), 123);
    EXPECT_EQ(d->Delay(0)->GetValue(), "1500");
    EXPECT_FALSE(d->EditorPath()->IsEnabled()) << "only Select Editor changes the path";
    EXPECT_EQ(d->Book()->GetPageCount(), 4u);
    // The steps must be registered before ShowModal, which does not return until something ends
    // the dialog.
    Dialogs().Expect("GUI-Settings", [](wxDialog& dialog) {
        auto& s = static_cast<GUISettings&>(dialog);
        SaveScreenshot(&dialog, "GuiSettingsDialog_LexerPage");
        const wxImage comments = CaptureWindow(s.Picker(0));
        EXPECT_GT(ShareNear(comments, wxRect(wxPoint(0, 0), comments.GetSize()), wxColour(112, 112, 112)), 0.2)
            << "the comment row's picker shows the comment colour";
        // A notebook shows only its selected page, so the page is switched and the GUI flushed
        // before the second picture is taken.
        s.Book()->SetSelection(1);
        FlushGui(&dialog);
        SaveScreenshot(&dialog, "GuiSettingsDialog_GraficPage");
        GuiAct::Press(dialog, wxID_OK);
    });
    ASSERT_EQ(d->ShowModal(), wxID_OK);
    // OK only closes the dialog with wxID_OK. The caller then writes the record and the file
    // through ApplySettings.
    EXPECT_TRUE(d->ApplySettings());
    // An exact comparison is possible because 1001 / 1000 gives the double nearest to 1.001;
    // multiplying by 0.001 could miss the last bit.
    EXPECT_EQ(m_record.optDist, 1.001);
    EXPECT_EQ(m_record.previewMaxLines, 123000);
    EXPECT_EQ(m_record.previewCutMode, 1);
    const std::string text = m_settings.Text();
    EXPECT_NE(text.find("Opt_Dist=1001"), std::string::npos);
    EXPECT_NE(text.find("PreviewMaxLines=123000"), std::string::npos);
    EXPECT_NE(text.find("ExternEditorPath=/usr/bin/editor"), std::string::npos);
    d->Destroy();
}

TEST_F(GuiSettingsDialog, ServerFieldsShowTheRecordAndAreSavedAndReadBack)
{
    using Field = wxTextCtrl* (GUISettings::*)() const;
    // Pointers to members let both server and CA file pairs run through the same steps, so a
    // mix-up between the update and the support fields would show.
    const struct {
        const char* what;
        std::string GuiParameters::*server;
        std::string GuiParameters::*caFile;
        Field serverField;
        Field caField;
    } rows[] = {
        {"update", &GuiParameters::updateServer, &GuiParameters::updateCaFile, &GUISettings::UpdateServer,
         &GUISettings::UpdateCaFile},
        {"remote support", &GuiParameters::supportServer, &GuiParameters::supportCaFile, &GUISettings::SupportServer,
         &GUISettings::SupportCaFile},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears what the previous round left in the record, so each pair is tested alone.
        m_record = GuiParameters();
        m_record.*r.server = "https://old.example/dz";
        m_record.*r.caFile = "/etc/dz/old-ca.pem";
        auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
        EXPECT_EQ((d->*r.serverField)()->GetValue(), "https://old.example/dz");
        EXPECT_EQ((d->*r.caField)()->GetValue(), "/etc/dz/old-ca.pem");
        Dialogs().Expect("GUI-Settings", [&r](wxDialog& dialog) {
            auto& s = static_cast<GUISettings&>(dialog);
            s.Book()->SetSelection(3);
            FlushGui(&dialog);
            // IsShownOnScreen also looks at the parents, so it is true only when the page holding
            // the field is the selected one.
            EXPECT_TRUE((s.*r.serverField)()->IsShownOnScreen()) << "the fields are on the Screen/ Editor page";
            SaveScreenshot(&dialog, "GuiSettingsDialog_EditorPage");
            (s.*r.serverField)()->SetValue("https://updates.example:8443/dz");
            (s.*r.caField)()->SetValue(wxString::FromUTF8("/etc/dz/Zertifikate \u00e4/ca.pem"));
            GuiAct::Press(dialog, wxID_OK);
        });
        ASSERT_EQ(d->ShowModal(), wxID_OK);
        ASSERT_TRUE(d->ApplySettings());
        d->Destroy();
        EXPECT_EQ(m_record.*r.server, "https://updates.example:8443/dz");
        // A second ParaFile reads the path again, which proves that the values reached the disk
        // and not only the memory of m_file.
        ParaFile reread;
        ASSERT_TRUE(reread.Open(m_path));
        GuiParameters loaded;
        loaded.Load(reread);
        EXPECT_EQ(loaded.*r.server, "https://updates.example:8443/dz");
        EXPECT_EQ(loaded.*r.caFile, "/etc/dz/Zertifikate \u00e4/ca.pem");

        // Emptied fields switch the server off and fall back to the system's authorities.
        auto* again = new GUISettings(Frame(), wxID_ANY, loaded, reread);
        // The path has a blank and a non-ASCII letter; utf8_string compares it as UTF-8 whatever
        // the locale of the machine is.
        EXPECT_EQ((again->*r.caField)()->GetValue().utf8_string(), "/etc/dz/Zertifikate \u00e4/ca.pem");
        (again->*r.serverField)()->SetValue("");
        (again->*r.caField)()->SetValue("");
        // This dialog is never shown: ApplySettings takes the values straight from the controls.
        // It was given the record loaded and the file reread, so it saves through them to the same
        // path.
        ASSERT_TRUE(again->ApplySettings());
        again->Destroy();
        ParaFile emptied;
        ASSERT_TRUE(emptied.Open(m_path));
        GuiParameters cleared;
        // Filled beforehand so that the empty result must come from Load. If Load skipped an empty
        // entry, the stale server would survive and the test would fail.
        cleared.*r.server = "https://stale.example";
        cleared.Load(emptied);
        EXPECT_EQ(cleared.*r.server, "");
        EXPECT_EQ(cleared.*r.caFile, "");
    }
}

TEST_F(GuiSettingsDialog, OptimizationBoxesEnableAutoAndSlider)
{
    m_record.optFlag = true;
    m_record.autoOpt = false;
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    EXPECT_TRUE(d->AutoOpt()->IsEnabled());
    EXPECT_TRUE(d->OptSlider()->IsEnabled());
    // The slider is for setting the value by hand, so it is enabled only while automatic
    // optimization is off; the automatic box in turn depends on the main one.
    Tick(d->AutoOpt(), true);
    EXPECT_FALSE(d->OptSlider()->IsEnabled());
    Tick(d->OptFlag(), false);
    EXPECT_FALSE(d->AutoOpt()->IsEnabled());
    EXPECT_TRUE(d->AutoOpt()->GetValue()) << "a disabled box keeps its tick";
    d->Destroy();
}

TEST_F(GuiSettingsDialog, StyleRowsWriteTheRecordAtOnceTwinsIncluded)
{
    m_record.tokenStyles[GuiParameters::StyleString] = 7; // not a font style: both boxes stay clear
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    EXPECT_FALSE(d->BoldBox(2)->GetValue());
    EXPECT_FALSE(d->ItalicBox(2)->GetValue());
    EXPECT_TRUE(d->BoldBox(4)->GetValue()) << "labels are bold by default";

    Tick(d->ItalicBox(0), true);
    // Row 0 serves two styles, comment and default, and both must change together. Italic counts 1
    // and bold adds 2, so the second tick below gives 3.
    EXPECT_EQ(m_record.tokenStyles[GuiParameters::StyleComment], 1);
    EXPECT_EQ(m_record.tokenStyles[GuiParameters::StyleDefault], 1);
    Tick(d->BoldBox(0), true);
    EXPECT_EQ(m_record.tokenStyles[GuiParameters::StyleDefault], 3);

    d->Picker(1)->SetColour(wxColour(10, 20, 30));
    // Setting a colour from code does not send the event a user's choice would, so the event is
    // built and sent by hand to run the dialog's handler.
    wxColourPickerEvent picked(d->Picker(1), d->Picker(1)->GetId(), wxColour(10, 20, 30));
    d->Picker(1)->ProcessWindowEvent(picked);
    EXPECT_EQ(m_record.colours[GuiParameters::StyleActive], (RgbColour{10, 20, 30}));
    EXPECT_EQ(m_record.colours[GuiParameters::StyleIdentifier], (RgbColour{10, 20, 30}));

    // The ticks and the colour are already in the record at this point. Cancel does not take them
    // back, it only leaves the settings file unwritten.
    Dialogs().Expect("GUI-Settings", [](wxDialog& dialog) { GuiAct::Press(dialog, wxID_CANCEL); });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(m_record.tokenStyles[GuiParameters::StyleDefault], 3) << "Cancel keeps what the preview showed";
    EXPECT_EQ(m_settings.Text(), "") << "nothing written on Cancel";
    d->Destroy();
}

TEST_F(GuiSettingsDialog, ResetsClearInMemoryAndSay)
{
    m_record.dontAnoyFlags[3] = true;
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    std::string message;
    // The answer has to be ready before the press, because the message box opens modally inside
    // the button's handler. The second press needs its own.
    ExpectMessage(&message);
    GuiAct::Press(*d, d->ResetDontShowButton()->GetId());
    EXPECT_FALSE(m_record.dontAnoyFlags[3]);
    EXPECT_EQ(message, "All 'do not show again' settings have been cleared.");
    ExpectMessage(&message);
    GuiAct::Press(*d, d->ResetWindowsButton()->GetId());
    EXPECT_EQ(message, "All saved positions and sizes of windows have been cleared.");
    // Both resets change only memory; the file stays empty as long as ApplySettings is not called.
    EXPECT_EQ(m_settings.Text(), "");
    d->Destroy();
}

TEST_F(GuiSettingsDialog, SelectEditorCancelledEmptiesThePath)
{
    m_record.externalEditorPath = "/usr/bin/editor";
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    // Cancelling the file dialog is the way to clear the path, as the field itself cannot be
    // edited.
    Dialogs().Answer("wxFileDialog", wxID_CANCEL);
    GuiAct::Press(*d, d->SelectEditorButton()->GetId());
    EXPECT_EQ(d->EditorPath()->GetValue(), "");
    d->Destroy();
}

TEST_F(GuiSettingsDialog, TestEditorReportsAnEmptyOrMissingEditor)
{
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {"", "Please give a name of a available editor.\nThe Editor must be in the path."},
        {(m_dir / "missing editor").string(), "The given editor could not be started."},
        {"no-such-editor-anywhere", "The given editor could not be started."},
    };
    // Each case builds a new dialog, since the path field takes its text from the record and
    // cannot be typed into. The cases cover no name, a full path with a blank, and a bare name.
    for (const auto& c : cases) {
        m_record.externalEditorPath = c.path;
        auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
        std::string message;
        ExpectMessage(&message);
        GuiAct::Press(*d, d->TestEditorButton()->GetId());
        EXPECT_EQ(message, c.message) << c.path;
        d->Destroy();
    }
}

TEST_F(GuiSettingsDialog, TestEditorStartsTheEditorWithoutWaitingForIt)
{
    // The fake editor notes that it runs, then blocks on a pipe until the
    // test lets it go: only a dialog that does not wait gets back here.
    const fs::path bin = m_dir / "my editors";
    fs::create_directories(bin);
    const std::string started = (m_dir / "started").string();
    const std::string gate = (m_dir / "gate").string();
    // Opening a named pipe for reading blocks until someone opens it for writing, so the script
    // stays alive for as long as the test wants.
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const fs::path editor = bin / "fake editor";
    // Written aside and renamed: the test must not see the file before its line.
    std::ofstream(editor) << "#!/bin/sh\necho \"$0\" > '" << started << ".part'\nmv '" << started << ".part' '"
                          << started << "'\nread line < '" << gate << "'\n";
    // The script needs the execute permission to be started as a program.
    fs::permissions(editor, fs::perms::owner_all);

    m_record.externalEditorPath = editor.string();
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    bool ticked = false;
    GuiAct::Press(*d, d->TestEditorButton()->GetId());
    // The call is only queued here and runs when the dialog's event loop gets its turn, so ticked
    // turns true only if the dialog still handles events.
    d->CallAfter([&ticked] { ticked = true; });
    // One limit of 20 seconds covers both waiting loops, so a hanging dialog or editor fails the
    // test instead of stopping it for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
        FlushGui(d);
        std::this_thread::yield();
    }
    // This must end the test on failure: without a running script no one reads the pipe, and
    // opening it for writing further down would block forever.
    ASSERT_TRUE(fs::exists(started)) << "the editor did not start";
    // The editor now waits on the gate: the dialog must still answer.
    while (!ticked && std::chrono::steady_clock::now() < deadline)
        FlushGui(d);
    // Only an expectation, so that a failure still reaches the line that releases the waiting
    // script.
    EXPECT_TRUE(ticked) << "the dialog did not answer while the editor ran";
    std::ifstream in(started);
    std::string argv0;
    std::getline(in, argv0);
    // The script wrote its own $0, the path it was started by. Had the path been split at the
    // blanks in "my editors" and "fake editor", it would not have run.
    EXPECT_EQ(argv0, editor.string()) << "started by its path, blank and all";
    std::ofstream(gate) << "done\n"; // lets the editor end
    d->Destroy();
}

TEST_F(GuiSettingsDialog, AFailedSaveNamesTheFile)
{
    // The dialog is built while the folder still exists, so that only the write in ApplySettings
    // meets the missing folder.
    auto* d = new GUISettings(Frame(), wxID_ANY, m_record, m_file);
    fs::remove_all(m_dir); // the folder is gone: the write cannot succeed
    std::string message;
    ExpectMessage(&message);
    EXPECT_FALSE(d->ApplySettings());
    // Only the path is looked for, so the wording around it may change freely.
    EXPECT_NE(message.find(m_path), std::string::npos) << message;
    d->Destroy();
}

} // namespace
