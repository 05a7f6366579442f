/*
 * Sends menu commands to a real main window and checks what the installed handlers do: the about
 * box, the recent files and the language choice. Set-up gives the window a simulated machine on a
 * fake clock and ticks it until that machine is idle; tear-down takes it apart again. Answers to
 * dialogs are registered before the command that opens them, because the command returns only
 * after the dialog has closed. A load goes on after its call, so the tests wait for it before they
 * look at the result.
 */
#include "app/ProgramInfo.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/AppMenuHandlers.h"
#include "app/gui/LanguageLoader.h"
#include "app/gui/RecentFilesMenu.h"
#include "foundation/FakeClock.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/GeneralSettings.h"
#include "parameters/TableFiles.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace {

// The main window with the application's menu handlers installed, its
// settings files and one compiled language in a private folder.
class AppMenuTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Leaves the pointers null when the base class has skipped the test; TearDown therefore
        // checks them before use.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("app_menu_"));
        // Both files start empty in the private folder, so what a test stores lands there; the
        // language test reads the parameter table back from disk.
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        // The entry with the empty msgid is the catalog's header; it names the charset that the
        // umlaut in the translation needs.
        std::ofstream(m_folder.Path() + "/Deutsch.po")
            << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
            << "msgid \"Please choose a language:\"\nmsgstr \"Bitte eine Sprache wählen:\"\n";
        const std::string cmd = "msgfmt -o '" + m_folder.Path() + "/Deutsch.mo' '" + m_folder.Path() + "/Deutsch.po'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        m_language = std::make_unique<LanguageLoader>(m_folder.Path());
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        m_handlers = AppMenuHandlers::Install(*m_frame, Context(), *m_language);
        FlushGui(m_frame);
        // The window's first tick starts the start-up macro on the machine;
        // files are opened once it has ended, as a load while the machine
        // runs is refused.
        ASSERT_TRUE(FrameTestDriver::TickUntilOr(
            m_clock, 10'000'000, 10'000,
            [this] {
                FlushGui(m_frame);
                m_frame->OnTimer1();
                return !m_frame->Machine()->IsBusy();
            },
            [this] { return m_frame->Machine()->IsBusy(); }))
            << "the start-up macro did not end";
    }
    void TearDown() override
    {
        // Has to come before the window is destroyed, as the machine is reached through it.
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame)
            m_frame->Destroy();
        // Destroy only queues a top-level window for deletion; this flush lets it go while the
        // handlers still exist.
        FlushGui();
        m_handlers.reset();
        if (m_language)
            m_language->Load("");
        GuiTest::TearDown();
    }
    // Sends the event straight to the window, which would run the handler even for a greyed item,
    // hence the check first. ProcessEvent returns when the handler is done, modal dialogs
    // included.
    void Choose(MainMenuBar::Item item)
    {
        ASSERT_TRUE(m_frame->Menus().ItemOf(item)->IsEnabled());
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->GetEventHandler()->ProcessEvent(pick);
    }
    std::string Program(const std::string& name)
    {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << "%\nG0 X1\nM2\n";
        return path;
    }
    void WaitForLoad()
    {
        ProgramSession& session = *m_frame->Session();
        // Each round waits for the job, delivers what is pending in the GUI and ticks the window
        // once. After 20 rounds it gives up without failing; the expectations after the call then
        // show that the load did not end.
        for (int i = 0; i < 20 && session.Owner().IsBusy(); ++i) {
            session.WaitForJob();
            FlushGui(m_frame);
            m_frame->OnTimer1();
        }
    }

    FakeClock m_clock;
    TempFolder m_folder;
    std::unique_ptr<LanguageLoader> m_language;
    // A plain pointer, since the toolkit deletes the window after Destroy.
    Dodizor2Frame* m_frame = nullptr;
    std::shared_ptr<AppMenuHandlers> m_handlers;
};

TEST_F(AppMenuTest, AboutShowsTheVersion)
{
    Dialogs().Answer("About Dodizor2", wxID_OK, [](wxDialog& d) {
        EXPECT_EQ(static_cast<AboutDialog&>(d).VersionField()->GetValue(), ProgramInfo::Version);
    });
    Choose(MainMenuBar::Item::About);
    EXPECT_EQ(m_frame->Menus().ItemOf(MainMenuBar::Item::About)->GetAccel()->ToString(), "F1");
}

TEST_F(AppMenuTest, RecentFilesFollowEveryLoadAndLoadTheChosenEntry)
{
    wxMenuItem* second = m_frame->Menus().FileMenu()->FindItemByPosition(1);
    ASSERT_TRUE(second->IsSubMenu());
    EXPECT_EQ(second->GetItemLabelText(), "Recent files");
    const std::string a = Program("a.nc");
    const std::string b = Program("b.nc");
    // Loading a, b and a again gives {a, b}: the newest comes first, and a repeated file moves up
    // instead of being listed twice.
    for (const std::string& path : {a, b, a}) {
        m_frame->LoadNcFile(path);
        WaitForLoad();
    }
    RecentFilesMenu& recent = m_handlers->Recent();
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{a, b}));
    // A missing file is not listed.
    m_frame->LoadNcFile(m_folder.Path() + "/gone.nc");
    WaitForLoad();
    EXPECT_EQ(recent.Files().size(), 2u);

    // Entry 1 counts from 0, so it is b; loading it moves it to the front.
    wxCommandEvent pick(wxEVT_MENU, recent.EntryId(1));
    m_frame->GetEventHandler()->ProcessEvent(pick);
    WaitForLoad();
    EXPECT_EQ(m_frame->Session()->Parser().GetFileName(), b);
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{b, a}));
}

TEST_F(AppMenuTest, AChosenLanguageIsStoredAndTheOperatorToldToRestart)
{
    // The cancelled round comes first, while the stored language is still empty, to show that
    // Cancel changes nothing.
    Dialogs().Answer("Dodizor2 translation", wxID_CANCEL);
    Choose(MainMenuBar::Item::Language);
    EXPECT_EQ(TheGeneralSettings()->Language, "");

    Dialogs().Expect("Dodizor2 translation", [](wxDialog& d) {
        auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
        choice.SetSelection(0);
        GuiAct::Press(d, wxID_OK);
    });
    Dialogs().Answer("Language selection", wxID_OK);
    Choose(MainMenuBar::Item::Language);
    EXPECT_EQ(TheGeneralSettings()->Language, "Deutsch");
    // Reads the file itself, as the settings in memory would not show that the choice was written
    // out.
    std::ifstream in(ParameterTableFile.GetName());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Language=Deutsch"), std::string::npos);
}

} // namespace
