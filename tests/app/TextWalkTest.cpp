// A walk through the main window with each shipped machine set: every page
// of its notebook and every dialog its menus open, with every page of that
// dialog. In German no text may miss the catalogue; in the "C" locale no
// label that holds a character beyond ASCII may be left blank.

#include "FakeV4l2Io.h"
#include "MenuFrameTest.h"
#include "app/gui/AppMenuHandlers.h"
#include "app/gui/LanguageLoader.h"
#include "app/gui/UserMenus.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "foundation/gui/MissingTextLog.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/gui/MessageListMenu.h"
#include "motion/Simulation.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParameterSections.h"
#include "parameters/TableFiles.h"
#include "platform/CaptureFourccs.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "users/UserManagement.h"
#include "users/gui/WxUserPrompt.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace {

// Names and units that read the same in German.
const std::set<std::string> kSameInGerman = {"G54", "G55", "G56", "G57", "G58", "G59", "\u00b0"};

// Items the walk leaves alone: they end the program, download (the update
// check), start a browser or a manual viewer, or search the network for
// modules (the hardware search). Logout and Login are picked last.
bool Skipped(MainMenuBar::Item item)
{
    using I = MainMenuBar::Item;
    for (I skipped :
         {I::Quit, I::CheckUpdates, I::OnlineHelp, I::UserManual, I::ReferenceManual, I::Hardware, I::Logout, I::Login})
        if (item == skipped)
            return true;
    return false;
}

// Every text a window shows: labels, page titles, choice and list items,
// column heads.
void CollectLabels(wxWindow& window, std::set<std::string>& labels)
{
    labels.insert(window.GetLabel().utf8_string());
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window))
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            labels.insert(book->GetPageText(i).utf8_string());
    if (auto* items = dynamic_cast<wxItemContainerImmutable*>(&window))
        for (unsigned i = 0; i < items->GetCount(); ++i)
            labels.insert(items->GetString(i).utf8_string());
    if (auto* list = dynamic_cast<wxListCtrl*>(&window); list && list->InReportView())
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem head;
            list->GetColumn(c, head);
            labels.insert(head.GetText().utf8_string());
        }
    for (wxWindow* child : window.GetChildren())
        CollectLabels(*child, labels);
}

void CollectLabels(const wxMenu& menu, std::set<std::string>& labels)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        labels.insert(item->GetItemLabelText().utf8_string());
        if (item->GetSubMenu())
            CollectLabels(*item->GetSubMenu(), labels);
    }
}

// Shows every page of every notebook in the window, nested ones too.
void VisitPages(wxWindow& window)
{
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(&window))
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->ChangeSelection(i);
            FlushGui(&window);
            VisitPages(*book->GetPage(i));
        }
    for (wxWindow* child : window.GetChildren())
        if (!dynamic_cast<wxBookCtrlBase*>(&window))
            VisitPages(*child);
}

class TextWalkTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("text_walk_"));
        // The sets' macros and whatever the walk stores go into the test's
        // folder, never into the parameter folder of the machine it runs on.
        setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder.Path() + "/data").c_str(), 1);
        m_macroDir = FolderSettings::Active().GetMacroDir();
        FolderSettings::Active().SetMacroDir(m_folder.Path() + "/macros");
        m_archive.SetFolders(m_folder.Path() + "/macros", m_folder.Path() + "/icons");
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_language = std::make_unique<LanguageLoader>(DZ_LANG_DIR);
        m_sections = std::make_unique<StandardArchiveSections>(TheSettingsStore(), TheToolTable(), MachineState::Sim());
        m_sections->RegisterWith(m_archive);
        // A camera, so its set-up is walked too.
        m_cameras.AddNode("/dev/video0", FakeV4l2Node::Streaming("USB camera", CaptureFourccs::Yuyv, 320, 240));
    }
    void TearDown() override
    {
        Dialogs().Otherwise(nullptr);
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
        m_handlers.reset();
        if (m_language)
            m_language->Load("");
        if (m_macroDir)
            FolderSettings::Active().SetMacroDir(*m_macroDir);
        MenuFrameTest::TearDown();
    }

    // The main window of a shipped set, each of its pages and each dialog its
    // menus open; the labels of them all.
    std::set<std::string> Walk(const std::string& set)
    {
        std::set<std::string> labels;
        EXPECT_TRUE(m_archive.Import(std::string(DZ_SHIPPED_SETS) + "/" + set, ParameterSections::All))
            << m_archive.GetLastError();
        TheGuiParameters().camSupport = true;
        // A support server, so the remote-support window is offered; the walk
        // never starts a session, so nothing is sent to it.
        TheGuiParameters().supportServer = "https://127.0.0.1:9";
        m_frame = new Dodizor2Frame(
            nullptr, [](int) { return true; }, &m_cameras);
        m_frame->UseParameterArchive(m_archive);
        m_frame->Show();
        // The simulated machine, so its 3-D view is there; the walk starts
        // once the start-up macro has ended.
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
        EXPECT_TRUE(FrameTestDriver::TickUntilOr(
            m_clock, 10'000'000, 10'000,
            [this] {
                FlushGui(m_frame);
                m_frame->OnTimer1();
                return !m_frame->Machine()->IsBusy();
            },
            [this] { return m_frame->Machine()->IsBusy(); }))
            << "the start-up macro did not end";
        m_handlers = AppMenuHandlers::Install(*m_frame, Context(), *m_language);
        VisitPages(*m_frame);
        CollectLabels(*m_frame, labels);

        // The pop-up menus are read where they would be shown.
        int popups = 0;
        GCodeGrafic* view = m_frame->ToolPathView();
        EXPECT_NE(view, nullptr);
        if (view) {
            view->SetMenuPopup([&](wxMenu& menu, const wxPoint&) {
                ++popups;
                CollectLabels(menu, labels);
            });
            view->ShowViewMenu(wxPoint(10, 10));
        }
        m_frame->MessageMenu().SetPopup([&](wxListCtrl&, wxMenu& menu, const wxPoint&) {
            ++popups;
            CollectLabels(menu, labels);
        });
        for (wxListCtrl* list : m_frame->MessageMenu().Lists()) {
            wxMouseEvent click(wxEVT_RIGHT_DOWN);
            click.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_EQ(popups, 1 + static_cast<int>(m_frame->MessageMenu().Lists().size()));

        // Boxes and choosers are answered unseen with Cancel; a dialog of the
        // program shows each page and closes as with Cancel.
        Dialogs().Otherwise([&labels](wxDialog& d) -> int {
            if (auto* box = dynamic_cast<wxMessageDialogBase*>(&d)) {
                labels.insert(box->GetMessage().utf8_string());
                return wxID_CANCEL;
            }
            if (dynamic_cast<wxFileDialogBase*>(&d) || dynamic_cast<wxDirDialogBase*>(&d))
                return wxID_CANCEL;
            d.CallAfter([&d, &labels] {
                VisitPages(d);
                CollectLabels(d, labels);
                if (d.IsModal())
                    d.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        MainMenuBar& menus = m_frame->Menus();
        // Logout and Login last: they grey items; Login is cancelled.
        std::vector<MainMenuBar::Item> items;
        for (int i = 0; i < MainMenuBar::ItemCount; ++i)
            if (!Skipped(static_cast<MainMenuBar::Item>(i)))
                items.push_back(static_cast<MainMenuBar::Item>(i));
        items.push_back(MainMenuBar::Item::Logout);
        items.push_back(MainMenuBar::Item::Login);
        WxUserPrompt userPrompt(m_frame);
        std::unique_ptr<UserMenus> userMenus;
        for (const MainMenuBar::Item item : items) {
            // The user menus as the program's start binds them, on a fresh user
            // file; bound only now, as they grey what the user may not reach.
            if (item == MainMenuBar::Item::Logout) {
                Context().Users().SetPrompt(&userPrompt);
                Context().Users().Open(m_folder.Path() + "/config");
                userMenus = std::make_unique<UserMenus>(*m_frame, Context().Users());
            }
            if (!menus.ItemOf(item) || !menus.ItemOf(item)->IsEnabled())
                continue;
            std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
            wxCommandEvent pick(wxEVT_MENU, menus.IdOf(item));
            m_frame->GetEventHandler()->ProcessEvent(pick);
            FlushGui();
            // A window the item left open (not modal) is walked and closed.
            for (wxWindow* top : wxTopLevelWindows)
                if (!before.count(top) && !top->IsBeingDeleted()) {
                    VisitPages(*top);
                    CollectLabels(*top, labels);
                    top->Destroy();
                }
            FlushGui();
        }
        Dialogs().Otherwise(nullptr);
        userMenus.reset();
        Context().Users().SetPrompt(nullptr);
        m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
        m_handlers.reset();
        return labels;
    }

    SavedEnvironment m_environment{"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::optional<std::string> m_macroDir;
    TempFolder m_folder;
    FakeClock m_clock;
    FakeV4l2Io m_cameras;
    std::unique_ptr<LanguageLoader> m_language;
    std::shared_ptr<AppMenuHandlers> m_handlers;
};

// Each shipped machine set, one case each.
class TextWalkOfSet : public TextWalkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TextWalkOfSet, InGermanEveryTextTheWalkLooksUpIsInTheCatalogue)
{
    ASSERT_TRUE(m_language->Load("German"));
    MissingTextLog log;
    Walk(GetParam());
    std::string list;
    for (const std::string& text : log.Missing())
        if (!kSameInGerman.count(text))
            list += "\n  \"" + text + "\"";
    EXPECT_EQ(list, "") << "texts not in the German catalogue";
}

// Under the "C" locale the program's labels are what they are in a UTF-8
// one: a label with a degree sign or an umlaut is not dropped.
TEST_P(TextWalkOfSet, WithoutAUtf8LocaleNoLabelIsLeftBlank)
{
    ASSERT_TRUE(m_language->Load(""));
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::set<std::string> utf8 = Walk(GetParam());
    std::setlocale(LC_CTYPE, "C");
    const std::set<std::string> plain = Walk(GetParam());
    std::setlocale(LC_CTYPE, old.c_str());
    std::string dropped;
    for (const std::string& label : utf8)
        if (std::any_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }) &&
            !plain.count(label))
            dropped += "\n  \"" + label + "\"";
    EXPECT_EQ(dropped, "") << "labels lost without a UTF-8 locale";
}

INSTANTIATE_TEST_SUITE_P(ShippedSets, TextWalkOfSet,
                         ::testing::Values("Mill/Mill 3-axis.ini", "Mill/Mill 4-axis with rotary A.ini",
                                           "Plasma/Plasma cutter with torch height control.ini"),
                         [](const ::testing::TestParamInfo<const char*>& set) {
                             return std::string(set.param).substr(0, std::string(set.param).find('/')) +
                                    std::to_string(set.index);
                         });

} // namespace
