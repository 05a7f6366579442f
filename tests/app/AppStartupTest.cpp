// The start run in-process on private XDG and home folders.

#include "app/gui/AppStartup.h"
#include "app/AppContext.h"
#include "app/CpuClocks.h"
#include "app/MachineHardware.h"
#include "app/ProgramInfo.h"
#include "app/gui/Dodizor2App.h"
#include "app/gui/SampleProgramsMenu.h"
#include "app/gui/SplashScreen.h"
#include "app/gui/WxKeyFilter.h"
#include "coordinates/gui/CoordDisplay.h"
#include "driver/DravelModule.h"
#include "driver/KestInternal.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/Log_Client.h"
#include "foundation/MessageListStore.h"
#include "handwheel/HandWheel.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "interpreter/MachineState.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/EstopMonitor.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameEstop.h"
#include "mainwindow/gui/FrameHandWheelFactory.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/ParameterSections.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "parameters/gui/ParaFileDialog.h"
#include "parameters/gui/TreeFileDialog.h"
#include "realmachine/gui/HardwareDialog.h"
#include "support/SavedEnvironment.h"
#include "support/SpedUpClock.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "tools/ToolTypeImageIndex.h"
#include "users/UserManagement.h"
#include "users/gui/ChgPwdDialog.h"
#include "widgets/gui/myTextCtrl.h"

#include "HandlerFailures.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/translation.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

// Last: Xlib's macros would clash with the names above.
#include "support/X11Windows.h"
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Polls the GUI until the condition holds; the deadline only guards against a hang.
bool WaitFor(const std::function<bool()>& done, int seconds = 180)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(5); // lets the machine's worker run between rounds
    }
    return true;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Index of the first line at or after `from` that contains text, or -1.
int FindFrom(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

class AppStartupTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        m_cwd = fs::current_path();
        ASSERT_TRUE(m_root.Create("dz_start_"));
        setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (Root() / "run").c_str(), 1);
        // The start keeps the operating hours there: never the machine's own.
        setenv("XDG_STATE_HOME", (Root() / "state").c_str(), 1);
        setenv("HOME", (Root() / "user").c_str(), 1);
        fs::create_directories(Root() / "user");
        fs::create_directories(Root() / "home/stl");
        fs::create_directories(Root() / "config/dodizor2");
        wxImage banner(120, 60);
        banner.SetRGB(wxRect(0, 0, 120, 60), 200, 30, 30);
        ASSERT_TRUE(banner.SaveFile((Root() / "home/stl/banner.png").string(), wxBITMAP_TYPE_PNG));
    }

    // The start enters the home folder; the next test needs a folder that exists.
    void TearDown() override
    {
        if (!m_cwd.empty())
            fs::current_path(m_cwd);
        GuiTest::TearDown();
    }

    fs::path Root() const { return m_root.Path(); }
    std::string LogPath() const { return (Root() / "data/dodizor2/log.txt").string(); }

    AppStartup::Options Options(const std::string& argument = "")
    {
        AppStartup::Options options;
        options.homeFolder = (Root() / "home").string();
        options.argument = argument;
        return options;
    }

    // Without raw network access the start tells the operator once.
    void ExpectDriverNotice()
    {
        if (!CheckDriverService(nullptr))
            Dialogs().Answer("Network access", wxID_OK);
    }

    // The start's safety notice and rights hint, read with OK where the
    // stored marks do not keep them away (a test that checks them answers
    // them itself); then an undecided machine (DemoMode 0) opens the
    // hardware set-up from the start's module search; cancelled there, the
    // start runs in demo mode and stores that. Both show once the files are read.
    void ExpectHardwareSetup(AppStartup& startup)
    {
        AppContext& context = Context();
        const bool notices = !m_noticesAnsweredByTest;
        ASSERT_TRUE(startup.Sequence().InsertBefore(
            AppStartup::InitMachine, "expect hardware set-up", [this, &context, notices] {
                if (notices && !context.Gui().GetDontAnoyFlag(AppStartup::SafetyNoticeId))
                    Dialogs().Answer("Important information", wxID_OK);
                if (notices && !context.Gui().GetDontAnoyFlag(AppStartup::RightsHintId))
                    Dialogs().Answer("Additional hint", wxID_OK);
                if (context.Settings().Current()->general->DemoMode == 0) {
                    if (m_hardwareSetup)
                        Dialogs().Expect("Select Controller Hardware", m_hardwareSetup);
                    else
                        Dialogs().Answer("Select Controller Hardware", wxID_CANCEL);
                }
                if (m_beforeMachineStart)
                    m_beforeMachineStart();
                return true;
            }));
    }

    // The module search asks through the window: it ends before the window
    // goes. The bound only ends a broken run.
    void SettleHardwareSearch(AppStartup& startup)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (startup.Frame()->IsSearchingHardware() && std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            startup.Frame()->OnTimer1();
            wxMilliSleep(5); // lets the search worker run between rounds
        }
        EXPECT_FALSE(startup.Frame()->IsSearchingHardware());
    }

    // Lets the start run to its end with its window shown.
    void RunToTheWindow(AppStartup& startup)
    {
        ExpectHardwareSetup(startup);
        ASSERT_TRUE(startup.Run());
        ASSERT_NE(startup.Frame(), nullptr);
        EXPECT_TRUE(startup.Frame()->IsShown());
        SettleHardwareSearch(startup);
    }
    // Home all from the Jog/Setup page, to its end: the machine tells it is
    // homed before its homing command has ended, and the window takes keys,
    // loads and commands again only once a tick has seen that end.
    static void HomeAll(Dodizor2Frame& frame)
    {
        frame.Notebook()->SetSelection(FrameCoordPanels::JogPage);
        ASSERT_TRUE(FrameTestDriver::ClickButton(&frame, "ID_BUTTON14"));
        ASSERT_TRUE(WaitFor([&] { return frame.GetStatusBar()->GetStatusText(4).StartsWith("Homed"); }))
            << frame.GetStatusBar()->GetStatusText(4);
        ASSERT_TRUE(WaitFor([&] { return frame.Activity() == FrameActivity::Idle && !frame.IsMachineBusy(); }));
    }
    // A first start taking the mill, Home all, then program loaded on the
    // program page, ready to start.
    void HomeTheMillAndLoad(AppStartup& startup, const std::string& name, const std::string& program)
    {
        ExpectTheFirstStartTakingTheMill(startup);
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        Dodizor2Frame& frame = *startup.Frame();
        ASSERT_NO_FATAL_FAILURE(HomeAll(frame));
        frame.Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
        const fs::path path = Root() / name;
        std::ofstream(path) << program;
        frame.LoadNcFile(path.string());
        ASSERT_TRUE(WaitFor([&] { return frame.GetTitle().Contains(name); })) << frame.GetTitle();
    }
    // Closes what the start opened.
    void Close(AppStartup& startup)
    {
        startup.CloseSplash();
        startup.Frame()->Destroy();
        startup.Shutdown();
        FlushGui();
    }
    // The files of an earlier start in demo mode whose main window closed
    // at 1100 x 820, maximised or not.
    void StoreMainWindow(bool maximised)
    {
        for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt"})
            std::ofstream(Root() / "config/dodizor2" / file) << "";
        std::ofstream(Root() / "config/dodizor2/ParameterTable.txt") << "Language=English\r\nDemoMode=1\r\n";
        std::ofstream(Root() / "config/dodizor2/GuiSettings.txt")
            << "mainWindowWidth=1100\r\nmainWindowHeight=820\r\nmainWindowPosX=10\r\nmainWindowPosY=20\r\n"
            << "mainWindowMax=" << (maximised ? 1 : 0) << "\r\n";
    }
    // Starts after such a start and checks the window took the stored state.
    void StartWithStoredWindow(bool maximised)
    {
        StoreMainWindow(maximised);
        AppStartup startup(Context(), Options());
        ExpectDriverNotice();
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        if (!maximised) {
            EXPECT_EQ(startup.Frame()->GetSize(), wxSize(1100, 820));
        }
        EXPECT_EQ(startup.Frame()->IsMaximized(), maximised);
        Close(startup);
    }
    void RunAndClose(AppStartup& startup)
    {
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        Close(startup);
    }

    // A language dialog answered with OK on English, the texts the tests
    // know, even where the shipped catalogs list another language first;
    // notes whether the splash had gone by then.
    void ExpectLanguageDialog(AppStartup& startup, bool* splashGone, const std::string& screenshot = "")
    {
        Dialogs().Expect(
            std::string(ProgramInfo::Name) + " translation", [&startup, splashGone, screenshot](wxDialog& d) {
                if (splashGone)
                    *splashGone = startup.Splash() == nullptr;
                if (!screenshot.empty()) {
                    const wxImage shot = SaveScreenshot(&d, screenshot);
                    EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
                }
                for (wxWindow* child : d.GetChildren())
                    if (auto* list = dynamic_cast<wxListBox*>(child); list && list->FindString("English") >= 0)
                        static_cast<wxSingleChoiceDialog&>(d).SetSelection(list->FindString("English"));
                GuiAct::Press(d, wxID_OK);
            });
    }

    // The first start's "Predefined parameters" answered as a new operator
    // would: the 3-axis mill out of the shipped sets.
    void ChooseTheMillAtFirstStart(AppStartup& startup)
    {
        startup.ProvideFirstStartDialog();
        Dialogs().Expect("Predefined parameters", [](wxDialog& d) {
            auto& dialog = static_cast<TreeFileDialog&>(d);
            const wxTreeItemId mill = dialog.FindItem({"Mill", "Mill 3-axis"});
            EXPECT_TRUE(mill.IsOk());
            EXPECT_TRUE(dialog.FindItem({"Mill", "Mill 4-axis with rotary A"}).IsOk());
            EXPECT_TRUE(dialog.FindItem({"Plasma", "Plasma cutter with torch height control"}).IsOk());
            dialog.Tree()->SelectItem(mill);
            wxTreeEvent picked(wxEVT_TREE_SEL_CHANGED, dialog.Tree(), mill);
            dialog.Tree()->ProcessWindowEvent(picked);
            GuiAct::Press(d, wxID_OK);
        });
    }

    // A start on the shipped sets, as ./run.sh starts, that takes the mill at
    // its first start.
    AppStartup::Options ShippedOptions()
    {
        AppStartup::Options options = Options();
        options.homeFolder = DZ_BINARY_DIR; // the shipped sets, samples and manual
        return options;
    }
    // The same, with the simulated machine's time on machineClock.
    AppStartup::Options ShippedOptions(Clock& machineClock)
    {
        AppStartup::Options options = ShippedOptions();
        options.machineClock = &machineClock;
        return options;
    }
    // The built-in administrator logs in with OK (it has no password yet)
    // and is made to choose one.
    static void ExpectTheAdministratorsFirstLogin(std::function<void()> asked = {})
    {
        Dialogs().Expect("Login", [asked](wxDialog& d) {
            if (asked)
                asked();
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Expect("Reset Password", [](wxDialog& d) {
            auto& password = dynamic_cast<ChgPwdDialog&>(d);
            password.NewField()->ChangeValue("machine");
            password.RepeatField()->ChangeValue("machine");
            GuiAct::Press(password, wxID_OK);
        });
    }
    void ExpectTheFirstStartTakingTheMill(AppStartup& startup)
    {
        ExpectDriverNotice();
        ExpectLanguageDialog(startup, nullptr);
        ChooseTheMillAtFirstStart(startup);
    }

    SavedEnvironment m_env{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME"};
    bool m_noticesAnsweredByTest = false;
    // Runs once the window is there, before the machine is started and the
    // hardware searched.
    std::function<void()> m_beforeMachineStart;
    // Shows the first start's hardware set-up and acts in it (it must close
    // it); unset, the set-up is answered with Cancel unseen.
    ModalDialogScript::Action m_hardwareSetup;

private:
    TempFolder m_root;
    fs::path m_cwd;
};

TEST_F(AppStartupTest, FirstStartLogsInOrderAsksForTheLanguageAfterTheSplashThenRunsTheFirstStartStep)
{
    std::vector<std::string> order;
    {
        AppContext& context = Context();
        AppStartup startup(context, Options());
        startup.Provide(AppStartup::FirstStart, [&] { order.push_back("first start"); });
        startup.Provide(AppStartup::InitMachine, [&] { order.push_back("init machine"); });
        bool splashGone = false;
        ExpectDriverNotice();
        ExpectLanguageDialog(startup, &splashGone, "app_language_first_start");
        RunAndClose(startup);
        EXPECT_TRUE(splashGone);
        EXPECT_TRUE(startup.FirstStartRan());
        // With no catalogs the answer is "English", and it is kept.
        EXPECT_EQ(context.Settings().Current()->general->Language, "English");
        // The new machine is undecided: the set-up opened, and its Cancel chose demo mode.
        const std::vector<std::string>& seen = Dialogs().Seen();
        EXPECT_NE(std::find(seen.begin(), seen.end(), "Select Controller Hardware"), seen.end());
        EXPECT_EQ(context.Settings().Current()->general->DemoMode, 1);
    }
    // The maintenance interval of the new machine starts now.
    const std::vector<std::string> storage = ReadLines((Root() / "config/dodizor2/storage.txt").string());
    EXPECT_NE(FindFrom(storage, "LastMaintAbsTime="), -1);
    EXPECT_EQ(order, (std::vector<std::string>{"first start", "init machine"}));

    const std::vector<std::string> lines = ReadLines(LogPath());
    int at = 0;
    for (const char* text : {"start of log", "home directory: ", "load parameter files", "show splash screen",
                             "Dodizor2App::OnInit()", "InitMachine()", "Init() ok", "end of log"}) {
        const int found = FindFrom(lines, text, at);
        EXPECT_GE(found, at) << "\"" << text << "\" missing or out of order";
        at = found;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("end of log"), std::string::npos);
    EXPECT_NE(FindFrom(lines, "home directory: " + (Root() / "home").string()), -1);
    // These steps do their work where the start runs them: none is logged as skipped.
    for (const char* step : {"hot-key table", "InitMachine", "EnableDrawing", "logic array"})
        EXPECT_EQ(FindFrom(lines, std::string("not provided: ") + step), -1) << step;
    EXPECT_NE(FindFrom(lines, "tool-path view drawing"), -1);

    // The next start finds everything: no language question, no first-start
    // step; the Modbus devices are there before the main window.
    order.clear();
    std::ofstream(Root() / "config/dodizor2/ModbusTable.txt")
        << "Baudrate=38400\nNumDevices=1\nDevAdr_00=7\nDevName_00=Spindle\nNumRegisters=1\nRegNum_00=16\n"
           "RegAdr_00=7\nRegWrite_00=1\n";
    {
        AppContext& context = Context();
        AppStartup startup(context, Options());
        startup.Provide(AppStartup::FirstStart, [&] { order.push_back("first start"); });
        int devicesAtWindow = -1;
        ASSERT_TRUE(startup.Sequence().InsertBefore("main window", "count Modbus devices", [&] {
            devicesAtWindow = context.ModbusModel().GetNumDevices();
            return true;
        }));
        ExpectDriverNotice();
        RunAndClose(startup);
        EXPECT_FALSE(startup.FirstStartRan());
        EXPECT_EQ(devicesAtWindow, 1);
        EXPECT_EQ(context.ModbusModel().GetBaudrate(), 38400);
        EXPECT_TRUE(context.ModbusModel().HasRegister(7, 16, 1));
    }
    EXPECT_TRUE(order.empty());
}

// The parameter table a first start writes names the program and its version.
TEST_F(AppStartupTest, TheFirstStartWritesTheProgramsNameAndVersionIntoTheParameterTable)
{
    {
        AppStartup startup(Context(), Options());
        ExpectDriverNotice();
        ExpectLanguageDialog(startup, nullptr);
        RunAndClose(startup);
    }
    const std::vector<std::string> table = ReadLines((Root() / "config/dodizor2/ParameterTable.txt").string());
    EXPECT_NE(FindFrom(table, std::string("Version=") + ProgramInfo::Version), -1);
    EXPECT_NE(FindFrom(table, std::string("AppName=") + ProgramInfo::Name), -1);
}

// The first start and every later one log the version the window runs.
TEST_F(AppStartupTest, EveryStartLogsTheVersion)
{
    const std::string line = std::string("Startup Version: ") + ProgramInfo::Version;
    for (int start = 0; start < 2; ++start) {
        {
            AppStartup startup(Context(), Options());
            ExpectDriverNotice();
            if (start == 0)
                ExpectLanguageDialog(startup, nullptr);
            RunAndClose(startup);
        }
        // This start's own part of the log, whether the log is kept or begun anew.
        const std::vector<std::string> lines = ReadLines(LogPath());
        int began = -1;
        for (int at = 0; (at = FindFrom(lines, "start of log", at)) != -1; ++at)
            began = at;
        ASSERT_NE(began, -1);
        EXPECT_NE(FindFrom(lines, line, began), -1) << "start " << start;
    }
}

// With a catalog installed the list still offers English, and whatever the
// operator answers, Cancel included, is kept: the next start does not ask.
TEST_F(AppStartupTest, TheLanguageListOffersEnglishBesideACatalogAndAnyAnswerIsKept)
{
    const fs::path lang = Root() / "home/lang";
    fs::create_directories(lang);
    std::ofstream(lang / "German.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    const std::string cmd = "msgfmt -o '" + (lang / "German.mo").string() + "' '" + (lang / "German.po").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    struct Case {
        const char* what;
        const char* pick; // nullptr: Cancel
        const char* kept;
    };
    const Case cases[] = {
        {"cancel", nullptr, "English"}, {"English", "English", "English"}, {"German", "Deutsch", "German"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root() / "config/dodizor2");
        fs::create_directories(Root() / "config/dodizor2");
        std::vector<std::string> offered;
        {
            AppStartup startup(Context(), Options());
            startup.Provide(AppStartup::FirstStart, [] {});
            ExpectDriverNotice();
            Dialogs().Expect(std::string(ProgramInfo::Name) + " translation", [&](wxDialog& d) {
                auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
                for (wxWindow* child : choice.GetChildren())
                    if (auto* list = dynamic_cast<wxListBox*>(child))
                        for (const wxString& name : list->GetStrings())
                            offered.push_back(name.utf8_string());
                if (c.pick == nullptr) {
                    GuiAct::Press(d, wxID_CANCEL);
                    return;
                }
                const auto at = std::find(offered.begin(), offered.end(), c.pick);
                ASSERT_NE(at, offered.end());
                choice.SetSelection(static_cast<int>(at - offered.begin()));
                GuiAct::Press(d, wxID_OK);
            });
            RunAndClose(startup);
        }
        // Each language by its own name; the catalogue's name is stored.
        EXPECT_EQ(offered, (std::vector<std::string>{"Deutsch", "English"}));
        // The next start asks nothing (an unexpected dialog fails the test) and keeps the answer.
        AppStartup again(Context(), Options());
        again.Provide(AppStartup::FirstStart, [] {});
        ExpectDriverNotice();
        RunAndClose(again);
        EXPECT_EQ(Context().Settings().Current()->general->Language, c.kept);
    }
}

// At the first start the language dialog preselects the language the locale
// names, else English, never merely the first catalog; its OK and Cancel
// stand in the order of those of the machine chooser that follows.
TEST_F(AppStartupTest, TheLanguageDialogPreselectsTheLocalesLanguageAndOrdersItsButtonsAsTheNextDialog)
{
    SavedEnvironment locale{"LC_ALL", "LC_MESSAGES", "LANG"};
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // True when OK stands right of Cancel.
    const auto okRight = [](wxDialog& d) {
        wxWindow* ok = d.FindWindow(wxID_OK);
        wxWindow* cancel = d.FindWindow(wxID_CANCEL);
        EXPECT_TRUE(ok && cancel);
        return ok && cancel && ok->GetScreenPosition().x > cancel->GetScreenPosition().x;
    };
    const struct {
        const char* locale;
        const char* preselected;
    } cases[] = {{"C.UTF-8", "English"}, {"de_DE.UTF-8", "Deutsch"}, {"fr_FR.UTF-8", "English"}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LANG", c.locale, 1);
        // A new machine: no language chosen yet.
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.Language.clear(); });
        fs::remove_all(Root() / "config/dodizor2");
        fs::create_directories(Root() / "config/dodizor2");
        std::string preselected;
        bool languageOkRight = false;
        bool setsOkRight = !languageOkRight;
        AppStartup startup(Context(), ShippedOptions());
        ExpectDriverNotice();
        Dialogs().Expect(std::string(ProgramInfo::Name) + " translation", [&](wxDialog& d) {
            auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
            languageOkRight = okRight(d);
            for (wxWindow* child : d.GetChildren())
                if (auto* list = dynamic_cast<wxListBox*>(child); list && list->FindString("English") >= 0) {
                    preselected = list->GetStringSelection().utf8_string();
                    choice.SetSelection(list->FindString("English"));
                }
            GuiAct::Press(d, wxID_OK);
        });
        if (first) {
            startup.ProvideFirstStartDialog();
            Dialogs().Expect("Predefined parameters", [&](wxDialog& d) {
                setsOkRight = okRight(d);
                GuiAct::Press(d, wxID_CANCEL);
            });
        } else {
            startup.Provide(AppStartup::FirstStart, [] {});
        }
        ASSERT_NO_FATAL_FAILURE(RunAndClose(startup));
        EXPECT_EQ(preselected, c.preselected);
        if (first) {
            EXPECT_EQ(languageOkRight, setsOkRight) << "OK and Cancel in the same order in both dialogs";
        }
        first = false;
    }
}

// A settings archive on the command line is imported once the start has
// logged its user in, under that user's rights as File > Import Settings:
// the default user's start takes the offsets and refuses the machine
// parameters and the macro, naming them; an administrator logged in at the
// start takes all. The message list names what was taken and the macro file.
TEST_F(AppStartupTest, AnArchiveOnTheCommandLineIsImportedUnderTheRightsOfTheUserTheStartLogsIn)
{
    struct Case {
        const char* who;
        const char* users; // Users.txt
        bool administrator;
    };
    const Case cases[] = {
        {"default user", "", false},
        {"administrator", "LastUser=2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const fs::path config = Root() / "config/dodizor2";
        fs::remove_all(config);
        fs::remove_all(Root() / "data");
        fs::create_directories(config / "macros");
        for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "GuiSettings.txt"})
            std::ofstream(config / file) << "";
        std::ofstream(config / "Users.txt") << c.users;
        std::ofstream(config / "ParameterTable.txt")
            << "Language=English\r\nDemoMode=1\r\nEnforceSoftLimits=1\r\nSafetyDoorMode=2\r\nMacroDir="
            << (config / "macros").string() << "\r\n";
        const fs::path archive = Root() / "machine.ini";
        std::ofstream(archive) << "[MachineParameters]\nEnforceSoftLimits=0\nSafetyDoorMode=0\n"
                               << "[Offsets]\n"
                               << "[Macros]\nFilename=Startup.txt\nNumLines=1\nG0 Z50\n";

        AppContext& context = Context();
        AppStartup startup(context, Options(archive.string()));
        ExpectDriverNotice();
        bool loginAsked = false;
        std::string refused;
        // The login and the import come last in the start, after its notices.
        m_beforeMachineStart = [&] {
            if (c.administrator)
                ExpectTheAdministratorsFirstLogin([&loginAsked] { loginAsked = true; });
            else
                Dialogs().Answer("Import settings", wxID_OK, [&](wxDialog& d) {
                    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&d))
                        refused = box->GetMessage().utf8_string();
                });
        };
        // From the window on, the startup macro waits for the import.
        bool heldAtImport = false;
        ASSERT_TRUE(startup.Sequence().InsertBefore("command-line archive import", "startup macro held", [&] {
            heldAtImport = startup.Frame() != nullptr && startup.Frame()->Estop().Monitor().StartupMacroHeld();
            return true;
        }));
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        m_beforeMachineStart = nullptr;
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(loginAsked, c.administrator);
        EXPECT_TRUE(heldAtImport) << "the startup macro may run before the import";
        EXPECT_FALSE(startup.Frame()->Estop().Monitor().StartupMacroHeld()) << "held after the import";

        const GeneralSettings& settings = *context.Settings().Current()->general;
        EXPECT_EQ(settings.EnforceSoftLimits, !c.administrator);
        EXPECT_EQ(settings.SafetyDoorMode, c.administrator ? 0 : 2);
        EXPECT_EQ(fs::exists(config / "macros/Startup.txt"), c.administrator);
        const std::vector<std::string> lines = GetMessageListStore()->Lines();
        auto listed = [&lines](const std::string& text) {
            return std::find(lines.begin(), lines.end(), text) != lines.end();
        };
        const std::string from = "Settings imported from " + archive.string() + ": ";
        if (c.administrator) {
            EXPECT_TRUE(listed(from + "MachineParameters, Offsets, Macros")) << ::testing::PrintToString(lines);
            EXPECT_TRUE(listed("Macro file imported: Startup.txt")) << ::testing::PrintToString(lines);
        } else {
            // Named as the import dialog's boxes name them.
            EXPECT_EQ(refused, "These settings were not imported: you have no rights to change them.\n"
                               "Machine parameters\nMacros");
            EXPECT_TRUE(listed(from + "Offsets")) << ::testing::PrintToString(lines);
            EXPECT_TRUE(listed(refused)) << ::testing::PrintToString(lines);
        }
        Close(startup);
    }
}

// A first start (no parameter files yet) through an archive named on the
// command line ends set up. The start's user (the default user) may not
// import the archive's machine parameters and macro: before anything is
// imported the start offers the login of a user who may. Logged in as the
// Administrator (who chooses its first password there) the archive brings
// everything, its language included, and nothing of a first start is asked;
// without the login, and for an archive without machine parameters, the
// language and a predefined set are asked as at any first start, and the
// archive brings after the login what the default user may take, naming the rest.
TEST_F(AppStartupTest, AFirstStartThroughAnArchiveEndsSetUpWithTheLoginOfAUserWithTheRightOrAsAnyFirstStart)
{
    struct Case {
        const char* what;
        const char* archive;
        int offer;            // the answer to the login offer; 0: none comes, but a notice
        const char* imported; // the groups the message list names
        const char* refused;  // the import's box; nullptr: none
    };
    const char* full = "[MachineParameters]\nLanguage=English\nMachineDescr=Archive mill\nEnforceSoftLimits=0\n"
                       "MacroDir=macros\n[Offsets]\n[Macros]\nFilename=Startup.txt\nNumLines=1\nG0 Z50\n";
    const Case cases[] = {
        {"the administrator logs in", full, wxID_YES, "MachineParameters, Offsets, Macros", nullptr},
        {"no login", full, wxID_NO, "Offsets", "Machine parameters\nMacros"},
        {"no machine parameters in the archive", "[Offsets]\n", 0, "Offsets", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root() / "config/dodizor2");
        fs::remove_all(Root() / "data");
        fs::create_directories(Root() / "config/dodizor2");
        GetMessageListStore()->Clear();
        const fs::path archive = Root() / "machine.ini";
        std::ofstream(archive) << c.archive;
        const bool setUpByArchive = c.offer == wxID_YES;
        AppContext& context = Context();
        AppStartup::Options options = ShippedOptions();
        options.argument = archive.string();
        AppStartup startup(context, options);
        ExpectDriverNotice();
        std::string offered;
        Dialogs().Answer("First start", c.offer == 0 ? wxID_OK : c.offer, [&offered](wxDialog& d) {
            offered = dynamic_cast<wxMessageDialogBase&>(d).GetMessage().utf8_string();
        });
        if (setUpByArchive) {
            ExpectTheAdministratorsFirstLogin();
            startup.Provide(AppStartup::FirstStart, [] { ADD_FAILURE() << "predefined parameters offered"; });
        } else {
            ExpectLanguageDialog(startup, nullptr);
            ChooseTheMillAtFirstStart(startup);
        }
        // The machine runs in demo mode: the module search asks nothing.
        ASSERT_TRUE(startup.Sequence().InsertBefore(AppStartup::InitMachine, "demo machine", [&context] {
            context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
            return true;
        }));
        std::string refused;
        m_beforeMachineStart = [&] {
            if (c.refused != nullptr)
                Dialogs().Answer("Import settings", wxID_OK, [&refused](wxDialog& d) {
                    refused = dynamic_cast<wxMessageDialogBase&>(d).GetMessage().utf8_string();
                });
        };
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        m_beforeMachineStart = nullptr;
        EXPECT_EQ(Dialogs().Pending(), 0u);
        if (c.offer != 0) {
            EXPECT_NE(offered.find("Machine parameters\nMacros\n"), std::string::npos) << offered;
        } else {
            EXPECT_NE(offered.find("holds no machine parameters"), std::string::npos) << offered;
        }
        EXPECT_EQ(startup.FirstStartRan(), !setUpByArchive);
        const GeneralSettings& settings = *context.Settings().Current()->general;
        EXPECT_EQ(settings.Language, "English");
        EXPECT_EQ(settings.MachineDescr, setUpByArchive ? "Archive mill" : "Desktop mill 600 x 400, 3 axes");
        EXPECT_EQ(context.Users().Current().level, setUpByArchive ? 2 : 3);
        if (c.refused != nullptr) {
            EXPECT_EQ(refused, std::string("These settings were not imported: you have no rights to change them.\n") +
                                   c.refused);
        }
        const std::vector<std::string> lines = GetMessageListStore()->Lines();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "Settings imported from " + archive.string() + ": " + c.imported),
            lines.end())
            << ::testing::PrintToString(lines);
        Close(startup);
    }
}

TEST_F(AppStartupTest, MissingArchiveIsReportedAsTypedAndTheStartGoesOn)
{
    const std::string typed = (Root() / "Machine.INI").string();
    AppContext& context = Context();
    AppStartup startup(context, Options(typed));
    ExpectDriverNotice();
    std::string shown;
    // The toolkit shows no title for a box captioned with its default "Message".
    Dialogs().Answer("Invalid argument", wxID_OK, [&](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(&d))
            shown = box->GetMessage().utf8_string();
    });
    ExpectLanguageDialog(startup, nullptr);
    RunAndClose(startup);
    EXPECT_EQ(FindFrom(ReadLines(LogPath()), "import of the archive named at start"), -1);
    EXPECT_EQ(shown,
              "Program was called with invalid argument: " + typed + "\nParameters will default to previous settings.");
    EXPECT_TRUE(startup.FirstStartRan());
}

// A first start whose set cannot be imported tells the operator before the
// machine starts on the program's default parameters.
TEST_F(AppStartupTest, AFirstStartWhoseSetCannotBeImportedTellsTheOperator)
{
    const fs::path sets = Root() / "config/dodizor2/defaults/Mill";
    const struct {
        const char* what;
        const char* set; // the tree item chosen in "Mill"; none: OK without a choice
        std::string told;
    } cases[] = {
        {"no choice and no default set", nullptr, "No set was chosen, and the default set is missing."},
        {"a set too large to read", "Huge", (sets / "Huge.ini").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Root() / "config/dodizor2");
        fs::remove_all(Root() / "data");
        fs::create_directories(sets);
        if (c.set != nullptr) {
            std::ofstream(sets / (std::string(c.set) + ".ini")) << "[MachineParameters]\nMachineDescr=Huge\n";
            fs::resize_file(sets / (std::string(c.set) + ".ini"), ParaFile::MaxFileBytes + 1);
        }
        AppStartup startup(Context(), Options());
        ExpectDriverNotice();
        ExpectLanguageDialog(startup, nullptr);
        startup.ProvideFirstStartDialog();
        Dialogs().Expect("Predefined parameters", [&c](wxDialog& d) {
            auto& dialog = static_cast<TreeFileDialog&>(d);
            if (c.set != nullptr) {
                const wxTreeItemId item = dialog.FindItem({"Mill", c.set});
                ASSERT_TRUE(item.IsOk());
                dialog.Tree()->SelectItem(item);
                wxTreeEvent picked(wxEVT_TREE_SEL_CHANGED, dialog.Tree(), item);
                dialog.Tree()->ProcessWindowEvent(picked);
            }
            d.EndModal(wxID_OK);
        });
        std::string told;
        Dialogs().Answer("Predefined parameters", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find("default parameters"), std::string::npos) << told;
        Close(startup);
    }
}

TEST_F(AppStartupTest, TheNetworkHandSetIsFoundOnTheLiveMappingOfTheHardware)
{
    AppContext& context = Context();
    AppStartup startup(context, Options());
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_NE(startup.Hardware(), nullptr);
    // Input 72 is the hand-set's; without its module there is nothing to make.
    constexpr int HandsetKeyInput = 72;
    frame.HotkeyTable().CreateHandWheel(HandsetKeyInput);
    EXPECT_EQ(frame.HandWheels()->Wheel(), nullptr);
    // The module set-up adds one to the mapping the window already has.
    IoMapping& mapping = startup.Hardware()->Mapping();
    mapping.SetModule(std::make_shared<DravelModule>(1));
    mapping.NumberPins();
    ASSERT_TRUE(mapping.AssignDravelSignals());
    frame.HotkeyTable().CreateHandWheel(HandsetKeyInput);
    EXPECT_NE(frame.HandWheels()->Wheel(), nullptr);
    EXPECT_EQ(frame.HotkeyTable().GetHandWheel(), frame.HandWheels()->Wheel());
    Close(startup);
}

// A later start: the main window opens with the size it had when it was last closed.
TEST_F(AppStartupTest, TheMainWindowOpensWithItsStoredSize)
{
    StartWithStoredWindow(false);
}

// A window closed maximised opens maximised: the maximise is asked before the
// window is shown, so the toolkit maps it so and reports it even on a display
// without a window manager.
TEST_F(AppStartupTest, TheMainWindowOpensMaximisedWhenItWasClosedSo)
{
    StartWithStoredWindow(true);
}

// A first start knows no size of its own: the window takes the whole screen,
// and a later start takes what it was closed with (above). On a 1280 x 800
// screen every status field shows its whole text.
TEST_F(AppStartupTest, TheFirstStartFillsTheScreenAndTheStatusFieldsShowTheirTexts)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(frame.IsMaximized());
    EXPECT_TRUE(screen.Contains(frame.GetRect())) << frame.GetSize().x << "x" << frame.GetSize().y;
    EXPECT_GE(frame.GetSize().x, screen.width - 40);
    EXPECT_GE(frame.GetSize().y, screen.height - 80);

    frame.Maximize(false);
    frame.SetSize(wxSize(1280, 800));
    ASSERT_TRUE(FlushGuiUntil([&] { return frame.GetSize() == wxSize(1280, 800); }, &frame));
    wxStatusBar& bar = *frame.GetStatusBar();
    // A user name longer than the field was made for widens it.
    bar.SetStatusText("User: Maria-Magdalena Oberholzer-Wichtelmann (Admin)", 1);
    FlushGui(&frame);
    int shown = 0;
    for (int field = 0; field < bar.GetFieldsCount(); ++field) {
        const wxString text = bar.GetStatusText(field);
        if (text.empty())
            continue;
        ++shown;
        wxRect rect;
        ASSERT_TRUE(bar.GetFieldRect(field, rect));
        // The bar draws the text 2 px in from each side of the field.
        EXPECT_GE(rect.width - 4, bar.GetTextExtent(text).x) << field << ": " << text;
    }
    EXPECT_GE(shown, 2) << "the user and the machine's state";
    Close(startup);
}

// The first start's hardware set-up cancelled: the machine is simulated in
// demo mode, and the window says so in that same session: the status
// picture is the blue DEMO (not the green tick of a ready machine), its tool
// tip and the message list tell why.
TEST_F(AppStartupTest, CancelOnTheFirstHardwareSetUpShowsDemoModeAtOnce)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    const wxColour demoBlue(40, 90, 200), readyGreen(30, 160, 60);
    const auto share = [](wxWindow* window, const wxColour& colour) {
        FlushGui(window);
        const wxImage image = CaptureWindow(window);
        return ShareNear(image, wxRect(image.GetSize()), colour);
    };
    // The window's timer ticks while the first start's dialogs are read:
    // the undecided machine is simulated and counts as ready meanwhile.
    double greenBefore = 0.0;
    m_beforeMachineStart = [&] {
        startup.Frame()->OnTimer1();
        greenBefore = share(wxWindow::FindWindowByName("ID_STATICBITMAP2", startup.Frame()), readyGreen);
    };
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_EQ(Context().Settings().Current()->general->DemoMode, 1) << "Cancel chose demo mode";
    EXPECT_GT(greenBefore, 0.2) << "the ready tick before the hardware is decided";
    wxWindow* picture = wxWindow::FindWindowByName("ID_STATICBITMAP2", &frame);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(
        WaitFor([&] { return picture->GetToolTipText() == "Software runs in demo mode\n(no hardware connected)"; }, 30))
        << picture->GetToolTipText();
    EXPECT_GT(share(picture, demoBlue), 0.2) << "the blue DEMO disc";
    EXPECT_LT(share(picture, readyGreen), 0.05) << "no green tick";
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    ASSERT_NE(messages, nullptr);
    const auto says = [messages] {
        for (int row = 0; row < messages->GetItemCount(); ++row)
            if (messages->GetItemText(row) == "Software runs in demo mode (no hardware connected).")
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(says, 30)) << "the message list tells of demo mode";
    Close(startup);
}

// The safety notice and the hint on users and rights come over the main
// window at every start until the operator ticks "Don't display this message
// again" in each; the tick is stored, so later starts leave that one away.
TEST_F(AppStartupTest, TheSafetyNoticeAndTheRightsHintShowAtEachStartUntilTickedAway)
{
    StoreMainWindow(false);
    m_noticesAnsweredByTest = true;
    struct Notice {
        const char* title;
        const char* says;
        bool tick;
    };
    auto start = [&](std::vector<Notice> notices) {
        AppStartup startup(Context(), Options());
        ExpectDriverNotice();
        for (const Notice& n : notices)
            Dialogs().Answer(n.title, wxID_OK, [n, &startup](wxDialog& d) {
                EXPECT_EQ(d.GetParent(), startup.Frame()) << n.title;
                auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT1", &d));
                auto* dontShow = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_CHECKBOX1", &d));
                ASSERT_TRUE(text && dontShow) << n.title;
                EXPECT_NE(text->GetLabel().utf8_string().find(n.says), std::string::npos) << n.title;
                // Points only to what the Help menu has.
                EXPECT_EQ(text->GetLabel().utf8_string().find("Online help"), std::string::npos) << n.title;
                GuiAct::Check(*dontShow, n.tick);
            });
        RunAndClose(startup);
        EXPECT_EQ(Dialogs().Pending(), 0u) << "a notice was not shown";
    };
    start({{"Important information", "read the user manual", true},
           {"Additional hint", "login as administrator", false}});
    start({{"Additional hint", "login as administrator", true}});
    start({});
    std::ifstream stored(Root() / "config/dodizor2/GuiSettings.txt");
    const std::string text{std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("doNotAnoy_01=1"), std::string::npos) << text;
    EXPECT_NE(text.find("doNotAnoy_02=1"), std::string::npos) << text;
}

TEST_F(AppStartupTest, WithoutBannerNoSplashIsShownAndClosingDoesNothing)
{
    fs::remove(Root() / "home/stl/banner.png");
    AppContext& context = Context();
    AppStartup startup(context, Options());
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    startup.Sequence().InsertAfter("splash screen", "look at splash", [&] {
        EXPECT_EQ(startup.Splash(), nullptr);
        return true;
    });
    RunAndClose(startup);
    startup.CloseSplash();
    EXPECT_EQ(startup.Splash(), nullptr);
}

// A start on stored files, its notices read: nothing asks before the window,
// and the splash goes once the window shows, before the machine is started
// and before the login, not at the end of the start.
TEST_F(AppStartupTest, TheSplashGoesOnceTheMainWindowShows)
{
    for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt"})
        std::ofstream(Root() / "config/dodizor2" / file) << "";
    std::ofstream(Root() / "config/dodizor2/ParameterTable.txt") << "Language=English\r\nDemoMode=1\r\n";
    std::ofstream(Root() / "config/dodizor2/GuiSettings.txt") << "doNotAnoy_01=1\r\ndoNotAnoy_02=1\r\n";
    AppStartup startup(Context(), Options());
    ExpectDriverNotice();
    bool shownWithTheWindow = false, goneAtMachineStart = false, goneAtLogin = false;
    ASSERT_TRUE(startup.Sequence().InsertAfter("main window", "splash with the window", [&] {
        shownWithTheWindow = startup.Splash() != nullptr;
        return true;
    }));
    startup.Provide(AppStartup::InitMachine, [&] { goneAtMachineStart = startup.Splash() == nullptr; });
    ASSERT_TRUE(startup.Sequence().InsertBefore("login", "splash at the login", [&] {
        goneAtLogin = startup.Splash() == nullptr;
        return true;
    }));
    RunAndClose(startup);
    EXPECT_TRUE(shownWithTheWindow);
    EXPECT_TRUE(goneAtMachineStart);
    EXPECT_TRUE(goneAtLogin);
}

TEST_F(AppStartupTest, SplashStandsUntilClosedAndAClickedAwaySplashIsNotDestroyedTwice)
{
    AppContext& context = Context();
    AppStartup startup(context, Options());
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    bool seen = false;
    startup.Sequence().InsertAfter("splash screen", "look at splash", [&] {
        SplashScreen* splash = startup.Splash();
        EXPECT_NE(splash, nullptr);
        if (splash == nullptr)
            return true;
        seen = true;
        FlushGui(splash);
        const wxImage shot = SaveScreenshot(splash, "app_splash");
        const wxRect all(0, 0, shot.GetWidth(), shot.GetHeight());
        EXPECT_GT(ShareNear(shot, all, wxColour(200, 30, 30)), 0.8);
        // The operator clicks it away: the window closes itself.
        splash->Close();
        FlushGui();
        EXPECT_EQ(startup.Splash(), nullptr);
        startup.CloseSplash();
        startup.CloseSplash();
        return true;
    });
    RunAndClose(startup);
    EXPECT_TRUE(seen);
}

// Clocks that show the start as having used a set share of four cores.
class StartLoadClocks : public CpuClocks {
public:
    explicit StartLoadClocks(double percent) : m_percent(percent) {}
    // Each reading moves on by one second of wall time.
    int64_t MonotonicNanos() override { return m_wall += 1'000'000'000; }
    int64_t ProcessCpuNanos() override
    {
        m_cpu += static_cast<int64_t>(m_percent / 100.0 * 4 * 1e9 + 0.5);
        return m_cpu;
    }
    int OnlineProcessors() override { return 4; }

private:
    double m_percent;
    int64_t m_wall = 0;
    int64_t m_cpu = 0;
};

TEST_F(AppStartupTest, LoadWarningOnlyAboveTheThreshold)
{
    struct Case {
        double percent;
        bool box;
    };
    for (Case c : {Case{25.0, false}, Case{45.0, false}, Case{45.1, true}}) {
        SCOPED_TRACE(c.percent);
        fs::remove_all(Root() / "config/dodizor2");
        StartLoadClocks clocks(c.percent);
        AppContext& context = Context();
        AppStartup::Options options = Options();
        options.clocks = &clocks;
        AppStartup startup(context, options);
        ExpectDriverNotice();
        ExpectLanguageDialog(startup, nullptr);
        std::string shown;
        // After the notices of the machine initialisation.
        ASSERT_TRUE(startup.Sequence().InsertBefore("load warning", "expect load warning", [&] {
            if (c.box)
                Dialogs().Answer("Message", wxID_OK, [&](wxDialog& d) {
                    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&d))
                        shown = box->GetMessage().utf8_string();
                });
            return true;
        }));
        RunAndClose(startup);
        EXPECT_EQ(shown.find("act. CPU-core load is: 45 percent") != std::string::npos, c.box) << shown;
    }
}

// On a laptop that runs on its battery the start's PC advice says so.
TEST_F(AppStartupTest, ALaptopOnItsBatteryGetsThePcAdviceInTheLog)
{
    const fs::path battery = Root() / "sys/class/power_supply/BAT0";
    fs::create_directories(battery);
    std::ofstream(battery / "type") << "Battery\n";
    std::ofstream(battery / "status") << "Discharging\n";
    std::ofstream(Root() / "stat") << "cpu  100 0 100 800 0 0 0 0 0 0\n";
    AppStartup::Options options = Options();
    options.sysRoot = (Root() / "sys").string();
    options.procStat = (Root() / "stat").string();
    AppStartup startup(Context(), options);
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    RunAndClose(startup);
    const std::vector<std::string> lines = ReadLines(LogPath());
    const int laptop = FindFrom(lines, "PC advice: laptop, notebook or tablet");
    EXPECT_NE(laptop, -1);
    EXPECT_NE(FindFrom(lines, "PC advice: the system runs on its battery"), -1);
    EXPECT_LT(laptop, FindFrom(lines, "end of log"));
}

// The log options stored in the GUI settings filter the log from the start on.
TEST_F(AppStartupTest, TheStoredLogOptionsFilterTheLogFromTheStart)
{
    StoreMainWindow(false);
    std::ofstream(Root() / "config/dodizor2/GuiSettings.txt", std::ios::app) << "LogMask=4112\r\nLogLevel=5\r\n";
    struct Restore {
        int mask = LogFilter::GetMask(), level = LogFilter::GetLevel();
        ~Restore()
        {
            LogFilter::SetMask(mask);
            LogFilter::SetLevel(level);
        }
    } restore;
    AppStartup startup(Context(), Options());
    ExpectDriverNotice();
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    EXPECT_EQ(LogFilter::GetMask(), 4112);
    EXPECT_EQ(LogFilter::GetLevel(), 5);
    // The driver's ring, whose client the hardware makes after the stored data were read.
    const Log_Client* ring = GetLogClient();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetMask(), 4112);
    EXPECT_EQ(ring->GetLevel(), 5);
    LogMessage(0x1005, "an offsets line at level 5");
    LogMessage(0x1006, "an offsets line at level 6");
    Close(startup);
    const std::vector<std::string> lines = ReadLines(LogPath());
    EXPECT_NE(FindFrom(lines, "an offsets line at level 5"), -1);
    EXPECT_EQ(FindFrom(lines, "an offsets line at level 6"), -1);
}

TEST_F(AppStartupTest, LinesFromOtherThreadsReachTheLogBeforeItsEnd)
{
    AppContext& context = Context();
    AppStartup startup(context, Options());
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    ExpectHardwareSetup(startup);
    ASSERT_TRUE(startup.Run());
    SettleHardwareSearch(startup);
    std::thread([] {
        LogMessage(LogAlways | LogMessageLevel, "line from a worker");
        wxLogMessage("toolkit line from a worker");
    }).join();
    // The program's own lines are in the file at once, without the event loop.
    EXPECT_NE(FindFrom(ReadLines(LogPath()), "line from a worker"), -1);

    startup.CloseSplash();
    startup.Frame()->Destroy();
    startup.Shutdown();
    const std::vector<std::string> lines = ReadLines(LogPath());
    const int toolkit = FindFrom(lines, "toolkit line from a worker");
    EXPECT_NE(toolkit, -1);
    EXPECT_LT(toolkit, FindFrom(lines, "end of log"));
    FlushGui();
}

TEST_F(AppStartupTest, PostStartChecksRunOnceAfterTheFirstPictureThenTheHotFolderOnEveryIdle)
{
    AppContext& context = Context();
    AppStartup startup(context, Options());
    bool drawn = false;
    int checks = 0, hotFolder = 0, watcher = 0;
    startup.SetRenderedProbe([&] { return drawn; });
    startup.Provide(AppStartup::PostStartChecks, [&] {
        ++checks;
        EXPECT_EQ(hotFolder, 0);
    });
    startup.Provide(AppStartup::HotFolderLoad, [&] { ++hotFolder; });
    startup.Provide(AppStartup::FileWatcher, [&] { ++watcher; });
    startup.Idle(); // before the start: nothing
    ExpectDriverNotice();
    ExpectLanguageDialog(startup, nullptr);
    ExpectHardwareSetup(startup);
    ASSERT_TRUE(startup.Run());
    SettleHardwareSearch(startup);

    startup.Idle();
    startup.Idle();
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(startup.PostStartDone());
    drawn = true;
    // The application's own idle events call it too, as in the program:
    // the counts go by the calls here.
    startup.Idle();
    const int loads = hotFolder;
    startup.Idle();
    EXPECT_EQ(checks, 1);
    EXPECT_GE(loads, 1);
    EXPECT_EQ(hotFolder, loads + 1);
    // The idle processing also draws the tool-path view; the main timer does not.
    GCodeGrafic* view = startup.Frame()->ToolPathView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsShownOnScreen());
    EXPECT_TRUE(view->HasRendered());

    const int watchers = watcher;
    startup.EventLoopEntered();
    EXPECT_EQ(watcher, watchers + 1);
    startup.CloseSplash();
    startup.Frame()->Destroy();
    FlushGui();
    EXPECT_EQ(startup.Frame(), nullptr);
    const int watchersLeft = watcher, loadsLeft = hotFolder;
    startup.EventLoopEntered();
    startup.Idle();
    EXPECT_EQ(watcher, watchersLeft);
    EXPECT_EQ(hotFolder, loadsLeft);
    startup.Shutdown();
}

} // namespace

// The shipped mill starts in G54, whose zero lies in the Z travel, so a
// drawing's safe height of Z20 fits; the choice is kept for the next start.
TEST_F(AppStartupTest, TheFirstStartOnAShippedSetWorksInG54)
{
    const AppStartup::Options options = ShippedOptions();
    for (const char* start : {"first", "next"}) {
        SCOPED_TRACE(start);
        AppStartup startup(Context(), options);
        if (std::string(start) == "first")
            ExpectTheFirstStartTakingTheMill(startup);
        else
            ExpectDriverNotice();
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        const MachineState& state = startup.Frame()->AttachedMachine().State();
        EXPECT_EQ(state.GetCurrTransNum(), 1);
        AxisVector top;
        top[2] = state.GetAxisMax(2);
        EXPECT_GE(state.GetPublishedTrans().MachineToWork(top)[2], 20.0);
        Close(startup);
    }
}

// A start-up object that goes while its window is still open (an exit past
// the window's close) takes the window with it: nothing of the window is left
// to call into what went.
TEST_F(AppStartupTest, TheWindowGoesWithTheStartUpThatOpenedIt)
{
    const AppStartup::Options options = ShippedOptions();
    wxWindow* window = nullptr;
    {
        AppStartup startup(Context(), options);
        ExpectTheFirstStartTakingTheMill(startup);
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        window = startup.Frame();
    }
    FlushGui();
    const bool left = wxTopLevelWindows.Find(window) != nullptr;
    EXPECT_FALSE(left);
    if (left)
        window->Destroy();
    FlushGui();
}

namespace {

std::string FieldText(const CoordDisplay* panel, int channel)
{
    const wxTextCtrl* field = panel ? panel->ValueField(channel) : nullptr;
    return field ? field->GetValue().utf8_string() : "?";
}

// The part of a window's capture that a child covers.
wxRect AreaOf(wxWindow* top, wxWindow* child)
{
    wxRect r = child->GetScreenRect();
    r.Offset(-top->GetScreenPosition());
    return r;
}

// A line typed into the main window's MDI window and sent; waits until it ran.
void RunMdi(Dodizor2Frame& frame, const char* line)
{
    frame.OpenMdi();
    auto* entry =
        frame.Mdi() ? dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", frame.Mdi())) : nullptr;
    ASSERT_NE(entry, nullptr);
    entry->ChangeValue(line);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
    // A line sent while the last one still ends waits in the session's queue.
    ASSERT_TRUE(WaitFor([&] { return !frame.Session()->IsMdiActive() && !frame.IsMachineBusy(); })) << line;
}

// The window's messages, one a line, for a failure's report.
std::string Messages(Dodizor2Frame& frame)
{
    auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    std::string text;
    for (int row = 0; list && row < list->GetItemCount(); ++row)
        text += "\n" + list->GetItemText(row).utf8_string();
    return text;
}

void Choose(Dodizor2Frame& frame, MainMenuBar::Item item)
{
    wxCommandEvent pick(wxEVT_MENU, frame.Menus().IdOf(item));
    frame.GetEventHandler()->ProcessEvent(pick);
}

// The settings dialog of the File menu on archive, with only the program variables ticked.
void AnswerVariablesArchive(const char* title, const std::string& archive)
{
    Dialogs().Answer(title, wxID_OK, [archive](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(archive);
        d.SetSectionBoxes(ParameterSections::UserVariables);
    });
}

} // namespace

// What the last run stored comes back in the window: the offset choices, the
// tool field and the variables a line of MDI reads; a settings export and
// import of the program variables work on those same values. The G92 vector
// comes back for the axes the machine has: a machine without axes (a first
// start that set none up) has no G92 to restore.
TEST_F(AppStartupTest, TheNextStartComesUpWithTheStoredOffsetToolToolLengthAndG92)
{
    const AppStartup::Options options = ShippedOptions();
    {
        AppStartup startup(Context(), options);
        ExpectTheFirstStartTakingTheMill(startup);
        RunAndClose(startup);
    }
    // What the last run stored: G55, tool 3 in place 2 with its length, a G92
    // vector, one for a channel the mill does not use, and a user variable.
    // The first start stores these keys itself, and the first line of a key
    // wins: they are replaced, not appended.
    const fs::path variables = Root() / "config/dodizor2/VariableTable.txt";
    std::vector<std::string> kept;
    for (const std::string& line : ReadLines(variables.string()))
        if (line.rfind("#9", 0) != 0 && line.rfind("#500=", 0) != 0)
            kept.push_back(line);
    {
        std::ofstream out(variables);
        for (const std::string& line : kept)
            out << line << "\n";
        out << "#909=1\n#920=3\n#921=2\n#925=12.5\n#910=1.5\n#911=-2\n#912=4\n#915=7\n#500=7\n";
    }
    {
        AppStartup startup(Context(), options);
        ExpectDriverNotice();
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        Dodizor2Frame& frame = *startup.Frame();
        for (const char* name : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"}) {
            const auto* offset = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(name, &frame));
            ASSERT_NE(offset, nullptr) << name;
            EXPECT_EQ(offset->GetSelection(), 1) << name << ": G55";
        }
        const auto* tool = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", &frame));
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(WaitFor([&] { return tool->GetValue() == "T3"; }, 30)) << tool->GetValue();
        EXPECT_EQ(frame.AttachedMachine().State().GetToolLength(), 12.5);
        const AxisVector g92 = TheAxisParameters()->WorkOffset[AxisParameters::G92Offset];
        EXPECT_EQ(g92[0], 1.5);
        EXPECT_EQ(g92[1], -2.0);
        EXPECT_EQ(g92[2], 4.0);
        EXPECT_EQ(g92[5], 0.0);

        const CoordDisplay* program = frame.CoordPanels().Panel(FrameCoordPanels::ProgramPage);
        ASSERT_NO_FATAL_FAILURE(RunMdi(frame, "G0 X=#500"));
        EXPECT_TRUE(WaitFor([&] { return FieldText(program, 0) == "7.000"; }, 30))
            << FieldText(program, 0) << Messages(frame);

        // The export carries the value the window works with; the import
        // gives the window the archive's.
        const std::string archive = (Root() / "variables.ini").string();
        ASSERT_NO_FATAL_FAILURE(RunMdi(frame, "#500=8"));
        // The line may still be on its way to the machine's worker.
        ASSERT_TRUE(WaitFor([&] { return frame.AttachedMachine().State().GetVar(500) == 8.0; }, 30));
        AnswerVariablesArchive("Export Parameters", archive);
        Choose(frame, MainMenuBar::Item::ExportSettings);
        std::vector<std::string> lines = ReadLines(archive);
        const int stored = FindFrom(lines, "#500=8");
        ASSERT_NE(stored, -1) << "#500=8";
        lines[static_cast<size_t>(stored)] = "#500=9";
        {
            std::ofstream out(archive);
            for (const std::string& line : lines)
                out << line << "\n";
        }
        // The tool notices are not asked about here.
        TheGuiParameters().dontAnoyFlags[3] = TheGuiParameters().dontAnoyFlags[4] = true;
        AnswerVariablesArchive("Import Parameters", archive);
        Choose(frame, MainMenuBar::Item::ImportSettings);
        TheGuiParameters().dontAnoyFlags[3] = TheGuiParameters().dontAnoyFlags[4] = false;
        ASSERT_NO_FATAL_FAILURE(RunMdi(frame, "G0 X=#500"));
        EXPECT_TRUE(WaitFor([&] { return FieldText(program, 0) == "9.000"; }, 30))
            << FieldText(program, 0) << Messages(frame);
        Close(startup);
    }
    // The close keeps it for the start after.
    const std::vector<std::string> stored = ReadLines(variables.string());
    for (const char* line : {"#910=1.5", "#911=-2", "#912=4", "#500=9"})
        EXPECT_NE(FindFrom(stored, line), -1) << line;
}

// A new operator's first cut: a fresh start offers the shipped machines, the
// mill is taken, homed, a sample program is loaded from the File menu and run
// to its end on the simulated machine, tool changes answered as they come.
TEST_F(AppStartupTest, FreshStartTakesTheMillAndRunsASampleProgramToItsEnd)
{
    AppContext& context = Context();
    // The machine's time runs eight times faster: the sample's half minute
    // of cutting takes seconds, and every step of it still comes in order.
    SpedUpClock machineTime(8);
    AppStartup startup(context, ShippedOptions(machineTime));
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    FrameCoordPanels& panels = frame.CoordPanels();
    const CoordDisplay* program = panels.Panel(FrameCoordPanels::ProgramPage);

    // Every page with a read-out shows the mill's three axes.
    for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage, FrameCoordPanels::CustomPage})
        for (int c = 0; c < 3; ++c) {
            const CoordDisplay* panel = panels.Panel(page);
            ASSERT_TRUE(panel && panel->ValueField(c)) << page;
            EXPECT_TRUE(panel->ValueField(c)->IsShown()) << page << " " << c;
        }
    // The machine's zero in the work offset the first start chose.
    const MachineState& state = frame.AttachedMachine().State();
    const std::string zero =
        wxString::Format("%.3f", state.GetPublishedTrans().MachineToWork(AxisVector())[0]).utf8_string();
    ASSERT_TRUE(WaitFor([&] { return FieldText(program, 0) == zero; })) << FieldText(program, 0) << " " << zero;
    wxImage shot = SaveScreenshot(&frame, "first_cut_after_first_start");
    EXPECT_TRUE(IsPainted(shot, AreaOf(&frame, program->ValueField(0)))) << "read-out painted";

    // Home all from the Jog/Setup page: the status bar tells.
    ASSERT_NO_FATAL_FAILURE(HomeAll(frame));

    // The right arrow jogs X+ while it is held, as a new operator expects.
    auto key = [&](wxEventType type) {
        wxKeyEvent event(type);
        event.m_keyCode = WXK_RIGHT;
        event.SetEventObject(&frame);
        return WxKeyFilter(startup.Keys()).Filter(event);
    };
    const CoordDisplay* jog = panels.Panel(FrameCoordPanels::JogPage);
    const double before = std::stod(FieldText(jog, 0));
    EXPECT_EQ(key(wxEVT_CHAR_HOOK), wxApp::Event_Processed);
    const bool moved = WaitFor([&] { return std::stod(FieldText(jog, 0)) > before + 1.0; });
    key(wxEVT_KEY_UP);
    ASSERT_TRUE(moved) << FieldText(jog, 0);
    ASSERT_TRUE(WaitFor([&] { return !frame.IsMachineBusy(); }));

    // The sample through File > Sample programs.
    frame.Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
    const int sample = frame.GetMenuBar()->FindMenuItem(_("&File"), "bracket-arcs-toolchange.nc");
    ASSERT_NE(sample, wxNOT_FOUND);
    wxCommandEvent pick(wxEVT_MENU, sample);
    frame.GetEventHandler()->ProcessEvent(pick);
    ASSERT_TRUE(WaitFor([&] { return frame.GetTitle().Contains("bracket-arcs-toolchange.nc"); })) << frame.GetTitle();

    // Two tool changes, each asking for the new tool.
    int prompts = 0;
    for (int i = 0; i < 2; ++i)
        Dialogs().Answer("Please confirm", wxID_OK, [&prompts](wxDialog& d) {
            ++prompts;
            EXPECT_TRUE(static_cast<wxMessageDialog&>(d).GetMessage().Contains("Please insert tool T"));
        });
    // The start button is released by the window's tick after the preview.
    ASSERT_TRUE(WaitFor([&] { return FrameTestDriver::ClickToggle(&frame, "ID_TOGGLEBUTTON1"); }));
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    ASSERT_NE(messages, nullptr);
    auto lastMessage = [&] {
        const int n = messages->GetItemCount();
        return n > 0 ? messages->GetItemText(n - 1).utf8_string() : std::string();
    };
    ASSERT_TRUE(WaitFor([&] { return lastMessage().rfind("Completed at:", 0) == 0; })) << lastMessage();
    EXPECT_EQ(prompts, 2);
    ASSERT_TRUE(WaitFor([&] { return FieldText(program, 2) == "10.000"; })) << FieldText(program, 2);
    EXPECT_EQ(FieldText(program, 0), "0.000");
    EXPECT_EQ(FieldText(program, 1), "0.000");

    // The messages are whole: the column is as wide as the longest, and painted.
    FlushGui(&frame);
    for (int row = 0; row < messages->GetItemCount(); ++row)
        EXPECT_GE(messages->GetColumnWidth(0), messages->GetTextExtent(messages->GetItemText(row)).GetWidth())
            << messages->GetItemText(row);
    shot = SaveScreenshot(&frame, "first_cut_program_completed");
    EXPECT_TRUE(IsPainted(shot, AreaOf(&frame, messages)));
    EXPECT_TRUE(IsPainted(shot, AreaOf(&frame, program->ValueField(2))));
    Close(startup);
}

// The shipped mill as the first start leaves it: the jog speed shown is the
// highlighted one's, Change Tool shows each tool's type, and the spindle and
// coolant commands find the set's macros without a warning.
TEST_F(AppStartupTest, TheShippedMillShowsItsJogSpeedToolTypesAndKeepsQuietAboutMacros)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    frame.Notebook()->SetSelection(FrameCoordPanels::JogPage);
    FlushGui(&frame);
    auto& speeds = FrameTestDriver::Get<wxListBox>(&frame, "ID_LISTBOX1");
    const wxString shown = FrameTestDriver::Get<wxTextCtrl>(&frame, "ID_TEXTCTRL7").GetValue();
    ASSERT_NE(speeds.GetSelection(), wxNOT_FOUND);
    const wxString row = speeds.GetString(static_cast<unsigned>(speeds.GetSelection()));
    EXPECT_DOUBLE_EQ(wxAtof(shown.BeforeFirst(' ')), wxAtof(row.BeforeFirst(' ')))
        << "shown " << shown << ", highlighted " << row;

    Dialogs().Expect("Change Tool", [](wxDialog& d) {
        // Each of the set's five tools shows its type's picture, none the question mark.
        auto& list = FrameTestDriver::Get<wxListCtrl>(&d, "toolList");
        int typed = 0;
        for (long i = 0; i < list.GetItemCount(); ++i) {
            wxListItem item;
            item.SetId(i);
            item.SetMask(wxLIST_MASK_IMAGE);
            if (list.GetItem(item) && item.GetImage() > 0 && item.GetImage() != CustomToolIcon)
                ++typed;
        }
        EXPECT_EQ(typed, 5);
        GuiAct::Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(FrameTestDriver::ClickButton(&frame, "ID_BUTTON13"));
    EXPECT_EQ(Dialogs().Pending(), 0u);

    MessageListStore* store = GetMessageListStore();
    ASSERT_NE(store, nullptr);
    ASSERT_NO_FATAL_FAILURE(HomeAll(frame));
    frame.OpenMdi();
    auto& entry = FrameTestDriver::Get<wxTextCtrl>(frame.Mdi(), "ID_TEXTCTRL1");
    for (const char* line : {"M3 S6000", "M8", "M9", "M5"}) {
        entry.ChangeValue(line);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, entry.GetId());
        enter.SetEventObject(&entry);
        entry.ProcessWindowEvent(enter);
        ASSERT_TRUE(WaitFor([&] { return !frame.Session()->IsMdiActive() && !frame.IsMachineBusy(); })) << line;
    }
    for (const std::string& line : store->Lines())
        EXPECT_EQ(line.find("undefined macro"), std::string::npos) << line;
    Close(startup);
}

// A parameter table that is damaged or cannot be read, at a real start: the
// start names what it found and offers the predefined sets. Kept, the file
// is left as it was on disk; replaced, the chosen set drives the machine.
TEST_F(AppStartupTest, ADamagedParameterTableIsNamedAtTheStartAndReplacedOnlyWhenTheOperatorSaysSo)
{
    const fs::path config = Root() / "config/dodizor2";
    const fs::path table = config / "ParameterTable.txt";
    const std::string head = "Language=English\r\nDemoMode=1\r\n";
    std::string garbage = head;
    std::mt19937 bytes(7);
    for (int i = 0; i < 3000; ++i)
        garbage += static_cast<char>(bytes() & 0xFF);
    struct Case {
        const char* what;
        std::function<void()> damage;
        int answer;
        const char* named;
        bool askLanguage;
    };
    const Case cases[] = {
        {"cut in the middle",
         [&] {
             std::ofstream(table, std::ios::binary)
                 << head << "Axis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\nResolution_00=400\r\nResolution_01=400\r\nMaxVel";
         },
         wxID_NO, "no values for axis Z", false},
        {"garbage after its first lines", [&] { std::ofstream(table, std::ios::binary) << garbage; }, wxID_YES,
         "lines that cannot be read", false},
        {"a folder in its place", [&] { fs::create_directories(table / "x"); }, wxID_NO,
         "cannot be read (it is not a file)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(table);
        for (const char* file :
             {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt", "GuiSettings.txt"})
            std::ofstream(config / file) << "";
        c.damage();
        std::string onDisk;
        if (fs::is_regular_file(table)) {
            std::ifstream damaged(table, std::ios::binary);
            onDisk.assign(std::istreambuf_iterator<char>(damaged), std::istreambuf_iterator<char>());
        }

        AppStartup startup(Context(), ShippedOptions());
        ExpectDriverNotice();
        std::string asked;
        Dialogs().Answer("Parameter table", c.answer, [&asked](wxDialog& box) {
            asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        if (c.answer == wxID_YES)
            ChooseTheMillAtFirstStart(startup);
        // The language chosen where the table cannot be written holds until
        // the program ends, and the operator is told so.
        std::string unsaved;
        m_beforeMachineStart = nullptr;
        if (c.askLanguage) {
            ExpectLanguageDialog(startup, nullptr);
            m_beforeMachineStart = [&unsaved] {
                Dialogs().Answer("Save Failed", wxID_OK, [&unsaved](wxDialog& box) {
                    unsaved = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                });
            };
        }
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        FlushGuiUntil([&] { return !c.askLanguage || !unsaved.empty(); });
        Close(startup);
        m_beforeMachineStart = nullptr;
        if (c.askLanguage) {
            EXPECT_NE(unsaved.find(table.string()), std::string::npos) << unsaved;
            EXPECT_NE(unsaved.find("The language holds until the program ends."), std::string::npos) << unsaved;
        }
        EXPECT_NE(asked.find(c.named), std::string::npos) << asked;
        EXPECT_NE(asked.find(table.string()), std::string::npos) << asked;

        if (c.answer == wxID_NO) {
            if (onDisk.empty()) {
                EXPECT_TRUE(fs::is_directory(table));
            } else {
                std::ifstream after(table, std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
                EXPECT_EQ(text, onDisk) << "the kept table was written";
            }
        } else {
            ParaFile written;
            ASSERT_TRUE(written.Open(table.string()));
            const AxisParameters::TableCheck check = AxisParameters::CheckTable(written);
            EXPECT_TRUE(check.usable && !check.damaged) << check.problem;
            EXPECT_EQ(TheAxisMapping()->GetChannelName(0), "X");
        }
    }
}

// A table file the start can neither read nor create (a folder in its place)
// is named; the start goes on without it.
TEST_F(AppStartupTest, AParameterFileThatCanNeitherBeReadNorCreatedIsNamedAndTheStartGoesOn)
{
    StoreMainWindow(false);
    const fs::path hotkeys = Root() / "config/dodizor2/Hotkeys.txt";
    fs::create_directories(hotkeys / "x");
    AppStartup startup(Context(), Options());
    ExpectDriverNotice();
    std::string shown;
    Dialogs().Answer("Parameter files", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Close(startup);
    EXPECT_NE(shown.find("Hotkeys.txt: it is not a file"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ParameterTable.txt"), std::string::npos) << shown;
    EXPECT_TRUE(fs::is_directory(hotkeys / "x"));
}

// An exception out of work the running event loop does while the mill jogs:
// a click the toolkit delivers, a deferred call on the window or on the
// application (the core's messages come that way), the application's idle
// work. The application stops the machine, tells the operator, and its loop
// runs on.
TEST_F(AppStartupTest, AnExceptionInTheLoopsWorkStopsTheMachineTellsTheOperatorAndTheLoopRunsOn)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    const CoordDisplay* jog = frame.CoordPanels().Panel(FrameCoordPanels::JogPage);
    auto* home = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON14", &frame));
    ASSERT_NE(home, nullptr);
    frame.Notebook()->SetSelection(FrameCoordPanels::JogPage);
    ASSERT_TRUE(FrameTestDriver::ClickButton(&frame, "ID_BUTTON14"));
    // The homing run is over, not only shown as done: a jog key during it is refused.
    EXPECT_EQ(frame.Activity(), FrameActivity::Homing);
    ASSERT_TRUE(WaitFor([&] {
        return frame.Activity() == FrameActivity::Idle && !frame.IsMachineBusy() &&
               frame.GetStatusBar()->GetStatusText(4).StartsWith("Homed");
    })) << frame.GetStatusBar()->GetStatusText(4);
    // A jog speed of 5 mm/s: each case's jog is under way within a fraction
    // of a second, and the cases together stay far inside X's travel.
    frame.Jog().SelectJogSpeed(2);
    ASSERT_DOUBLE_EQ(frame.Jog().JogSpeed(), 5.0);

    // Each way arms the failure on the program's application object; the
    // undo leaves nothing armed for the next case.
    struct Way {
        const char* what;
        std::function<std::function<void()>(Dodizor2App&, const std::function<void()>&)> arm;
    };
    const Way ways[] = {
        {"click",
         [&](Dodizor2App&, const std::function<void()>& fail) -> std::function<void()> {
             const auto handler = [fail](wxCommandEvent&) { fail(); };
             home->Bind(wxEVT_BUTTON, handler);
             frame.CallAfter([home] { GuiAct::ClickNative(*home); });
             return [home, handler] { home->Unbind(wxEVT_BUTTON, handler); };
         }},
        {"deferred call on the window",
         [&](Dodizor2App&, const std::function<void()>& fail) -> std::function<void()> {
             frame.CallAfter([fail] { fail(); });
             return [] {};
         }},
        {"deferred call on the application",
         [](Dodizor2App& app, const std::function<void()>& fail) -> std::function<void()> {
             app.CallAfter([fail] { fail(); });
             return [] {};
         }},
        {"idle work of the application",
         [](Dodizor2App& app, const std::function<void()>& fail) -> std::function<void()> {
             auto failed = std::make_shared<bool>(false);
             app.Bind(wxEVT_IDLE, [fail, failed](wxIdleEvent& event) {
                 event.Skip();
                 if (!*failed) {
                     *failed = true;
                     fail();
                 }
             });
             wxWakeUpIdle();
             return [] {};
         }},
    };
    for (const Way& way : ways) {
        for (const HandlerFailure& c : HandlerFailures()) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.what);
            // Right arrow held: X runs towards the end of its 600 mm travel.
            wxKeyEvent down(wxEVT_CHAR_HOOK);
            down.m_keyCode = WXK_RIGHT;
            down.SetEventObject(&frame);
            const double from = std::stod(FieldText(jog, 0));
            ASSERT_EQ(WxKeyFilter(startup.Keys()).Filter(down), wxApp::Event_Processed);
            ASSERT_TRUE(WaitFor([&] { return std::stod(FieldText(jog, 0)) > from + 1.0; })) << FieldText(jog, 0);
            // The feed held at 0 %: the jog stands, busy, until something stops it,
            // however long this machine takes for the rest.
            frame.Overrides().SetFeedOverride(0);

            bool ranOn = false;
            int exitCode = -1;
            std::string shown;
            // The program's application object takes the harness's place for the
            // loop; going, it leaves no application behind.
            wxAppConsole* harness = wxApp::GetInstance();
            {
                Dodizor2App app;
                wxApp::SetInstance(&app);
                wxGUIEventLoop loop;
                // Once the operator has read the report, the loop must still run.
                Dialogs().Answer("Unexpected Error", wxID_OK, [&](wxDialog& box) {
                    shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                    frame.CallAfter([&] {
                        ranOn = loop.IsRunning();
                        loop.Exit(7);
                    });
                });
                // Ends a loop whose failure never came.
                wxTimer bound;
                bound.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(-2); });
                bound.StartOnce(120000);
                const std::function<void()> undo = way.arm(app, c.fail);
                try {
                    exitCode = loop.Run();
                } catch (...) {
                    ADD_FAILURE() << "the exception left the loop";
                }
                bound.Stop();
                undo();
            }
            wxApp::SetInstance(harness);
            EXPECT_EQ(exitCode, 7) << "the loop ended on the exception";
            EXPECT_TRUE(ranOn);
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
            EXPECT_NE(shown.find("stopped"), std::string::npos) << shown;
            // The key still held and the feed still held: only the stop ends the jog.
            ASSERT_TRUE(WaitFor([&] { return !frame.IsMachineBusy(); }, 60)) << "the jog was not stopped";
            frame.Overrides().SetFeedOverride(100);
            wxKeyEvent up(wxEVT_KEY_UP);
            up.m_keyCode = WXK_RIGHT;
            up.SetEventObject(&frame);
            WxKeyFilter(startup.Keys()).Filter(up);
            FlushGui(&frame);
        }
    }
    Close(startup);
}

// A real start up to its first picture: the idle handling runs the post-start
// checks once the tool-path view has drawn, and there a folder the program
// cannot write to is told; a start whose folders are in order tells nothing.
TEST_F(AppStartupTest, AFolderThatCannotBeWrittenIsToldOnceTheFirstPictureIsDrawn)
{
    const AppStartup::Options options = ShippedOptions();
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "macro folder blocked" : "first start");
        AppStartup startup(Context(), options);
        startup.ProvideMainWindowServices();
        std::string shown;
        bool drawnBefore = false;
        if (blocked) {
            ExpectDriverNotice();
            // A file where the macro folder belongs: nothing can be written there.
            fs::remove_all(Root() / "config/dodizor2/macros");
            std::ofstream(Root() / "config/dodizor2/macros") << "not a folder";
        } else {
            ExpectTheFirstStartTakingTheMill(startup);
        }
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        if (blocked)
            Dialogs().Answer("Critical system error", wxID_OK, [&](wxDialog& box) {
                shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                drawnBefore = startup.Frame()->ToolPathView()->HasRendered();
            });
        // The application's own idle events run the start's idle work too, so
        // the checks may be done already: never before the first picture.
        if (startup.PostStartDone()) {
            EXPECT_TRUE(startup.Frame()->ToolPathView()->HasRendered());
        }
        ASSERT_TRUE(WaitFor([&] {
            startup.Idle();
            return startup.PostStartDone();
        }));
        EXPECT_TRUE(startup.Frame()->ToolPathView()->HasRendered());
        if (blocked) {
            EXPECT_TRUE(drawnBefore);
            EXPECT_NE(shown.find("Macro File Folder has no access rights. (" +
                                 (Root() / "config/dodizor2/macros").string() + ")"),
                      std::string::npos)
                << shown;
            EXPECT_NE(shown.find("start the program again"), std::string::npos) << "what to do: " << shown;
            EXPECT_EQ(shown.find("Parameter File Folder"), std::string::npos) << shown;
        }
        Close(startup);
    }
}

// A profile that worked before, whose parameter folder has become read-only:
// the start tells it in one box that names the folder and what to do, and a
// later failed write goes to the message list. Quit tells in one box every
// file it could not save, with the folder to give the rights to.
TEST_F(AppStartupTest, AParameterFolderThatCannotBeWrittenIsToldInOneBoxAtStartAndOneAtQuit)
{
    StoreMainWindow(false);
    const fs::path folder = Root() / "config/dodizor2";
    for (const char* file :
         {"storage.txt", "SpindleMapping.txt", "LogicArray.txt", "dealer.txt", "ModbusTable.txt", "Hotkeys.txt"})
        std::ofstream(folder / file) << "";
    const UnwritableFolder blocked(folder.string());
    if (!blocked.Holds())
        GTEST_SKIP() << "this file system lets root write into a read-only folder";
    const std::vector<std::string> errorTitles = {"Critical system error", SaveFailedTitle, "System error!"};
    const auto boxesSeen = [&] {
        const std::vector<std::string>& seen = Dialogs().Seen();
        return std::count_if(seen.begin(), seen.end(), [&](const std::string& title) {
            return std::find(errorTitles.begin(), errorTitles.end(), title) != errorTitles.end();
        });
    };
    const auto readInto = [](std::string& text) {
        return [&text](wxDialog& box) { text = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string(); };
    };

    AppStartup startup(Context(), Options());
    startup.ProvideMainWindowServices();
    ExpectDriverNotice();
    std::string atStart;
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dialogs().Answer("Critical system error", wxID_OK, readInto(atStart));
    ASSERT_TRUE(WaitFor([&] {
        startup.Idle();
        return startup.PostStartDone();
    }));
    Dodizor2Frame& frame = *startup.Frame();
    // The operating hours are written every second. Their first failure is
    // named in the start's box when the first write came before it (a slow
    // start), else it goes to the message list.
    const std::string storage = (folder / "storage.txt").string();
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    ASSERT_NE(messages, nullptr);
    const auto listed = [&](const std::string& text) {
        for (int row = 0; row < messages->GetItemCount(); ++row)
            if (messages->GetItemText(row).utf8_string().find(text) != std::string::npos)
                return true;
        return false;
    };
    if (atStart.find("\n" + storage) == std::string::npos) {
        EXPECT_TRUE(WaitFor([&] { return listed(std::string(SaveFailedTitle) + ": " + storage); }, 60)) << atStart;
    }
    EXPECT_EQ(boxesSeen(), 1) << "at start";
    EXPECT_NE(atStart.find("(" + folder.string() + ")"), std::string::npos) << atStart;
    EXPECT_NE(atStart.find("right to read and write these folders"), std::string::npos) << atStart;

    // Quit from the menu; the window closes on its timer.
    std::string atQuit;
    Dialogs().Answer(SaveFailedTitle, wxID_OK, readInto(atQuit));
    wxCommandEvent quit(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::Quit));
    frame.ProcessWindowEvent(quit);
    ASSERT_TRUE(WaitFor([&] { return startup.Frame() == nullptr; }));
    // Whatever the core posted on the way is drained.
    FlushGui();
    EXPECT_EQ(boxesSeen(), 2) << "one more at Quit";
    for (const char* file : {"VariableTable.txt", "GuiSettings.txt"})
        EXPECT_NE(atQuit.find((folder / file).string()), std::string::npos) << file << " in: " << atQuit;
    EXPECT_NE(atQuit.find("right to write to:\n" + folder.string() + "\n"), std::string::npos) << atQuit;
    startup.Shutdown();
}

namespace {

// English again for whatever runs next, however the case ends.
struct EnglishAfterwards {
    ~EnglishAfterwards() { wxTranslations::Set(nullptr); }
};

// The files of a demo machine that starts in German, its start notices read.
void SeedGermanDemoMachine(const fs::path& root)
{
    for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt"})
        std::ofstream(root / "config/dodizor2" / file) << "";
    std::ofstream(root / "config/dodizor2/ParameterTable.txt") << "Language=German\r\nDemoMode=1\r\n";
    std::ofstream(root / "config/dodizor2/GuiSettings.txt") << "doNotAnoy_01=1\r\ndoNotAnoy_02=1\r\n";
}

} // namespace

// The same box at a start in German: it names the folder and what to do in
// the operator's language.
TEST_F(AppStartupTest, InGermanTheFolderBoxNamesTheFolderAndWhatToDoInGerman)
{
    const EnglishAfterwards english;
    SeedGermanDemoMachine(Root());
    fs::remove_all(Root() / "config/dodizor2/macros");
    std::ofstream(Root() / "config/dodizor2/macros") << "not a folder";
    AppStartup startup(Context(), ShippedOptions());
    startup.ProvideMainWindowServices();
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    std::string shown;
    Dialogs().Answer("Kritischer Systemfehler", wxID_OK, [&](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    ASSERT_TRUE(WaitFor([&] {
        startup.Idle();
        return startup.PostStartDone();
    }));
    EXPECT_NE(shown.find("nicht die richtigen Zugriffsrechte"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Der Ordner der Makrodateien hat keine Zugriffsrechte. (" +
                         (Root() / "config/dodizor2/macros").string() + ")"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("starten Sie das Programm danach neu"), std::string::npos) << "what to do: " << shown;
    EXPECT_EQ(shown.find("Folder"), std::string::npos) << "no English line: " << shown;
    Close(startup);
}

// A German start of a demo machine: the status bar names the user in
// German, the alarm lamps carry their German captions rather than the
// mapping's internal names, and the dialogs' stock buttons speak German too.
TEST_F(AppStartupTest, AGermanStartShowsTheUserTheAlarmCaptionsAndTheStockButtonsInGerman)
{
    const EnglishAfterwards english;
    SeedGermanDemoMachine(Root());
    AppStartup startup(Context(), ShippedOptions());
    startup.ProvideMainWindowServices();
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_TRUE(WaitFor([&] {
        startup.Idle();
        return startup.PostStartDone();
    }));
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1).utf8_string(), "Benutzer: Standardbenutzer");
    for (const char* caption : {"ID_STATICTEXT6", "ID_STATICTEXT21"})
        EXPECT_EQ(wxWindow::FindWindowByName(caption, &frame)->GetLabel().utf8_string(), "Alarm 1") << caption;
    for (const char* caption : {"ID_STATICTEXT20", "ID_STATICTEXT22"})
        EXPECT_EQ(wxWindow::FindWindowByName(caption, &frame)->GetLabel().utf8_string(), "Alarm 2") << caption;

    std::string cancel;
    Dialogs().Expect("Werkzeugliste", [&](wxDialog& d) {
        if (wxWindow* button = d.FindWindow(wxID_CANCEL))
            cancel = wxStripMenuCodes(button->GetLabel()).utf8_string();
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent tools(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::Tools));
    frame.ProcessWindowEvent(tools);
    EXPECT_EQ(cancel, "Abbrechen");
    Close(startup);
}

namespace {

int ActionNamed(Hotkeys& table, const std::string& name)
{
    for (int a = 0; a < table.GetActionCount(); ++a)
        if (table.GetActionName(a) == name)
            return a;
    return -1;
}

} // namespace

// The hot keys of a settings archive through File > Import Settings: an old
// layout (no version, no "ExtraFile") is read as the archive gives it and
// stored in the current layout; a version the program cannot read is told
// and leaves the table and "Hotkeys.txt" as they were.
TEST_F(AppStartupTest, TheHotKeysOfASettingsArchiveAreTakenAsTheArchiveGivesThem)
{
    StoreMainWindow(false);
    // The administrator, who may change the hot keys, logs in at the start.
    std::ofstream(Root() / "config/dodizor2/Users.txt") << "LastUser=2\n";
    AppStartup startup(Context(), Options());
    ExpectDriverNotice();
    m_beforeMachineStart = [] { ExpectTheAdministratorsFirstLogin(); };
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    Hotkeys& table = frame.HotkeyTable();
    const int increment = ActionNamed(table, "Increment FeedOverride");
    ASSERT_GE(increment, 0);
    ASSERT_LE(increment, 118) << "an action the old layout has";
    const std::string archive = (Root() / "keys.ini").string();
    const std::string stored = (Root() / "config/dodizor2/Hotkeys.txt").string();
    // told: the text of a message box the import shows; none expected when null.
    const auto import = [&](const std::string& section, std::string* told = nullptr) {
        std::ofstream(archive) << "[Hotkeys]\n" << section;
        Dialogs().Answer("Import Parameters", wxID_OK, [&archive](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(archive);
            d.SetSectionBoxes(ParameterSections::Hotkeys);
        });
        if (told)
            Dialogs().Answer("Hotkeys", wxID_OK, [told](wxDialog& box) {
                *told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
            });
        Choose(frame, MainMenuBar::Item::ImportSettings);
        EXPECT_EQ(Dialogs().Pending(), 0u);
    };
    char index[8];
    std::snprintf(index, sizeof index, "_%02d", increment);
    const std::string i = index;
    import("HK_SignalType" + i + "=2\nHotkey_Code" + i + "=345\nHotkey_Mask" + i + "=0\nHotkey_Char" + i + "=F6\n");
    HotkeyBinding bound;
    ASSERT_TRUE(table.GetBinding(increment, 0, bound)) << "the archive's key is not in the table";
    EXPECT_EQ(bound.m_code, 345);
    std::vector<std::string> lines = ReadLines(stored);
    EXPECT_NE(FindFrom(lines, "HK_File_Version=3"), -1);
    EXPECT_NE(FindFrom(lines, "HK_Actnum_00=" + std::to_string(increment)), -1);

    for (const char* version : {"0", "4"}) {
        SCOPED_TRACE(version);
        std::string told;
        import(std::string("HK_File_Version=") + version + "\nHK_Actnum_00=0\nHK_Type_00=4\nHK_Key_00=1\n", &told);
        EXPECT_NE(told.find("wrong or too old format"), std::string::npos) << told;
        EXPECT_EQ(ReadLines(stored), lines) << "the stored keys were replaced";
        EXPECT_EQ(table.GetBindingCount(increment), 1);
    }
    Close(startup);
}

// An override slider the operator clicked keeps no keyboard focus: the arrow
// keys after the click jog, as the shipped keys say, and leave the override
// alone. A key bound to an override step changes it and says so.
TEST_F(AppStartupTest, ArrowKeysAfterAClickOnAnOverrideSliderJogAndOverrideKeysAreTold)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_NO_FATAL_FAILURE(HomeAll(frame));
    frame.Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
    frame.Raise();
    FlushGui(&frame);
    const CoordDisplay* program = frame.CoordPanels().Panel(FrameCoordPanels::ProgramPage);
    const auto x = [&] { return std::stod(FieldText(program, 0)); };
    wxUIActionSimulator sim;

    struct Case {
        const char* slider;
        double (FrameOverrides::*value)() const;
        int key;
        int direction; // of X
    };
    for (const Case& c : {Case{"ID_SLIDER2", &FrameOverrides::GetFeedOverride, WXK_RIGHT, 1},
                          Case{"ID_SLIDER1", &FrameOverrides::GetSpindleOverride, WXK_LEFT, -1}}) {
        SCOPED_TRACE(c.slider);
        auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowByName(c.slider, &frame));
        ASSERT_TRUE(slider && slider->IsShownOnScreen() && slider->IsEnabled());
        const wxRect area = slider->GetScreenRect();
        sim.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
        sim.MouseClick();
        FlushGui(&frame);
        const double percent = (frame.Overrides().*c.value)();
        const int shown = slider->GetValue();
        const double from = x();

        sim.KeyDown(c.key);
        const bool moved = WaitFor([&] { return (x() - from) * c.direction > 1.0; }, 60);
        sim.KeyUp(c.key);
        EXPECT_EQ((frame.Overrides().*c.value)(), percent);
        EXPECT_EQ(slider->GetValue(), shown);
        ASSERT_TRUE(moved) << FieldText(program, 0);
        ASSERT_TRUE(WaitFor([&] { return frame.Activity() == FrameActivity::Idle && !frame.IsMachineBusy(); }));
    }

    // F9 bound to the feed override's step up, pressed on the keyboard.
    Hotkeys& table = frame.HotkeyTable();
    const int increment = ActionNamed(table, "Increment FeedOverride");
    ASSERT_GE(increment, 0);
    ASSERT_TRUE(table.AssignKey(increment, HotkeyBinding::Keyboard(WXK_F9, 0, "F9")));
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    ASSERT_NE(messages, nullptr);
    const double before = frame.Overrides().GetFeedOverride();
    const double after = FrameOverrides::FeedStep(before, true);
    ASSERT_NE(after, before);
    sim.Char(WXK_F9);
    const wxString told = wxString::Format("Feed override by key: %g %%", after);
    const auto last = [&] {
        const int n = messages->GetItemCount();
        return n > 0 ? messages->GetItemText(n - 1) : wxString();
    };
    EXPECT_TRUE(WaitFor([&] { return last() == told; }, 30)) << last() << " is not " << told;
    EXPECT_EQ(frame.Overrides().GetFeedOverride(), after);
    Close(startup);
}

// F6 of the shipped mill's keys, pressed on the keyboard right after a dialog
// of the main window closed, opens the MDI window without a click first, also
// where the desktop hands the keyboard to no window when the dialog goes
// (without a window manager: to the screen under the pointer, here beside
// the window).
TEST_F(AppStartupTest, F6RightAfterADialogOfTheMainWindowClosedOpensTheMdiWindow)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_TRUE(frame.Menus().ItemOf(MainMenuBar::Item::Offsets)->IsEnabled());
    frame.Maximize(false);
    frame.SetSize(0, 0, 900, 700);
    FlushGui(&frame);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    ASSERT_FALSE(frame.GetScreenRect().Contains(screen.GetRight() - 5, screen.GetBottom() - 5));
    wxUIActionSimulator sim;
    sim.MouseMove(screen.GetRight() - 5, screen.GetBottom() - 5);
    // The keyboard goes to the active window, as the desktop hands it over
    // (to the window itself: it reverts to the screen when the window goes).
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const auto activate = [display](wxWindow& window) {
        XSetInputFocus(display, GDK_WINDOW_XID(gtk_widget_get_window(window.GetHandle())), RevertToParent, CurrentTime);
        XSync(display, False);
        return WaitFor(
            [&window] { return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == &window; }, 30);
    };
    ASSERT_TRUE(activate(frame)) << "the window never had the keyboard";

    bool dialogHadIt = false;
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        dialogHadIt = activate(d);
        // A click on Cancel; the pointer goes on beside the main window.
        wxWindow* cancel = d.FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        const wxRect button = cancel->GetScreenRect();
        sim.MouseMove(button.GetLeft() + button.GetWidth() / 2, button.GetTop() + button.GetHeight() / 2);
        FlushGui(&d);
        sim.MouseClick();
        sim.MouseMove(screen.GetRight() - 5, screen.GetBottom() - 5);
        EXPECT_TRUE(WaitFor([&d] { return !d.IsModal(); }, 30)) << "the click did not close the dialog";
    });
    wxCommandEvent open(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::Offsets));
    frame.ProcessWindowEvent(open);
    EXPECT_TRUE(dialogHadIt) << "the dialog never had the keyboard";
    FlushGui(&frame);
    ASSERT_EQ(frame.Mdi(), nullptr);
    sim.Char(WXK_F6);
    EXPECT_TRUE(WaitFor([&] { return frame.Mdi() != nullptr && frame.Mdi()->IsShown(); }, 30))
        << "F6 did not reach the program";
    Close(startup);
}

// A dialog that closes while the operator works in another program leaves
// that program the keyboard: keys typed there must never reach the jog keys.
TEST_F(AppStartupTest, ADialogClosingWhileAnotherProgramHasTheKeyboardLeavesItThere)
{
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    FlushGui(&frame);
    // The other program: its own connection and window.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window editor =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 100, 0, 0, WhitePixel(other, 0));
    XMapRaised(other, editor);
    XSync(other, False);
    ASSERT_TRUE(WaitFor(
        [&] {
            XWindowAttributes attr;
            return XGetWindowAttributes(other, editor, &attr) && attr.map_state == IsViewable;
        },
        30));
    const auto focusOf = [other] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(other, &focus, &revert);
        return focus;
    };

    // The desktop hands the keyboard over: to the dialog, then to the other program.
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    bool dialogHadIt = false;
    bool leftToTheOther = false;
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        XSetInputFocus(display, GDK_WINDOW_XID(gtk_widget_get_window(d.GetHandle())), RevertToParent, CurrentTime);
        XSync(display, False);
        dialogHadIt =
            WaitFor([&d] { return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == &d; }, 30);
        XSetInputFocus(other, editor, RevertToParent, CurrentTime);
        XSync(other, False);
        leftToTheOther = WaitFor([] { return wxWindow::FindFocus() == nullptr; }, 30);
        d.EndModal(wxID_CANCEL);
    });
    wxCommandEvent open(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::Offsets));
    frame.ProcessWindowEvent(open);
    ASSERT_TRUE(dialogHadIt) << "the dialog never had the keyboard";
    ASSERT_TRUE(leftToTheOther) << "the program kept the keyboard";
    FlushGui(&frame);
    FlushGui(&frame);
    XSync(other, False);
    EXPECT_EQ(focusOf(), editor) << "the main window took the keyboard from the other program";
    EXPECT_EQ(wxWindow::FindFocus(), nullptr);
    XDestroyWindow(other, editor);
    XCloseDisplay(other);
    Close(startup);
}

namespace {

// A window manager (openbox) on the test's display for the life of the
// object; the display goes on to other cases without its marks.
class WindowManagerOnTheDisplay {
public:
    WindowManagerOnTheDisplay() : m_dpy(XOpenDisplay(nullptr))
    {
        if (m_dpy == nullptr || std::system("command -v openbox >/dev/null 2>&1") != 0)
            return;
        m_rootBefore = X11Windows::RootProperties(m_dpy);
        m_pid = fork();
        if (m_pid == 0) {
            const char* argv[] = {"openbox", "--sm-disable", nullptr};
            execvp(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
    }
    ~WindowManagerOnTheDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_dpy == nullptr)
            return;
        for (Atom property : X11Windows::RootProperties(m_dpy))
            if (std::find(m_rootBefore.begin(), m_rootBefore.end(), property) == m_rootBefore.end())
                XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), property);
        XCloseDisplay(m_dpy);
    }
    WindowManagerOnTheDisplay(const WindowManagerOnTheDisplay&) = delete;
    WindowManagerOnTheDisplay& operator=(const WindowManagerOnTheDisplay&) = delete;

    bool Started() const { return m_pid > 0; }
    // The manager has put its mark on the root window.
    bool Runs() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
        const bool marked = XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), check, 0, 1, False, AnyPropertyType,
                                               &type, &format, &count, &after, &data) == Success &&
                            count == 1;
        if (data)
            XFree(data);
        return marked && waitpid(m_pid, nullptr, WNOHANG) == 0;
    }

private:
    Display* m_dpy;
    pid_t m_pid = 0;
    std::vector<Atom> m_rootBefore;
};

// A click with the pointer in the middle of the window's control of that
// name, once it can be clicked.
void ClickWithThePointer(wxUIActionSimulator& sim, wxWindow& window, const char* name)
{
    wxWindow* control = wxWindow::FindWindowByName(name, &window);
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(WaitFor([&] { return control->IsShownOnScreen() && control->IsEnabled(); }, 60)) << name;
    const wxRect area = control->GetScreenRect();
    sim.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
    FlushGui(&window);
    sim.MouseClick();
    FlushGui(&window);
}

} // namespace

// Under a window manager, with real clicks and real key presses: Esc stops a
// program the mouse started, whatever control the click left disabled or
// relabelled, and F6 opens the MDI window after a click on Rewind, which
// disables it, and Esc typed in that window closes it.
TEST_F(AppStartupTest, EscStopsAProgramStartedWithTheMouseAndF6WorksAfterAClickOnADisabledButton)
{
    const WindowManagerOnTheDisplay manager;
    if (!manager.Started())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
    ASSERT_TRUE(WaitFor([&] { return manager.Runs(); }, 60)) << "openbox did not start";
    AppStartup startup(Context(), ShippedOptions());
    ASSERT_NO_FATAL_FAILURE(HomeTheMillAndLoad(startup, "long.nc", "%\nG21 G90\nG1 X200 Y100 F1000\nG1 X0 Y0\nM30\n"));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_TRUE(WaitFor([&] { return frame.IsActive(); }, 60)) << "the desktop never activated the window";
    wxUIActionSimulator sim;
    const auto click = [&](const char* name) { ClickWithThePointer(sim, frame, name); };
    const auto running = [&] { return frame.ExecState().IsRunning(); };
    const CoordDisplay* program = frame.CoordPanels().Panel(FrameCoordPanels::ProgramPage);
    const auto x = [&] { return std::stod(FieldText(program, 0)); };
    const auto escStops = [&] {
        ASSERT_TRUE(WaitFor(running, 60)) << "the program did not start";
        sim.Char(WXK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return !running(); }, 30)) << "Esc did not stop the program";
        ASSERT_TRUE(WaitFor([&] { return !frame.IsMachineBusy(); }, 60));
    };

    SCOPED_TRACE("Start clicked");
    ASSERT_NO_FATAL_FAILURE(click("ID_TOGGLEBUTTON1"));
    ASSERT_NO_FATAL_FAILURE(escStops());
    {
        SCOPED_TRACE("Resume clicked");
        const double stoppedAt = x();
        ASSERT_NO_FATAL_FAILURE(click("ID_TOGGLEBUTTON1"));
        // Once the resumed program moves: a stop within the resume macro
        // waits for the macro's end.
        ASSERT_TRUE(WaitFor([&] { return x() - stoppedAt > 0.2; }, 60)) << "the program did not go on";
        ASSERT_NO_FATAL_FAILURE(escStops());
    }
    {
        SCOPED_TRACE("Rewind clicked");
        ASSERT_NO_FATAL_FAILURE(click("ID_BUTTON7"));
        ASSERT_EQ(frame.Mdi(), nullptr);
        sim.Char(WXK_F6);
        ASSERT_TRUE(WaitFor([&] { return frame.Mdi() != nullptr && frame.Mdi()->IsShown(); }, 30))
            << "F6 did not reach the program";
        // Esc typed in the MDI window closes it.
        ASSERT_TRUE(WaitFor([&] { return frame.Mdi()->IsActive(); }, 60)) << "the desktop never activated it";
        sim.Char(WXK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return !frame.Mdi() || !frame.Mdi()->IsShown(); }, 30)) << "Esc left it open";
        if (frame.Mdi() && frame.Mdi()->IsShown())
            frame.Mdi()->Close();
        ASSERT_TRUE(WaitFor([&] { return !frame.Mdi() || !frame.Mdi()->IsShown(); }, 30));
    }
    {
        // From the program's start, as a resume would first run its macro.
        SCOPED_TRACE("the 3-D view clicked while the program runs");
        ASSERT_NO_FATAL_FAILURE(click("ID_TOGGLEBUTTON1"));
        ASSERT_TRUE(WaitFor(running, 60));
        ASSERT_NO_FATAL_FAILURE(click("ID_GLCANVAS1"));
        ASSERT_NO_FATAL_FAILURE(escStops());
    }
    Close(startup);
}

namespace {

// The middle of a shown menu item on the screen.
wxPoint ScreenCentre(GtkWidget* item)
{
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
    GtkAllocation area;
    gtk_widget_get_allocation(item, &area);
    return {x + area.x + area.width / 2, y + area.y + area.height / 2};
}

} // namespace

// Under a window manager, with the pointer as a hand moves it: File clicked,
// the pointer led down the menu's rows to "Sample programs" opens its
// submenu with the shipped samples, and a click on one loads it.
TEST_F(AppStartupTest, TheSampleProgramsSubmenuOpensUnderThePointerAndLoadsTheClickedSample)
{
    const WindowManagerOnTheDisplay manager;
    if (!manager.Started())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
    ASSERT_TRUE(WaitFor([&] { return manager.Runs(); }, 60)) << "openbox did not start";
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_TRUE(WaitFor([&] { return frame.IsActive(); }, 60)) << "the desktop never activated the window";
    wxMenu* file = frame.Menus().FileMenu();
    wxMenuItem* row = nullptr;
    for (wxMenuItem* item : file->GetMenuItems())
        if (item->GetItemLabelText() == _("Sample programs"))
            row = item;
    ASSERT_NE(row, nullptr);
    auto* samples = dynamic_cast<SampleProgramsMenu*>(row->GetSubMenu());
    ASSERT_NE(samples, nullptr);
    ASSERT_FALSE(samples->Files().empty()) << "no sample shipped";
    wxUIActionSimulator sim;
    // A hand's pointer: many small steps, each seen by the toolkit.
    const auto glide = [&](wxPoint from, wxPoint to) {
        const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 3 + 1;
        for (int i = 1; i <= steps; ++i) {
            sim.MouseMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            FlushGui(&frame);
        }
    };
    const auto shown = [](GtkWidget* widget) { return gtk_widget_get_mapped(widget) != FALSE; };

    const wxPoint fileTitle = ScreenCentre(file->m_owner);
    sim.MouseMove(fileTitle);
    FlushGui(&frame);
    sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return shown(file->m_menu); }, 60)) << "File did not open";
    // Straight down from the title over the rows above it, never across the
    // menu bar's other titles.
    const wxPoint sampleRow(fileTitle.x, ScreenCentre(row->GetMenuItem()).y);
    glide(fileTitle, sampleRow);
    const bool opened = WaitFor([&] { return shown(samples->m_menu); }, 30);
    if (opened) {
        wxMenuItem* entry = samples->FindItemByPosition(0);
        ASSERT_TRUE(WaitFor([&] { return shown(entry->GetMenuItem()); }, 30));
        glide(sampleRow, ScreenCentre(entry->GetMenuItem()));
        sim.MouseClick();
        const std::string name = fs::path(samples->Files().front()).filename().string();
        EXPECT_TRUE(WaitFor([&] { return frame.GetTitle().utf8_string().find(name) != std::string::npos; }, 60))
            << frame.GetTitle() << " does not name " << name;
    } else {
        ADD_FAILURE() << "the pointer on the row did not open the submenu";
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(gtk_widget_get_parent(file->m_owner)));
    }
    Close(startup);
}

namespace {

// Esc pressed on the keyboard in a box once the desktop has activated it;
// closed tells whether the key closed it (Cancel does otherwise, as the
// script requires).
ModalDialogScript::Action EscOnTheKeyboard(bool& closed)
{
    return [&closed](wxDialog& box) {
        ASSERT_TRUE(WaitFor([&] { return box.IsActive(); }, 60)) << "the desktop never activated the box";
        wxUIActionSimulator().Char(WXK_ESCAPE);
        closed = WaitFor([&] { return !box.IsModal(); }, 30);
        if (!closed)
            GuiAct::Press(box, wxID_CANCEL);
    };
}

} // namespace

// Under a window manager, with real keys: Esc in a modal box is the box's
// Cancel and no Stop; at the first start, Esc in the hardware set-up
// chooses the simulated machine as its Cancel does, also after a click on
// its network scan that found nothing; at a start that logs in, Esc in the
// Login box.
TEST_F(AppStartupTest, EscClosesTheBoxesOfTheStartAndIsNoStop)
{
    const WindowManagerOnTheDisplay manager;
    if (!manager.Started())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
    ASSERT_TRUE(WaitFor([&] { return manager.Runs(); }, 60)) << "openbox did not start";
    const fs::path config = Root() / "config/dodizor2";
    enum class Box { Hardware, HardwareAfterScan, Login };
    for (const Box which : {Box::Hardware, Box::HardwareAfterScan, Box::Login}) {
        const bool login = which == Box::Login;
        SCOPED_TRACE(login ? "Login" : which == Box::Hardware ? "Select Controller Hardware" : "after a scan");
        fs::remove_all(config);
        fs::remove_all(Root() / "data");
        fs::create_directories(config);
        AppStartup startup(Context(), ShippedOptions());
        bool closedByEsc = false;
        if (login) {
            for (const char* file : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "GuiSettings.txt"})
                std::ofstream(config / file) << "";
            std::ofstream(config / "Users.txt") << "LastUser=2\n";
            std::ofstream(config / "ParameterTable.txt") << "Language=English\r\nDemoMode=1\r\n";
            ExpectDriverNotice();
            m_beforeMachineStart = [&] { Dialogs().Expect("Login", EscOnTheKeyboard(closedByEsc)); };
        } else if (which == Box::Hardware) {
            ExpectTheFirstStartTakingTheMill(startup);
            m_hardwareSetup = EscOnTheKeyboard(closedByEsc);
        } else {
            // A first start again: the case before chose the simulated machine.
            Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 0; });
            ExpectTheFirstStartTakingTheMill(startup);
            m_hardwareSetup = [&closedByEsc](wxDialog& box) {
                auto& hardware = dynamic_cast<HardwareDialog&>(box);
                ASSERT_TRUE(WaitFor([&] { return box.IsActive() && !hardware.IsScanning(); }, 60));
                // The test's network has no modules: the scan warns.
                Dialogs().Answer("Network problem", wxID_OK);
                wxUIActionSimulator sim;
                ASSERT_NO_FATAL_FAILURE(ClickWithThePointer(sim, box, "ID_BUTTON1"));
                ASSERT_TRUE(WaitFor([&] { return !hardware.IsScanning() && Dialogs().Pending() == 0; }, 60))
                    << "the scan did not end with its warning";
                EscOnTheKeyboard(closedByEsc)(box);
            };
        }
        ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
        m_beforeMachineStart = nullptr;
        m_hardwareSetup = nullptr;
        EXPECT_TRUE(closedByEsc) << "Esc left the box open";
        EXPECT_EQ(Context().Settings().Current()->general->DemoMode, 1);
        const std::vector<std::string> log = ReadLines(LogPath());
        EXPECT_EQ(FindFrom(log, "UserAction: StopButton"), -1) << "Esc in the box was taken as Stop";
        Close(startup);
    }
}

namespace {

// Whether a box has closed (a wx dialog's modal loop ended, or the toolkit's
// message box answered) since the object was made.
class BoxClosing {
public:
    explicit BoxClosing(wxDialog& box) : m_box(box), m_widget(box.GetHandle())
    {
        if (m_widget != nullptr && GTK_IS_DIALOG(m_widget))
            m_handler = g_signal_connect(m_widget, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer answered) {
                                             *static_cast<bool*>(answered) = true;
                                         }),
                                         &m_answered);
    }
    ~BoxClosing()
    {
        if (m_handler != 0)
            g_signal_handler_disconnect(m_widget, m_handler);
    }
    BoxClosing(const BoxClosing&) = delete;
    BoxClosing& operator=(const BoxClosing&) = delete;

    bool Active() const { return m_widget != nullptr && gtk_window_is_active(GTK_WINDOW(m_widget)); }
    bool Closed() const { return m_handler != 0 ? m_answered : !m_box.IsModal(); }
    void Cancel()
    {
        if (m_handler != 0)
            gtk_dialog_response(GTK_DIALOG(m_widget), GTK_RESPONSE_CANCEL);
        else
            m_box.EndModal(wxID_CANCEL);
    }

private:
    wxDialog& m_box;
    GtkWidget* m_widget;
    gulong m_handler = 0;
    bool m_answered = false;
};

int CountIn(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

} // namespace

// Under a window manager, with real keys: Esc in a modal box while the
// machine moves (a program, an MDI line) stops the machine as Esc in the main
// window does and closes the box; on an idle machine it only closes the box.
// The boxes: a dialog from the menu and the toolkit's message box the program
// opens while it runs.
TEST_F(AppStartupTest, EscInABoxStopsTheMovingMachineAndClosesTheBoxOnAnIdleMachineItOnlyClosesIt)
{
    const WindowManagerOnTheDisplay manager;
    if (!manager.Started())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
    ASSERT_TRUE(WaitFor([&] { return manager.Runs(); }, 60)) << "openbox did not start";
    AppStartup startup(Context(), ShippedOptions());
    // Minutes of cutting: only a stop ends it within the test's waits.
    std::string program = "%\nG21 G90\n";
    for (int pass = 0; pass < 4; ++pass)
        program += "G1 X200 Y100 F300\nG1 X0 Y0\n";
    ASSERT_NO_FATAL_FAILURE(HomeTheMillAndLoad(startup, "long.nc", program + "M30\n"));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_TRUE(WaitFor([&] { return frame.IsActive(); }, 60)) << "the desktop never activated the window";
    wxUIActionSimulator sim;
    const auto running = [&] { return frame.ExecState().IsRunning(); };
    const auto startProgram = [&] {
        frame.Session()->Rewind();
        ASSERT_NO_FATAL_FAILURE(ClickWithThePointer(sim, frame, "ID_TOGGLEBUTTON1"));
        ASSERT_TRUE(WaitFor([&] { return running() && frame.IsMachineBusy(); }, 60)) << "the program did not start";
    };
    const auto startMdi = [&] {
        ASSERT_TRUE(frame.Session()->ExecuteMdi("G1 X200 Y100 F300", ActionRights::Mdi));
        ASSERT_TRUE(WaitFor([&] { return frame.IsMachineBusy(); }, 60)) << "the MDI line did not move";
    };
    const auto openMenu = [&](MainMenuBar::Item item) {
        return [&frame, item] {
            wxCommandEvent open(wxEVT_MENU, frame.Menus().IdOf(item));
            frame.ProcessWindowEvent(open);
        };
    };
    enum class Motion { Idle, Program, Mdi };
    struct Case {
        const char* what;
        Motion motion;
        const char* box;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"idle machine, About from the menu", Motion::Idle, "About Dodizor2", openMenu(MainMenuBar::Item::About)},
        {"MDI line, About from the menu", Motion::Mdi, "About Dodizor2", openMenu(MainMenuBar::Item::About)},
        {"program, About from the menu", Motion::Program, "About Dodizor2", openMenu(MainMenuBar::Item::About)},
        {"program, the box that refuses File > Open", Motion::Program, "Machine running",
         openMenu(MainMenuBar::Item::FileOpen)},
        {"program, the Login box", Motion::Program, "Login", openMenu(MainMenuBar::Item::Login)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.motion == Motion::Program) {
            ASSERT_NO_FATAL_FAILURE(startProgram());
        } else if (c.motion == Motion::Mdi) {
            ASSERT_NO_FATAL_FAILURE(startMdi());
        }
        const int stopsBefore = CountIn(ReadLines(LogPath()), "UserAction: StopButton");
        const wxString user = frame.GetStatusBar()->GetStatusText(1);
        bool closedByEsc = false;
        bool movedWhileOpen = false;
        Dialogs().Expect(c.box, [&](wxDialog& box) {
            BoxClosing closing(box);
            ASSERT_TRUE(WaitFor([&] { return closing.Active(); }, 60)) << "the desktop never activated the box";
            // The box opened while the machine still moved.
            movedWhileOpen = frame.IsMachineBusy();
            sim.Char(WXK_ESCAPE);
            closedByEsc = WaitFor([&] { return closing.Closed(); }, 30);
            if (!closedByEsc)
                closing.Cancel();
        });
        c.open();
        EXPECT_TRUE(closedByEsc) << "Esc left the box open";
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // A stop changes no user.
        EXPECT_EQ(frame.GetStatusBar()->GetStatusText(1), user);
        if (c.motion == Motion::Idle) {
            FlushGui(&frame);
            EXPECT_EQ(CountIn(ReadLines(LogPath()), "UserAction: StopButton"), stopsBefore)
                << "Esc in the box was taken as Stop on an idle machine";
            continue;
        }
        EXPECT_TRUE(movedWhileOpen);
        const auto atRest = [&] { return !running() && !frame.IsMachineBusy(); };
        EXPECT_TRUE(WaitFor(atRest, 30)) << "Esc in the box did not stop the machine";
        EXPECT_EQ(CountIn(ReadLines(LogPath()), "UserAction: StopButton"), stopsBefore + 1);
        // The next case starts on a machine at rest.
        if (!atRest())
            frame.Session()->Stop();
        ASSERT_TRUE(WaitFor(atRest, 60));
    }
    Close(startup);
}

// Under a window manager, with real clicks and keys: the arrow keys typed
// into a field of the jog pages stay there and jog nothing: in the speed
// field and on its spin arrows Up and Down step the speed, in the other
// fields they do nothing. After a click on a list they jog again.
TEST_F(AppStartupTest, ArrowKeysInTheJogPagesFieldsStayThereAndJogNothing)
{
    const WindowManagerOnTheDisplay manager;
    if (!manager.Started())
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --tests installs it)";
    ASSERT_TRUE(WaitFor([&] { return manager.Runs(); }, 60)) << "openbox did not start";
    AppStartup startup(Context(), ShippedOptions());
    ExpectTheFirstStartTakingTheMill(startup);
    ASSERT_NO_FATAL_FAILURE(RunToTheWindow(startup));
    Dodizor2Frame& frame = *startup.Frame();
    ASSERT_NO_FATAL_FAILURE(HomeAll(frame));
    ASSERT_TRUE(WaitFor([&] { return frame.IsActive(); }, 60)) << "the desktop never activated the window";
    const CoordDisplay* jog = frame.CoordPanels().Panel(FrameCoordPanels::JogPage);
    const auto y = [&] { return std::stod(FieldText(jog, 1)); };
    auto* speed = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL7", &frame));
    ASSERT_NE(speed, nullptr);
    wxUIActionSimulator sim;
    const auto click = [&](wxWindow* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(WaitFor([&] { return control->IsShownOnScreen() && control->IsEnabled(); }, 60))
            << control->GetName();
        const wxRect area = control->GetScreenRect();
        // Off the middle: a spin button's arrow, a list's row.
        sim.MouseMove(area.GetLeft() + area.GetWidth() / 4, area.GetTop() + area.GetHeight() * 3 / 4);
        FlushGui(&frame);
        sim.MouseClick();
        FlushGui(&frame);
    };
    const auto named = [&](const char* name) { return wxWindow::FindWindowByName(name, &frame); };
    const auto jogStarts = [&] { return CountIn(ReadLines(LogPath()), "Hotkey_JogStart"); };

    struct Case {
        const char* what;
        int page;
        std::function<wxWindow*()> field;
        bool stepsSpeed;
    };
    const Case cases[] = {
        {"selected jog speed", FrameCoordPanels::JogPage, [&] { return named("ID_TEXTCTRL7"); }, true},
        {"its spin arrows", FrameCoordPanels::JogPage, [&] { return named("ID_SPINBUTTON1"); }, true},
        {"free step size", FrameCoordPanels::JogPage, [&] { return named("ID_TEXTCTRL5"); }, false},
        {"Y read-out", FrameCoordPanels::JogPage, [&] { return jog->ValueField(1); }, false},
        {"jog speed of the Program page", FrameCoordPanels::ProgramPage, [&] { return named("ID_TEXTCTRL6"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.Notebook()->SetSelection(c.page);
        wxWindow* field = c.field();
        ASSERT_NO_FATAL_FAILURE(click(field));
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field && !frame.IsMachineBusy(); }, 60))
            << "the click left the keyboard elsewhere";
        // The field sees each release while it keeps the keyboard.
        int released = 0;
        const auto seen = [&released](wxKeyEvent& e) {
            ++released;
            e.Skip();
        };
        field->Bind(wxEVT_KEY_UP, seen);
        const double from = y();
        const int startsBefore = jogStarts();
        std::vector<wxString> shown{speed->GetValue()};
        for (const int key : {WXK_UP, WXK_UP, WXK_DOWN}) {
            const int before = released;
            sim.KeyDown(key);
            sim.KeyUp(key);
            EXPECT_TRUE(WaitFor([&] { return released > before; }, 30))
                << "the field lost the keyboard at key " << shown.size();
            shown.push_back(speed->GetValue());
        }
        field->Unbind(wxEVT_KEY_UP, seen);
        EXPECT_EQ(wxWindow::FindFocus(), field);
        EXPECT_EQ(jogStarts(), startsBefore) << "an arrow key jogged";
        ASSERT_TRUE(WaitFor([&] { return frame.Activity() == FrameActivity::Idle && !frame.IsMachineBusy(); }));
        EXPECT_EQ(y(), from);
        if (c.stepsSpeed) {
            // Up, Up, Down: two steps up and one back.
            EXPECT_NE(shown[1], shown[0]);
            EXPECT_NE(shown[2], shown[1]);
            EXPECT_EQ(shown[3], shown[1]);
        } else {
            EXPECT_EQ(shown[3], shown[0]);
        }
    }

    // Control: the same key after a click on the speed list jogs.
    frame.Notebook()->SetSelection(FrameCoordPanels::JogPage);
    ASSERT_NO_FATAL_FAILURE(click(named("ID_LISTBOX1")));
    const double before = y();
    sim.KeyDown(WXK_UP);
    const bool moved = WaitFor([&] { return y() > before + 0.1; }, 60);
    sim.KeyUp(WXK_UP);
    EXPECT_TRUE(moved) << "Up after a click on the list did not jog";
    ASSERT_TRUE(WaitFor([&] { return frame.Activity() == FrameActivity::Idle && !frame.IsMachineBusy(); }));
    Close(startup);
}

// The tool-change prompt of the shipped mill names the tool to insert, its
// number and its description in the tool table, and the macro's line is in
// the message list and its mirrors while the prompt waits.
TEST_F(AppStartupTest, TheToolChangePromptNamesTheToolAndTheMacroMessageIsShown)
{
    AppStartup startup(Context(), ShippedOptions());
    ASSERT_NO_FATAL_FAILURE(
        HomeTheMillAndLoad(startup, "toolchange.nc", "%\nG21 G90\nG53\nG0 Z-10\nT1 M6\nG0 Z0\nM30\n"));
    Dodizor2Frame& frame = *startup.Frame();
    ToolRecord tool;
    ASSERT_TRUE(TheToolTable().GetTool(tool, 1, -1));
    ASSERT_FALSE(tool.name.empty());

    const char* const lists[] = {"ID_LISTCTRL2", "ID_LISTCTRL3", "ID_LISTCTRL1", "ID_LISTCTRL6"};
    const auto shows = [&](const char* name, const wxString& text) {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName(name, &frame));
        for (int row = 0; list && row < list->GetItemCount(); ++row)
            if (list->GetItemText(row) == text)
                return true;
        return false;
    };
    const wxString printed = "Tool change: please insert the new tool";
    wxString prompt;
    std::vector<std::string> listed;
    Dialogs().Answer("Please confirm", wxID_OK, [&](wxDialog& d) {
        prompt = static_cast<wxMessageDialog&>(d).GetMessage();
        // The window's timer runs on behind the prompt.
        for (const char* name : lists)
            if (WaitFor([&] { return shows(name, printed); }, 30))
                listed.push_back(name);
    });
    ASSERT_TRUE(WaitFor([&] { return FrameTestDriver::ClickToggle(&frame, "ID_TOGGLEBUTTON1"); }, 60));
    ASSERT_TRUE(WaitFor([&] {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
        const int n = list->GetItemCount();
        return n > 0 && list->GetItemText(n - 1).StartsWith("Completed at:");
    }));
    EXPECT_TRUE(prompt.Contains("Please insert tool T1 (" + wxString::FromUTF8(tool.name) + ")")) << prompt;
    EXPECT_EQ(listed, std::vector<std::string>(std::begin(lists), std::end(lists)));
    Close(startup);
}

// The tool-change prompt waits with the spindle stopped: while it is open the
// read-out shows the machine as it is, not as it was when the prompt came.
// (The simulated machine's feed is the programmed one: it stays.)
TEST_F(AppStartupTest, WhileTheToolChangePromptIsOpenTheReadOutShowsTheStoppedSpindle)
{
    // Eight times faster, the spindle's run-up and the rapid move take a fraction of their time.
    SpedUpClock machineTime(8);
    AppStartup startup(Context(), ShippedOptions(machineTime));
    ASSERT_NO_FATAL_FAILURE(
        HomeTheMillAndLoad(startup, "toolchange.nc", "%\nG21 G90\nG53\nS12000 M3\nG0 Z-100\nT1 M6\nG0 Z0\nM30\n"));
    Dodizor2Frame& frame = *startup.Frame();

    const CoordDisplay* program = frame.CoordPanels().Panel(FrameCoordPanels::ProgramPage);
    auto& spindleLamp = FrameTestDriver::Get<wxToggleButton>(&frame, "ID_TOGGLEBUTTON2");
    const auto number = [](const wxTextCtrl* field) { return field ? std::stod(field->GetValue().utf8_string()) : -1; };
    bool turnedBefore = false;
    bool stoppedShown = false;
    std::string shown;
    Dialogs().Answer("Please confirm", wxID_OK, [&](wxDialog&) {
        turnedBefore = true;
        // The window's timer runs on as it does behind a shown dialog.
        stoppedShown = WaitFor(
            [&] {
                return number(program->SpindleField()) == 0 && !spindleLamp.GetValue() &&
                       FieldText(program, 2) == "-100.000";
            },
            30);
        shown = "S " + program->SpindleField()->GetValue().utf8_string() + ", Z " + FieldText(program, 2) +
                ", spindle lamp " + (spindleLamp.GetValue() ? "on" : "off");
    });
    // Start is free once the preview is drawn.
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", &frame));
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(WaitFor([&] { return FrameTestDriver::ClickToggle(&frame, "ID_TOGGLEBUTTON1"); }, 60));
    ASSERT_TRUE(WaitFor([&] {
        const int n = messages->GetItemCount();
        return n > 0 && messages->GetItemText(n - 1).StartsWith("Completed at:");
    }));
    EXPECT_TRUE(turnedBefore);
    EXPECT_TRUE(stoppedShown) << shown;
    Close(startup);
}
