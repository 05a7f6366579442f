#include "MenuFrameTest.h"
#include "foundation/Folders.h"
#include "foundation/LogFilter.h"
#include "foundation/Log_Client.h"
#include "foundation/gui/LogDialog.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "parameters/GuiParameters.h"
#include "parameters/TableFiles.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/UpdateInstaller.h"
#include "support/gui/RemoteSupportDialog.h"
#include "widgets/gui/TextEditor.h"
#include "widgets/gui/myTextCtrl.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/listctrl.h>
#include <wx/msgdlg.h>

namespace {

// The support and help menus with the GUI settings in a private folder.
class HelpMenuTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("help_menu_"));
        const std::string gui = m_folder.Path() + "/GuiSettings.txt";
        std::ofstream(gui) << "";
        ASSERT_TRUE(GuiSettingsFile.Open(gui));
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        OpenFrame();
    }
    void TearDown() override
    {
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
        MenuFrameTest::TearDown();
    }
    HelpMenuHandlers& Help() { return m_frame->HelpMenu(); }

    TempFolder m_folder;
    int m_mask = 0;
    int m_level = 0;
};

TEST_F(HelpMenuTest, AMissingManualOrHelpFileNamesTheFileItLookedFor)
{
    const struct {
        MainMenuBar::Item item;
        const char* caption;
        std::string file;
    } rows[] = {{MainMenuBar::Item::UserManual, "Error opening manual", "Dodizor2_UserManualEnglish.pdf"},
                {MainMenuBar::Item::ReferenceManual, "Error opening manual", "Dodizor2_ReferenceManualEnglish.pdf"},
                {MainMenuBar::Item::OnlineHelp, "Online Help", "Dodizor2_Help.chm"}};
    for (const auto& r : rows) {
        std::string text;
        Dialogs().Answer(r.caption, wxID_OK,
                         [&](wxDialog& d) { text = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        Choose(r.item);
        EXPECT_NE(text.find(Utils::GetHelpFolder() + r.file), std::string::npos) << text;
    }
    EXPECT_EQ(HelpMenuHandlers::ManualPath(HelpMenuHandlers::UserManual),
              Utils::GetHelpFolder() + "Dodizor2_UserManualEnglish.pdf");
}

// With the manual shipped, no item ends in an error box: a missing reference
// manual or help file is said in one line and the user manual opens instead,
// while a manual the installation keeps in the help folder still wins.
TEST_F(HelpMenuTest, TheShippedManualStandsInForTheMissingOnes)
{
    std::vector<std::string> opened;
    Help().SetViewer([&](const std::string& path, const std::string& chapter) {
        opened.push_back(chapter.empty() ? path : path + "#" + chapter);
        return true;
    });
    const std::string shipped = std::string(DZ_SHIPPED_MANUAL);
    Help().SetShippedManual(shipped);
    // Each item opens its own place: the reference at the G-code chapter,
    // the help at the messages; each chapter is in the page.
    const std::string page = ReadText(shipped);
    const struct {
        MainMenuBar::Item item;
        std::string line; // in the status bar
        std::string chapter;
    } rows[] = {{MainMenuBar::Item::UserManual, "", ""},
                {MainMenuBar::Item::ReferenceManual, "There is no separate reference manual", "gcode"},
                {MainMenuBar::Item::OnlineHelp, "There is no online help", "messages"}};
    for (const auto& r : rows) {
        m_frame->SetStatusText("", 0);
        opened.clear();
        Choose(r.item);
        EXPECT_EQ(opened, std::vector<std::string>{r.chapter.empty() ? shipped : shipped + "#" + r.chapter});
        if (!r.chapter.empty()) {
            EXPECT_NE(page.find("id=\"" + r.chapter + "\""), std::string::npos) << r.chapter;
        }
        const std::string status = m_frame->GetStatusBar()->GetStatusText(0).utf8_string();
        if (r.line.empty())
            EXPECT_EQ(status, "");
        else
            EXPECT_EQ(status.rfind(r.line, 0), 0u) << status;
    }
    EXPECT_TRUE(Dialogs().Seen().empty());

    // The installation's own manual in the help folder is the one opened.
    SavedEnvironment env{"XDG_CONFIG_HOME"};
    setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    std::filesystem::create_directories(Utils::GetHelpFolder());
    const std::string own = HelpMenuHandlers::ManualPath(HelpMenuHandlers::UserManual);
    std::ofstream(own) << "%PDF";
    opened.clear();
    Choose(MainMenuBar::Item::UserManual);
    EXPECT_EQ(opened, std::vector<std::string>{own});
}

TEST_F(HelpMenuTest, LogfileSettingsApplyAndStoreTheFilterOnlyOnOk)
{
    TheGuiParameters().logMask = 0x30;
    TheGuiParameters().logLevel = 3;
    Dialogs().Answer("Logfile output filter", wxID_CANCEL, [](wxDialog& d) {
        auto& log = static_cast<LogDialog&>(d);
        EXPECT_EQ(log.GetMask(), 0x30);
        EXPECT_EQ(log.GetLevel(), 3);
    });
    Choose(MainMenuBar::Item::LogfileOptions);
    EXPECT_EQ(ReadText(GuiSettingsFile.GetName()), "");

    const int chosen = LogDialog::CategoryBit(0) | LogDialog::CategoryBit(2);
    Dialogs().Answer("Logfile output filter", wxID_OK, [&](wxDialog& d) {
        EXPECT_TRUE(m_frame->Inputs().IsSuspended());
        auto& log = static_cast<LogDialog&>(d);
        log.SetMask(chosen);
        log.SetLevel(5);
    });
    // The shared log ring filters by the same choice.
    Log_Client ring("help_menu_test_ring");
    ring.SetMask(0x200);
    ring.SetLevel(15);
    Log_Client* const previousRing = GetLogClient();
    SetLogClient(&ring);
    Choose(MainMenuBar::Item::LogfileOptions);
    SetLogClient(previousRing);
    EXPECT_EQ(ring.GetMask(), chosen);
    EXPECT_EQ(ring.GetLevel(), 5);
    EXPECT_EQ(LogFilter::GetMask(), chosen);
    EXPECT_EQ(LogFilter::GetLevel(), 5);
    EXPECT_EQ(TheGuiParameters().logMask, chosen);
    const std::string file = ReadText(GuiSettingsFile.GetName());
    EXPECT_NE(file.find("LogMask=" + std::to_string(chosen)), std::string::npos) << file;
    EXPECT_NE(file.find("LogLevel=5"), std::string::npos) << file;
}

TEST_F(HelpMenuTest, ASupportRequestPacksTheDescriptionIntoTheChosenFolder)
{
    const std::string typed = "The spindle stops after 5 minutes.";
    Dialogs().Expect("Please describe the problem in detail:", [&](wxDialog& d) {
        static_cast<TextEditor&>(d).m_text->SetValue(typed);
        GuiAct::Press(d, wxID_OK);
    });
    Dialogs().Answer(wxMessageBoxCaptionStr, wxID_OK);
    // The folder the operator picks in the desktop's chooser.
    Help().SetFolderChooser([this](wxWindow&) { return m_folder.Path(); });
    Choose(MainMenuBar::Item::SupportRequest);
    const std::string zip = m_folder.Path() + "/supportfile.zip";
    const std::string message = Shell("unzip -p '" + zip + "' message.txt");
    EXPECT_EQ(message.rfind("\n\nUser needs support: \n", 0), 0u) << message;
    const std::string tail = "The user describes the problem as following:\n\n" + typed;
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    EXPECT_NE(Shell("unzip -l '" + zip + "'").find("config.ini"), std::string::npos);
    // The message list says so.
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
    ASSERT_NE(messages, nullptr);
    bool told = false;
    for (int row = 0; row < messages->GetItemCount(); ++row)
        told = told || messages->GetItemText(row) == "All information stored successfully.";
    EXPECT_TRUE(told);

    // Its Cancel names the request, not the program, and writes nothing.
    std::remove(zip.c_str());
    wxString cancelLabel;
    Dialogs().Expect("Please describe the problem in detail:", [&](wxDialog& d) {
        if (wxWindow* cancel = d.FindWindow(wxID_CANCEL))
            cancelLabel = cancel->GetLabel();
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::SupportRequest);
    EXPECT_EQ(cancelLabel, "Cancel request");
    EXPECT_FALSE(std::ifstream(zip).good());
}

// The operator picks a folder, not the package in it: a supportfile.zip
// that is there already is replaced only after a Yes.
TEST_F(HelpMenuTest, ASupportRequestAsksBeforeItReplacesAPackageInTheChosenFolder)
{
    const std::string zip = m_folder.Path() + "/supportfile.zip", older = "an older package";
    std::ofstream(zip) << older;
    Help().SetFolderChooser([this](wxWindow&) { return m_folder.Path(); });
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        std::string asked;
        Dialogs().Answer("Please describe the problem in detail:", wxID_OK);
        Dialogs().Answer(wxMessageBoxCaptionStr, wxID_OK);
        Dialogs().Answer("Send Error Report", answer, [&](wxDialog& box) {
            asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        Choose(MainMenuBar::Item::SupportRequest);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(asked.find(zip), std::string::npos) << asked;
        EXPECT_EQ(ReadText(zip) == older, answer == wxID_NO);
    }
}

// Without a chooser set by anyone, the desktop's folder chooser asks: the
// package lands where the operator picks, and a cancelled chooser writes nothing.
TEST_F(HelpMenuTest, SendErrorReportAsksForTheFolderWithTheDesktopsChooser)
{
    // The chooser opens on the home folder, not on the desktop's "Recent" list.
    SavedEnvironment env{"HOME"};
    const std::string home = m_folder.Path() + "/home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const std::string zip = m_folder.Path() + "/supportfile.zip";
    for (const bool pick : {false, true}) {
        Dialogs().Answer("Please describe the problem in detail:", wxID_OK);
        Dialogs().Answer(wxMessageBoxCaptionStr, wxID_OK);
        std::string openedOn;
        if (pick) {
            Dialogs().Expect("wxDirDialog", GuiAct::PickFolder(m_folder.Path()));
        } else {
            Dialogs().Expect("wxDirDialog", GuiAct::CancelFolder(&openedOn));
        }
        Choose(MainMenuBar::Item::SupportRequest);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(std::ifstream(zip).good(), pick) << "picked: " << pick;
        if (!pick) {
            EXPECT_EQ(openedOn, home);
        }
    }
    EXPECT_NE(Shell("unzip -l '" + zip + "'").find("message.txt"), std::string::npos);
    // The messages say where the file went.
    FlushGui(m_frame);
    m_frame->OnTimer1();
    FlushGui(m_frame);
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
    ASSERT_NE(messages, nullptr);
    bool named = false;
    for (int row = 0; row < messages->GetItemCount(); ++row)
        named = named || messages->GetItemText(row).utf8_string().find(zip) != std::string::npos;
    EXPECT_TRUE(named) << "no message names " << zip;
}

TEST_F(HelpMenuTest, RemoteSupportNeedsAServerAndKeepsOneWindow)
{
    const MainMenuBar::Item item = MainMenuBar::Item::RemoteSupport;
    EXPECT_FALSE(m_frame->Menus().ItemOf(item)->IsEnabled()) << "the GUI settings name no server";
    HttpsClient::Settings relay;
    Help().SetRemoteSupportServer(relay);
    EXPECT_FALSE(m_frame->Menus().ItemOf(item)->IsEnabled()) << "an empty address is no server";
    relay.baseUrl = "https://127.0.0.1:9";
    Help().SetRemoteSupportServer(relay);
    // Before the first window, once: the service is a beta and needs a contract.
    Dialogs().Answer("Message", wxID_OK, [this](wxDialog& d) {
        const wxString text = static_cast<wxMessageDialog&>(d).GetMessage();
        EXPECT_NE(text.Find("beta version"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find("remote support contract"), wxNOT_FOUND) << text;
        EXPECT_EQ(Help().RemoteSupport(), nullptr);
    });
    Choose(item);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    RemoteSupportDialog* first = Help().RemoteSupport();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    first->Hide();
    Choose(item);
    EXPECT_EQ(Help().RemoteSupport(), first);
    EXPECT_TRUE(first->IsShown());
    // A window made anew for another server comes without the notice.
    first->Destroy();
    FlushGui();
    Choose(item);
    ASSERT_NE(Help().RemoteSupport(), nullptr);
    EXPECT_EQ(Dialogs().Seen().size(), 1u);
}

TEST_F(HelpMenuTest, CheckForUpdatesIsOfferedOnlyWithAFoundUpdate)
{
    const MainMenuBar::Item item = MainMenuBar::Item::CheckUpdates;
    EXPECT_FALSE(m_frame->Menus().ItemOf(item)->IsEnabled());
    HelpMenuHandlers::UpdateOffer offer;
    offer.settings.server.baseUrl = "https://127.0.0.1:9"; // nothing listens: the download fails
    offer.choice = {"Dodizor2_V3.54_S1.deb", 354};
    offer.installedVersion = 353;
    UpdateInstaller installer;
    Help().OfferUpdate(offer, installer);
    Dialogs().Answer("Proceed Update", wxID_NO);
    Choose(item);
    EXPECT_EQ(installer.Pending(), "");
    Dialogs().Answer("Proceed Update", wxID_YES);
    Dialogs().Answer("Update Error", wxID_OK, [](wxDialog& d) {
        EXPECT_NE(static_cast<wxMessageDialog&>(d).GetMessage().Find("Download failed"), wxNOT_FOUND);
    });
    Choose(item);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(installer.Pending(), "") << "a failed download is never installed";
}

} // namespace
