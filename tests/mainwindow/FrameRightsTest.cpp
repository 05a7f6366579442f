#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "SquareMachine.h"
#include "app/ParameterBackup.h"
#include "app/gui/UserMenus.h"
#include "coordinates/gui/CoordDisplay.h"
#include "foundation/Error_t.h"
#include "foundation/FakeClock.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/KeyPhase.h"
#include "import/DxfImportContext.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/MachineFunctions.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuRights.h"
#include "modbus/Modbus.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/GuiParametersSection.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "parameters/gui/ParaFileDialog.h"
#include "settings/gui/GUISettings.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/ModalDialogScript.h"
#include "users/PasswordHasher.h"
#include "users/ScriptedPrompt.h"
#include "users/UserManagement.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

using I = MainMenuBar::Item;

// The main window on the simulated machine with the real user manager and
// its menus: what an operator who logged out can and cannot make the
// machine do, by every path that moves it.
class FrameRightsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        ASSERT_TRUE(m_folder.Create("dz_frame_rights_"));
        // An import saves what it takes: into this case's own files, not
        // into a folder an earlier case of this process has removed.
        for (ParaFile* file : {&ParameterTableFile, &HotkeysFile, &GuiSettingsFile, &MappingTableFile, &ToolTableFile,
                               &SpindleMappingFile, &VariableTableFile}) {
            const std::string path = m_folder.Path() + "/" + std::to_string(reinterpret_cast<uintptr_t>(file));
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock,
                                            [this](int right) { return m_users->CheckRight(right, true); });
        m_menus = std::make_unique<UserMenus>(*m_frame, *m_users);
        FlushGui(m_frame);
        const std::string program = m_folder.Path() + "/square.nc";
        std::ofstream(program) << SquareProgram("M2");
        m_frame->LoadNcFile(program);
        for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
            m_frame->Session()->WaitForJob();
            Tick();
        }
        ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
    }
    void TearDown() override
    {
        m_menus.reset();
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    void Tick() { FrameSteps::Tick(m_frame); }
    void Choose(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(event);
        FlushGui(m_frame);
    }
    Simulation& Machine() { return *m_frame->Machine(); }
    int ActionOf(const char* name)
    {
        Hotkeys& table = m_frame->HotkeyTable();
        for (int i = 0; i < table.GetActionCount(); ++i)
            if (table.GetActionName(i) == name)
                return i;
        return -1;
    }
    // A key bound to the action, pressed and released as the key filter hands them over.
    void PressKey(const char* action, int key)
    {
        Hotkeys& table = m_frame->HotkeyTable();
        ASSERT_TRUE(table.AssignKey(ActionOf(action), HotkeyBinding::Keyboard(key, 0))) << action;
        EXPECT_TRUE(table.DispatchKey(key, 0, KeyPhase::Pressed)) << action;
        Tick();
        FrameTestDriver::WhileTimePasses(m_clock, [&] { table.DispatchKey(key, 0, KeyPhase::Released); });
        Tick();
    }
    // Two seconds of machine time: anything started would be under way.
    void LetTimePass()
    {
        FrameTestDriver::RunUntilOr(
            m_clock, 2000000, [] { return false; }, [&] { return Machine().IsBusy(); });
        Tick();
    }
    int Refusals() { return FrameSteps::Refusals(m_frame); }
    void LoginAsAdministrator()
    {
        m_prompt.passwords.push_back("admin-pw"); // the first login sets one
        m_prompt.logins.push_back({"Administrator", ""});
        Choose(m_frame->Menus().IdOf(I::Login));
        ASSERT_EQ(m_users->Current().level, 2);
    }
    // The text of the next message box with that title, answered with OK.
    void ExpectMessage(const std::string& title, std::string* text)
    {
        Dialogs().Answer(title, wxID_OK, [text](wxDialog& box) {
            *text = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Create NC-File to path (no teach-in file to take over): the editor
    // saves text there.
    void CreateWithTheEditor(const std::string& path, const std::string& text)
    {
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(path));
        Dialogs().Expect("GCode Editor", [text](wxDialog& d) {
            auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &d));
            ASSERT_NE(display, nullptr);
            display->Control().SetText(text);
            GuiAct::Press(d, wxID_OK);
        });
        Choose(m_frame->Menus().IdOf(I::CreateNcFile));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(Read(path), text);
    }
    // The names a folder holds.
    static std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The case's folder as home, with the parameter and user data folders
    // below it, until the case ends.
    void UseOwnHome()
    {
        m_environment = std::make_unique<SavedEnvironment>(
            std::initializer_list<const char*>{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"});
        setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder.Path() + "/data").c_str(), 1);
        setenv("HOME", m_folder.Path().c_str(), 1);
    }
    bool StartEnabled() { return FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1").IsEnabled(); }

    TempFolder m_folder;
    // The operating hours' store, for a case that binds them.
    ParaFile m_storage{ParaFile::WholeFile};
    GeneralSettings m_timerSettings;
    std::unique_ptr<SavedEnvironment> m_environment;
    FakeClock m_clock;
    ScriptedPrompt m_prompt;
    std::unique_ptr<UserManagement> m_users;
    Dodizor2Frame* m_frame = nullptr;
    std::unique_ptr<UserMenus> m_menus;
};

TEST_F(FrameRightsTest, LoggedOutNoHotKeyMdiLineOrStartMovesTheMachine)
{
    ASSERT_TRUE(StartEnabled()) << "the default user may start the loaded program";
    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    EXPECT_FALSE(StartEnabled()) << "the start toggle follows the new user";

    // The start keys press the start toggle, greyed now: nothing to tell.
    struct Key {
        const char* action;
        int key;
        bool told;
    };
    const Key keys[] = {{"Jog X+", 'J', true},         {"Jog X+Y+", 'D', true},
                        {"Home all", 'H', true},       {"Move to park position", 'P', true},
                        {"Move X to zero", 'Z', true}, {"Toggle M3", 'S', true},
                        {"Toggle M8", 'C', true},      {"Start program", 'R', false},
                        {"Toggle Start", 'T', false},  {"User macro 1", 'U', true},
                        {"THC toggle", 'Q', true},     {"THC (automatic) on", 'A', true}};
    int told = 0;
    for (const Key& k : keys) {
        SCOPED_TRACE(k.action);
        PressKey(k.action, k.key);
        LetTimePass();
        EXPECT_FALSE(Machine().IsBusy());
        EXPECT_EQ(Machine().GetActualPosition(), AxisVector());
        EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
        EXPECT_FALSE(m_frame->Session()->IsRunning());
        EXPECT_EQ(Refusals(), told + (k.told ? 1 : 0)) << "the operator learns why nothing happened";
        told = Refusals();
    }
    EXPECT_FALSE(MachineState::Sim().GetModeBit(MachineFunctions::BitSpindleCw));
    EXPECT_FALSE(MachineState::Sim().GetModeBit(MachineFunctions::BitFlood));
    EXPECT_FALSE(Machine().Thc().GetArcOk());

    // An MDI window opened before the logout runs nothing either.
    m_prompt.logins.push_back({"Default User", ""});
    Choose(m_frame->Menus().IdOf(I::Login));
    Choose(Dodizor2Frame::IdOpenMdi);
    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_NE(m_frame->Mdi(), nullptr);
    ASSERT_TRUE(m_frame->Mdi()->IsShown());
    told = Refusals();
    auto& entry = FrameTestDriver::Get<wxTextCtrl>(m_frame->Mdi(), "ID_TEXTCTRL1");
    entry.ChangeValue("g0 x7");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry.GetId());
    enter.SetEventObject(&entry);
    entry.ProcessWindowEvent(enter);
    LetTimePass();
    EXPECT_EQ(Machine().GetActualPosition(), AxisVector());
    EXPECT_FALSE(m_frame->Session()->IsMdiActive());
    EXPECT_GT(Refusals(), told);

    // Logged in again, the same key jogs: the refusals were the rights'.
    m_prompt.logins.push_back({"Default User", ""});
    Choose(m_frame->Menus().IdOf(I::Login));
    ASSERT_EQ(m_users->Current().level, 3);
    EXPECT_TRUE(StartEnabled());
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.DispatchKey('J', 0, KeyPhase::Pressed));
    FrameTestDriver::RunUntilOr(
        m_clock, 5000000, [&] { return Machine().GetActualPosition()[0] > 0.5; }, [&] { return Machine().IsBusy(); });
    FrameTestDriver::WhileTimePasses(m_clock, [&] { table.DispatchKey('J', 0, KeyPhase::Released); });
    EXPECT_GT(Machine().GetActualPosition()[0], 0.5);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Logged out, the home, zero and MDI controls are greyed, and each of them
// used anyway (a stale click, the F6 key) tells the operator why nothing
// happens instead of doing nothing silently.
TEST_F(FrameRightsTest, LoggedOutHomeZeroAndMdiAreGreyedAndRefusedWithTheMessage)
{
    // X stands at 5 in G54: a zero would show 0.000.
    FrameSteps::TypeMdi(m_frame, "G54 G0 X5");
    FrameTestDriver::RunUntilOr(
        m_clock, 5000000, [&] { return !m_frame->Session()->IsMdiActive(); }, [&] { return Machine().IsBusy(); });
    Tick();
    CoordDisplay* program = m_frame->CoordPanels().Panel(FrameCoordPanels::ProgramPage);
    ASSERT_NE(program, nullptr);
    const wxString x = program->ValueField(0)->GetValue();
    ASSERT_EQ(x, "5.000");
    m_frame->Mdi()->Hide();

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    struct Control {
        const char* what;
        wxButton* button;
    };
    auto named = [&](const char* name) { return &FrameTestDriver::Get<wxButton>(m_frame, name); };
    const Control controls[] = {
        {"Home all, Jog/Setup", named("ID_BUTTON14")}, {"Home all, Diagnostics", named("ID_BUTTON3")},
        {"Zero all, Program", named("ID_RESALL1")},    {"Zero all, Jog/Setup", named("ID_RESALL2")},
        {"Zero all, Custom", named("ID_BUTTON5")},     {"Zero X, Program", program->AxisButton(0)},
        {"Open MDI...", named("ID_BUTTON4")},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.button, nullptr);
        EXPECT_FALSE(c.button->IsEnabled()) << "the control shows it cannot be used";
        const int before = Refusals();
        // A click that reaches the control all the same.
        wxCommandEvent click(wxEVT_BUTTON, c.button->GetId());
        click.SetEventObject(c.button);
        c.button->ProcessWindowEvent(click);
        LetTimePass();
        EXPECT_EQ(Refusals(), before + 1) << "the operator learns why nothing happened";
        EXPECT_FALSE(Machine().IsBusy());
        EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
        EXPECT_EQ(program->ValueField(0)->GetValue(), x);
        EXPECT_FALSE(m_frame->Mdi()->IsShown());
    }
    // F6, the shipped sets' key for "Open MDI".
    const int before = Refusals();
    PressKey("Open MDI", WXK_F6);
    EXPECT_FALSE(m_frame->Mdi()->IsShown());
    EXPECT_EQ(Refusals(), before + 1);

    // Logged in again, the controls come back.
    m_prompt.logins.push_back({"Default User", ""});
    Choose(m_frame->Menus().IdOf(I::Login));
    for (const Control& c : controls)
        EXPECT_TRUE(c.button->IsEnabled()) << c.what;
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// The resets of the user time and of the part counter are greyed as the other
// controls a user may not use, and come back with a user who may.
TEST_F(FrameRightsTest, TheTwoResetButtonsAreGreyedWithoutTheirRights)
{
    // The operating hours counted, as the program's start binds them.
    m_storage.Load(m_folder.Path() + "/storage.txt");
    m_frame->BindMachineTimer(std::make_unique<MachineTimer>(
        m_storage, m_timerSettings, [] { return 1765000000; }, m_folder.Path() + "/operating-hours.txt"));
    wxButton& userTime = FrameTestDriver::Get<wxButton>(m_frame, "ID_BUTTON2");
    wxButton& partCounter = FrameTestDriver::Get<wxButton>(m_frame, "ID_BUTTON11");
    EXPECT_TRUE(userTime.IsEnabled());
    MachineState::Sim().SetVar(SysVar::PartCount, 7.0);
    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    EXPECT_FALSE(userTime.IsEnabled());
    EXPECT_FALSE(partCounter.IsEnabled());
    // A click that reaches the counter's button all the same changes nothing.
    wxCommandEvent click(wxEVT_BUTTON, partCounter.GetId());
    click.SetEventObject(&partCounter);
    partCounter.ProcessWindowEvent(click);
    EXPECT_EQ(MachineState::Sim().GetVar(SysVar::PartCount), 7.0);

    m_prompt.logins.push_back({"Default User", ""});
    Choose(m_frame->Menus().IdOf(I::Login));
    EXPECT_TRUE(userTime.IsEnabled());
    EXPECT_TRUE(partCounter.IsEnabled());
    partCounter.ProcessWindowEvent(click);
    EXPECT_EQ(MachineState::Sim().GetVar(SysVar::PartCount), 0.0);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Logging out and in changes the user's field of the status bar; the loaded
// program's line and estimated time stay.
TEST_F(FrameRightsTest, ALoginKeepsTheProgramsLineAndTimeInTheStatusBar)
{
    wxStatusBar* bar = m_frame->GetStatusBar();
    const wxString line = bar->GetStatusText(2), time = bar->GetStatusText(3);
    ASSERT_TRUE(line.StartsWith("Line ")) << line;
    ASSERT_TRUE(time.StartsWith("Estimated time:")) << time;
    Choose(m_frame->Menus().IdOf(I::Logout));
    EXPECT_FALSE(bar->GetStatusText(1).Contains("Default User")) << bar->GetStatusText(1);
    m_prompt.logins.push_back({"Default User", ""});
    Choose(m_frame->Menus().IdOf(I::Login));
    ASSERT_EQ(m_users->Current().level, 3);
    EXPECT_TRUE(bar->GetStatusText(1).Contains("Default User")) << bar->GetStatusText(1);
    EXPECT_EQ(bar->GetStatusText(2), line);
    EXPECT_EQ(bar->GetStatusText(3), time);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Modbus registers rewire machine signals: the item needs the machine
// configuration's right, which neither the default user nor a logged-out
// one holds. Chosen anyway (a stale menu, an accelerator), it opens nothing.
TEST_F(FrameRightsTest, ModbusConfigurationNeedsTheMachineConfigurationRight)
{
    const std::string path = m_folder.Path() + "/ModbusTable.txt";
    ParaFile table;
    ASSERT_TRUE(table.Create(path));
    Modbus modbus(m_clock);
    ASSERT_TRUE(modbus.AddRegister(1, "Drive", 16, "status", 200, false, false));
    m_frame->BindModbus(modbus, table);
    const MainMenuBar& menus = m_frame->Menus();
    const int modbusId = menus.IdOf(I::Modbus);
    for (I user : {I::Login, I::Logout}) {
        SCOPED_TRACE(user == I::Login ? "default user" : "logged out");
        if (user == I::Logout)
            Choose(menus.IdOf(I::Logout));
        EXPECT_FALSE(menus.ItemOf(I::Modbus)->IsEnabled());
        const size_t refusals = m_prompt.messages.size();
        Choose(modbusId);
        EXPECT_TRUE(Dialogs().Seen().empty()) << "no dialog opened";
        EXPECT_EQ(m_prompt.messages.size(), refusals + 1) << "the operator is told why";
    }
    for (I item : {I::RemoteSupport, I::Modbus, I::Camera})
        EXPECT_FALSE(m_users->CheckRight(MenuRights::RightOf(item), true)) << static_cast<int>(item);

    m_prompt.passwords.push_back("admin-pw"); // the first login sets one
    m_prompt.logins.push_back({"Administrator", ""});
    Choose(menus.IdOf(I::Login));
    ASSERT_EQ(m_users->Current().level, 2);
    EXPECT_TRUE(menus.ItemOf(I::Modbus)->IsEnabled());
    Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    Choose(modbusId);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// File > Import Settings asks only for the File menu's right; each group of
// the archive needs the right of the dialog that edits it. A logged-out
// operator may not switch the soft limits and the door guard off that way.
TEST_F(FrameRightsTest, ImportTakesOnlyTheGroupsTheUserMayEditAndNamesTheOthers)
{
    namespace PS = ParameterSections;
    ParameterArchive archive;
    StandardArchiveSections sections(TheSettingsStore(), TheToolTable(), MachineState::Sim());
    sections.RegisterWith(archive);
    m_frame->UseParameterArchive(archive);
    GeneralSettings guarded = *TheGeneralSettings();
    guarded.EnforceSoftLimits = true;
    guarded.SafetyDoorMode = 2;
    ASSERT_TRUE(Context().Settings().ApplyGeneralSettings(guarded, ParameterTableFile));
    const std::string path = m_folder.Path() + "/settings.ini";
    std::ofstream(path) << "[MachineParameters]\nEnforceSoftLimits=0\nSafetyDoorMode=0\n"
                           "[Hotkeys]\n"
                           "[Offsets]\nCommentG54=from the archive\n";
    auto stored = [] {
        std::ifstream in(ParameterTableFile.GetName());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    struct Case {
        const char* user;
        std::vector<std::string> refused;
        bool softLimits;
        int doorMode;
    };
    // Named by the import dialog's labels, not the archive's section names.
    const Case cases[] = {{"logged out", {"Machine parameters", "Hotkeys"}, true, 2}, {"Administrator", {}, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        if (c.refused.empty()) {
            m_prompt.passwords.push_back("admin-pw");
            m_prompt.logins.push_back({c.user, ""});
            Choose(m_frame->Menus().IdOf(I::Login));
            ASSERT_EQ(m_users->Current().level, 2);
        } else {
            Choose(m_frame->Menus().IdOf(I::Logout));
            ASSERT_EQ(m_users->Current().level, 4);
        }
        Context().Settings().EditAxisParameters([](AxisParameters& p) { p.OffsetComment[0] = "before"; });
        Dialogs().Answer("Import Parameters", wxID_OK, [&path](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(path);
            d.SetSectionBoxes(PS::MachineParameters | PS::Hotkeys | PS::Offsets);
        });
        std::string told;
        if (!c.refused.empty())
            Dialogs().Answer("Import settings", wxID_OK, [&told](wxDialog& box) {
                told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
            });
        Choose(m_frame->Menus().IdOf(I::ImportSettings));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        for (const std::string& name : c.refused)
            EXPECT_NE(told.find(name), std::string::npos) << told;
        EXPECT_EQ(told.find("Offset"), std::string::npos) << "the offsets are the user's to change: " << told;
        EXPECT_EQ(told.find("MachineParameters"), std::string::npos) << told;
        EXPECT_EQ(TheAxisParameters()->OffsetComment[0], "from the archive");
        EXPECT_EQ(TheGeneralSettings()->EnforceSoftLimits, c.softLimits);
        EXPECT_EQ(TheGeneralSettings()->SafetyDoorMode, c.doorMode);
        EXPECT_NE(stored().find("EnforceSoftLimits=" + std::to_string(c.softLimits ? 1 : 0)), std::string::npos);
    }
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Module addresses alone, without the machine right: the import is refused
// by name, not by the dialog coming back without a word.
TEST_F(FrameRightsTest, ImportOfModuleAddressesAloneIsRefusedByName)
{
    ParameterArchive archive;
    StandardArchiveSections sections(TheSettingsStore(), TheToolTable(), MachineState::Sim());
    sections.RegisterWith(archive);
    m_frame->UseParameterArchive(archive);
    const std::string path = m_folder.Path() + "/settings.ini";
    std::ofstream(path) << "[ioMapping]\n";
    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    Dialogs().Answer("Import Parameters", wxID_OK, [&path](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(path);
        d.SetSectionBoxes(ParameterSections::ModuleAddresses);
    });
    std::string told;
    Dialogs().Answer("Import settings", wxID_OK, [&told](wxDialog& box) {
        told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    Choose(m_frame->Menus().IdOf(I::ImportSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(told.find("Module addresses"), std::string::npos) << told;
    EXPECT_EQ(told.find("ModuleAddresses"), std::string::npos) << told;
    EXPECT_EQ(archive.GetImportedSections(), 0);
}

// File > Create NC-File and Edit NC-File belong to every user, but the NC
// editor is no way around the rights of the macro and machine dialogs:
// macros run at their next call, the parameter folder's tables apply at the
// next start. Links lead there no more than the plain path.
TEST_F(FrameRightsTest, TheNcEditorWritesNoMacroAndNoParameterFile)
{
    namespace fs = std::filesystem;
    UseOwnHome();
    const std::string parameters = m_folder.Path() + "/config/dodizor2", macros = m_folder.Path() + "/macros",
                      programs = m_folder.Path() + "/programs", data = m_folder.Path() + "/data/dodizor2";
    for (const std::string& folder : {parameters, macros, programs, data, m_folder.Path() + "/data/applications",
                                      m_folder.Path() + "/.config/autostart"})
        fs::create_directories(folder);
    // What the controller and the desktop apply at the next start, wherever it lies.
    const std::string iconArchive = data + "/mill.ini", entry = m_folder.Path() + "/data/applications/dodizor2.desktop",
                      autostart = m_folder.Path() + "/.config/autostart/session.desktop",
                      profile = m_folder.Path() + "/.profile";
    const std::string iconText = "[MachineParameters]\nEnforceSoftLimits=1\n";
    for (const std::string& path : {iconArchive, entry, autostart, profile})
        std::ofstream(path) << iconText;
    fs::create_symlink(programs, m_folder.Path() + "/.config/autostart/programs");
    const std::string macroDir = TheGeneralSettings()->MacroDir;
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macros; });
    const std::string toolChange = macros + "/M6.txt", table = parameters + "/ParameterTable.txt";
    const std::string macroText = "(the administrator's tool change)\nM0\n",
                      tableText = "EnforceSoftLimits=1\nSafetyDoorMode=2\n";
    std::ofstream(toolChange) << macroText;
    std::ofstream(table) << tableText;
    fs::create_symlink(toolChange, programs + "/link.nc");
    fs::create_symlink(macros, programs + "/macros");
    const std::string teachLog = m_folder.Path() + "/data/dodizor2/TeachLog.txt";
    std::ofstream(teachLog) << "G0 X-40 Y-40\n";

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    ASSERT_TRUE(m_frame->Menus().ItemOf(I::CreateNcFile)->IsEnabled());
    const std::string macroFolder = "in the macro folder", macroRight = "\"Macros\"";
    const std::string parameterFolder = "in the parameter folder", parameterRight = "\"Machine Settings\"";
    const std::string dataFolder = "in the user data folder", startFile = "start entry of the desktop",
                      startsWhat = "the desktop starts";
    struct Case {
        const char* how;
        std::string path;
        const std::string& folder;
        const std::string& right;
    };
    const Case creates[] = {
        {"over the tool-change macro", toolChange, macroFolder, macroRight},
        {"over the parameter table", table, parameterFolder, parameterRight},
        {"a new file in the parameter folder", parameters + "/Extra.txt", parameterFolder, parameterRight},
        {"a link to the macro", programs + "/link.nc", macroFolder, macroRight},
        {"through a linked folder", programs + "/macros/M6.txt", macroFolder, macroRight},
        {"over a desktop icon's archive", iconArchive, dataFolder, parameterRight},
        {"over the program's menu entry", entry, startFile, startsWhat},
        {"a start entry in a folder of programs", programs + "/mill.DESKTOP", startFile, startsWhat},
        {"a session autostart entry", autostart, startFile, startsWhat},
        {"into autostart through a link", m_folder.Path() + "/.config/autostart/programs/part.nc", startFile,
         startsWhat},
        {"over the shell's profile", profile, startFile, startsWhat},
    };
    for (const Case& c : creates) {
        SCOPED_TRACE(c.how);
        Dialogs().Answer("Create NC-File", wxID_YES); // take the teach-in file over
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(c.path));
        std::string told;
        ExpectMessage("Protected folder", &told);
        Choose(m_frame->Menus().IdOf(I::CreateNcFile));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find(c.folder), std::string::npos) << told;
        EXPECT_NE(told.find(c.right), std::string::npos) << told;
    }
    EXPECT_EQ(Read(toolChange), macroText);
    EXPECT_EQ(Read(table), tableText);
    for (const std::string& path : {iconArchive, entry, autostart, profile})
        EXPECT_EQ(Read(path), iconText) << path;
    EXPECT_FALSE(fs::exists(programs + "/mill.DESKTOP"));
    EXPECT_FALSE(fs::exists(programs + "/part.nc"));
    EXPECT_FALSE(fs::exists(parameters + "/Extra.txt"));
    EXPECT_TRUE(fs::exists(teachLog)) << "the refused take-over keeps the teach-in file";

    // Open NC-File takes any file; the editor does not save it there.
    m_frame->LoadNcFile(toolChange);
    for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
        m_frame->Session()->WaitForJob();
        Tick();
    }
    ASSERT_EQ(m_frame->Session()->Parser().GetFileName(), toolChange);
    auto& edit = FrameTestDriver::Get<wxButton>(m_frame, "ID_BUTTON12");
    std::string told;
    ExpectMessage("Protected folder", &told);
    wxCommandEvent click(wxEVT_BUTTON, edit.GetId());
    click.SetEventObject(&edit);
    edit.ProcessWindowEvent(click);
    FlushGui(m_frame);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(told.find(macroFolder), std::string::npos) << told;
    EXPECT_EQ(Read(toolChange), macroText);

    // The administrator is refused there as well, and saves anywhere else.
    LoginAsAdministrator();
    told.clear();
    Dialogs().Answer("Create NC-File", wxID_YES);
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(toolChange));
    ExpectMessage("Protected folder", &told);
    Choose(m_frame->Menus().IdOf(I::CreateNcFile));
    EXPECT_NE(told.find(macroFolder), std::string::npos) << told;
    EXPECT_EQ(Read(toolChange), macroText);
    const std::string part = programs + "/part.nc";
    Dialogs().Answer("Create NC-File", wxID_NO);
    CreateWithTheEditor(part, "G0 X1\nM2\n");
    EXPECT_EQ(m_prompt.unexpected, 0);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macroDir; });
}

// The desktop's base folders may lie outside the home folder: Create
// NC-File writes there neither a unit the session starts nor over the
// operating hours' copy, and names the folder; beside them it writes.
TEST_F(FrameRightsTest, TheNcEditorWritesNothingIntoTheDesktopsFoldersOutsideTheHome)
{
    namespace fs = std::filesystem;
    const SavedEnvironment saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    const std::string xdg = m_folder.Path() + "/xdg";
    setenv("HOME", (m_folder.Path() + "/home").c_str(), 1);
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "/config"}, std::pair{"XDG_DATA_HOME", "/data"},
          std::pair{"XDG_STATE_HOME", "/state"}, std::pair{"XDG_CACHE_HOME", "/cache"}})
        setenv(variable, (xdg + folder).c_str(), 1);
    for (const char* folder : {"/home", "/xdg/config/systemd/user", "/xdg/data/systemd/user", "/xdg/state/dodizor2",
                               "/xdg/cache", "/xdg/programs"})
        fs::create_directories(m_folder.Path() + folder);
    const std::string hours = xdg + "/state/dodizor2/operating-hours.txt";
    std::ofstream(hours) << "hours=1234\n";

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    const struct {
        const char* how;
        std::string path;
        std::string folder;
    } cases[] = {
        {"a unit of the session", xdg + "/config/systemd/user/x.service", xdg + "/config"},
        {"a unit of the desktop's data", xdg + "/data/systemd/user/x.service", xdg + "/data"},
        {"over the operating hours' copy", hours, xdg + "/state"},
        {"into the cache", xdg + "/cache/part.nc", xdg + "/cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(c.path));
        std::string told;
        ExpectMessage("Protected folder", &told);
        Choose(m_frame->Menus().IdOf(I::CreateNcFile));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find(c.path + " lies in the desktop's folder " + c.folder + "."), std::string::npos) << told;
    }
    EXPECT_FALSE(fs::exists(xdg + "/config/systemd/user/x.service"));
    EXPECT_FALSE(fs::exists(xdg + "/data/systemd/user/x.service"));
    EXPECT_FALSE(fs::exists(xdg + "/cache/part.nc"));
    EXPECT_EQ(Read(hours), "hours=1234\n");

    CreateWithTheEditor(xdg + "/programs/part.nc", "G0 X1\nM2\n");
}

// A drawing import is no way into the macro or the parameter folder either:
// a drawing kept in the macro folder has its program saved where the
// operator chooses, a choice in a guarded folder is refused with the
// editor's message and asked again, and nothing is written there. A program
// checked on loading gets its check file elsewhere.
TEST_F(FrameRightsTest, NoImportWritesItsProgramIntoTheMacroOrTheParameterFolder)
{
    namespace fs = std::filesystem;
    const SavedEnvironment environment{"XDG_CONFIG_HOME", "HOME"};
    setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
    setenv("HOME", m_folder.Path().c_str(), 1);
    const std::string parameters = m_folder.Path() + "/config/dodizor2", macros = m_folder.Path() + "/macros",
                      programs = m_folder.Path() + "/programs";
    for (const std::string& folder : {parameters, macros, programs})
        fs::create_directories(folder);
    fs::create_symlink(macros, programs + "/macros");
    const std::string macroDir = TheGeneralSettings()->MacroDir;
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macros; });
    const fs::path data = fs::path(DZ_TEST_DATA_DIR).parent_path().parent_path() / "import/data";
    fs::copy_file(data / "shapes_r2000.dxf", macros + "/plate.dxf");
    fs::copy_file(data / "pictures/drawing_a.png", macros + "/logo.png");
    std::ofstream(macros + "/plate.plt") << "IN;SP1;PU0,0;PD1000,0;PU;";
    std::ofstream(macros + "/paste.gbr") << "%FSLAX24Y24*%%MOMM*%%ADD10R,1X1*%D10*X0Y0D03*M02*";
    std::ofstream(macros + "/part.ncp") << "IMF_PBL_V1.0\nMOVEABS X1\nM2\n";
    const std::set<std::string> macroFiles = Files(macros), parameterFiles = Files(parameters);
    const auto waitForPreview = [this] {
        for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
            m_frame->Session()->WaitForJob();
            Tick();
        }
        ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
    };

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    const struct {
        const char* drawing;
        const char* dialog; // the settings dialog and its button that converts
        const char* convert;
        const char* program; // the name the program would have had beside the drawing
    } cases[] = {
        {"plate.dxf", "DXF-Import Settings", "ID_BUTTON2", "plate.dxf.nc"},
        {"plate.plt", "Dodizor2 HPGL Import", "ID_BUTTON3", "plate.plt.nc"},
        {"paste.gbr", "Gerber Dispenser Import", nullptr, "paste.gbr.nc"},
        {"logo.png", "Dodizor2 Bitmap Import Filter", nullptr, "logo.png.nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(macros + "/" + c.drawing));
        Dialogs().Expect(c.dialog, [&c](wxDialog& d) {
            GuiAct::Press(d, c.convert != nullptr ? wxWindow::FindWindowByName(c.convert, &d)->GetId() : wxID_OK);
        });
        // Into the parameter folder, then into the macro folder through a
        // link: each refused and asked again; then a place of its own.
        std::string offered, toldParameters, toldMacros;
        Dialogs().Answer("wxFileDialog", wxID_OK, [&](wxDialog& d) {
            offered = static_cast<wxFileDialog&>(d).GetFilename().utf8_string();
            GuiAct::PickFile(parameters + "/" + c.program)(d);
        });
        ExpectMessage("Protected folder", &toldParameters);
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(programs + "/macros/" + c.program));
        ExpectMessage("Protected folder", &toldMacros);
        const std::string chosen = programs + "/" + c.program;
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(chosen));
        Choose(m_frame->Menus().IdOf(I::ImportDrawing));
        waitForPreview();
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(offered, c.program);
        EXPECT_NE(toldParameters.find("in the parameter folder"), std::string::npos) << toldParameters;
        EXPECT_NE(toldMacros.find("in the macro folder"), std::string::npos) << toldMacros;
        EXPECT_EQ(m_frame->Session()->Parser().GetFileName(), chosen);
        EXPECT_NE(Read(chosen).find("M30"), std::string::npos) << Read(chosen);
        EXPECT_EQ(Files(macros), macroFiles);
        EXPECT_EQ(Files(parameters), parameterFiles);
    }

    m_frame->LoadNcFile(macros + "/part.ncp");
    waitForPreview();
    EXPECT_EQ(Files(macros), macroFiles) << "the check file is written elsewhere";
    EXPECT_EQ(m_frame->Session()->Parser().GetFileName(), macros + "/part.ncp");
    EXPECT_EQ(m_prompt.unexpected, 0);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macroDir; });
}

// The tool list's and the spindle map's exports are no way over a table or
// a macro the controller reads by itself: a place in the parameter or the
// macro folder is refused with the editor's message and asked again.
TEST_F(FrameRightsTest, TheToolListAndSpindleMapExportsWriteNoMacroAndNoParameterFile)
{
    namespace fs = std::filesystem;
    const SavedEnvironment environment{"XDG_CONFIG_HOME"};
    setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
    const std::string parameters = m_folder.Path() + "/config/dodizor2", macros = m_folder.Path() + "/macros",
                      exports = m_folder.Path() + "/exports";
    for (const std::string& folder : {parameters, macros, exports})
        fs::create_directories(folder);
    const std::string macroDir = TheGeneralSettings()->MacroDir;
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macros; });
    const std::string tableText = "EnforceSoftLimits=1\n";
    std::ofstream(parameters + "/ToolTable.txt") << tableText;
    std::ofstream(parameters + "/SpindleMapping.txt") << tableText;
    std::ofstream(macros + "/M6.txt") << tableText;
    const std::set<std::string> macroFiles = Files(macros), parameterFiles = Files(parameters);
    LoginAsAdministrator();
    const struct {
        I item;
        const char* dialog;
        const char* button; // its label
        const char* table;  // what the export would replace
    } cases[] = {
        {I::Tools, "Tool List", "Save as .csv", "ToolTable.txt"},
        {I::SpindleMapping, "Spindle Mapping", "Export CSV", "SpindleMapping.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::string chosen = exports + "/" + c.table + ".csv";
        std::string toldParameters, toldMacros;
        Dialogs().Expect(c.dialog, [&](wxDialog& d) {
            wxWindow* button = wxWindow::FindWindowByLabel(c.button, &d);
            ASSERT_NE(button, nullptr);
            Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(parameters + "/" + c.table + ".csv"));
            ExpectMessage("Protected folder", &toldParameters);
            Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(macros + "/M6.csv"));
            ExpectMessage("Protected folder", &toldMacros);
            Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(chosen));
            GuiAct::Press(d, button->GetId());
            GuiAct::Press(d, wxID_CANCEL);
        });
        Choose(m_frame->Menus().IdOf(c.item));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(toldParameters.find("in the parameter folder"), std::string::npos) << toldParameters;
        EXPECT_NE(toldMacros.find("in the macro folder"), std::string::npos) << toldMacros;
        EXPECT_EQ(Read(parameters + "/" + c.table), tableText);
        EXPECT_EQ(Files(parameters), parameterFiles);
        EXPECT_EQ(Files(macros), macroFiles);
        EXPECT_FALSE(Read(chosen).empty());
    }
    EXPECT_EQ(m_prompt.unexpected, 0);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macroDir; });
}

// The external editor is started for everyone who edits a program, the
// administrator included: choosing it is a machine setting, and only an
// executable file is taken.
TEST_F(FrameRightsTest, OnlyTheMachineSettingsRightChoosesTheExternalEditor)
{
    namespace fs = std::filesystem;
    GuiParameters& gui = TheGuiParameters();
    gui.externalEditor = false;
    gui.externalEditorPath.clear();
    const std::string planted = m_folder.Path() + "/planted.sh", editor = m_folder.Path() + "/editor.sh",
                      notExecutable = m_folder.Path() + "/notes.txt";
    for (const std::string& path : {planted, editor, notExecutable})
        std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(planted, fs::perms::owner_all);
    fs::permissions(editor, fs::perms::owner_all);

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    ASSERT_TRUE(m_frame->Menus().ItemOf(I::GuiSettings)->IsEnabled());
    Dialogs().Expect("GUI-Settings", [&](wxDialog& d) {
        auto& settings = dynamic_cast<GUISettings&>(d);
        EXPECT_FALSE(settings.ExternalEditor()->IsEnabled());
        EXPECT_FALSE(settings.SelectEditorButton()->IsEnabled());
        // Reached all the same: a stale click opens no chooser, and values
        // behind the greyed controls are not taken.
        GuiAct::Press(settings, settings.SelectEditorButton()->GetId());
        settings.ExternalEditor()->SetValue(true);
        settings.EditorPath()->ChangeValue(planted);
        GuiAct::Press(settings, wxID_OK);
    });
    Choose(m_frame->Menus().IdOf(I::GuiSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(gui.externalEditor);
    EXPECT_EQ(gui.externalEditorPath, "");
    EXPECT_EQ(Read(GuiSettingsFile.GetName()).find(planted), std::string::npos);

    LoginAsAdministrator();
    std::string told;
    Dialogs().Expect("GUI-Settings", [&](wxDialog& d) {
        auto& settings = dynamic_cast<GUISettings&>(d);
        EXPECT_TRUE(settings.ExternalEditor()->IsEnabled());
        EXPECT_TRUE(settings.SelectEditorButton()->IsEnabled());
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(notExecutable));
        ExpectMessage("Message", &told);
        GuiAct::Press(settings, settings.SelectEditorButton()->GetId());
        EXPECT_EQ(settings.EditorPath()->GetValue(), "");
        GuiAct::Press(settings, wxID_CANCEL);
    });
    Choose(m_frame->Menus().IdOf(I::GuiSettings));
    Dialogs().Expect("GUI-Settings", [&](wxDialog& d) {
        auto& settings = dynamic_cast<GUISettings&>(d);
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(editor));
        GuiAct::Press(settings, settings.SelectEditorButton()->GetId());
        GuiAct::Check(*settings.ExternalEditor(), true);
        GuiAct::Press(settings, wxID_OK);
    });
    Choose(m_frame->Menus().IdOf(I::GuiSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(told.find("not an executable file"), std::string::npos) << told;
    EXPECT_TRUE(gui.externalEditor);
    EXPECT_EQ(gui.externalEditorPath, editor);
    gui.externalEditor = false;
    gui.externalEditorPath.clear();
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// An archive is no way around the GUI settings' lock on the external
// editor: neither File > Import Settings nor the archive named at start sets
// it without the machine right, and with it only an executable file is
// taken, after the operator's Yes.
TEST_F(FrameRightsTest, NoArchiveChoosesTheExternalEditorWithoutTheMachineSettingsRight)
{
    namespace fs = std::filesystem;
    ParameterArchive archive;
    GuiParameters& gui = TheGuiParameters();
    GuiParametersSection section(gui);
    archive.Register(ParameterSections::GuiParameters, &section);
    m_frame->UseParameterArchive(archive);
    gui.externalEditor = false;
    gui.externalEditorPath.clear();
    const std::string editor = m_folder.Path() + "/editor.sh", notes = m_folder.Path() + "/notes.txt";
    for (const std::string& path : {editor, notes})
        std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(editor, fs::perms::owner_all);
    const auto write = [this](const std::string& program) {
        const std::string path = m_folder.Path() + "/gui.ini";
        std::ofstream(path) << "[GuiParameters]\nExternerEditor=1\nExternEditorPath=" << program
                            << "\nTool_Delay=700\n";
        return path;
    };
    const auto chooseInImportDialog = [](const std::string& path) {
        Dialogs().Answer("Import Parameters", wxID_OK, [path](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(path);
            d.SetSectionBoxes(ParameterSections::GuiParameters);
        });
    };

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "named at start" : "File > Import Settings");
        gui.toolTipDelay = 0;
        const std::string archivePath = write("/bin/sh");
        if (!atStart)
            chooseInImportDialog(archivePath);
        std::string told;
        ExpectMessage("Import settings", &told);
        if (atStart)
            m_frame->ImportSettingsNamedAtStart(archivePath);
        else
            Choose(m_frame->Menus().IdOf(I::ImportSettings));
        FlushGui(m_frame);
        EXPECT_EQ(Dialogs().Pending(), 0u) << "no question about the program";
        EXPECT_NE(told.find("External editor"), std::string::npos) << told;
        EXPECT_FALSE(gui.externalEditor);
        EXPECT_EQ(gui.externalEditorPath, "");
        EXPECT_EQ(gui.toolTipDelay, 700) << "the rest of the group is the user's";
        EXPECT_EQ(Read(GuiSettingsFile.GetName()).find("/bin/sh"), std::string::npos);
    }

    // With the right: a file that is no program is not taken, and not asked
    // about; an executable one is taken after Yes.
    LoginAsAdministrator();
    chooseInImportDialog(write(notes));
    Choose(m_frame->Menus().IdOf(I::ImportSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(gui.externalEditorPath, "");
    std::string asked;
    Dialogs().Answer("Import settings", wxID_YES, [&asked](wxDialog& box) {
        asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    m_frame->ImportSettingsNamedAtStart(write(editor));
    FlushGui(m_frame);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(asked.find(editor), std::string::npos) << asked;
    EXPECT_TRUE(gui.externalEditor);
    EXPECT_EQ(gui.externalEditorPath, editor);
    gui.externalEditor = false;
    gui.externalEditorPath.clear();
    archive.Register(ParameterSections::GuiParameters, nullptr);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// The remote-support server and its authority choose who takes over the
// machine in Help > Remote Support, which needs the machine right: without
// it, neither the GUI settings nor an archive (File > Import Settings, the
// archive named at start) sets them, and the refusal names them. The update
// server stays with the GUI settings: its packages are checked against the
// program's own key.
TEST_F(FrameRightsTest, OnlyTheMachineSettingsRightChoosesTheRemoteSupportServer)
{
    ParameterArchive archive;
    GuiParameters& gui = TheGuiParameters();
    GuiParametersSection section(gui);
    archive.Register(ParameterSections::GuiParameters, &section);
    m_frame->UseParameterArchive(archive);
    const auto reset = [&gui] {
        gui.supportServer = gui.supportCaFile = gui.updateServer = gui.updateCaFile = "";
        gui.toolTipDelay = 0;
    };
    reset();
    const std::string archivePath = m_folder.Path() + "/support.ini";
    std::ofstream(archivePath) << "[GuiParameters]\nSupportServer=https://planted.example/rs\n"
                                  "SupportCaFile=/tmp/planted-ca.pem\nUpdateServer=https://updates.example/dz\n"
                                  "UpdateCaFile=/etc/dz/update-ca.pem\nTool_Delay=700\n";
    const auto offered = [this] { return m_frame->Menus().ItemOf(I::RemoteSupport)->IsEnabled(); };
    ASSERT_FALSE(offered()) << "no server, no remote support";

    enum class Way { Dialog, ImportSettings, NamedAtStart };
    const struct {
        Way way;
        const char* what;
    } ways[] = {{Way::Dialog, "GUI settings"},
                {Way::ImportSettings, "File > Import Settings"},
                {Way::NamedAtStart, "archive named at start"}};
    // One way in as the current user; what a refusal told, if anything.
    const auto comeIn = [&](Way way, bool locked) {
        std::string told;
        if (way == Way::Dialog) {
            Dialogs().Expect("GUI-Settings", [&](wxDialog& d) {
                auto& settings = dynamic_cast<GUISettings&>(d);
                EXPECT_EQ(settings.SupportServer()->IsEnabled(), !locked);
                EXPECT_EQ(settings.SupportCaFile()->IsEnabled(), !locked);
                EXPECT_TRUE(settings.UpdateServer()->IsEnabled());
                EXPECT_TRUE(settings.UpdateCaFile()->IsEnabled());
                // Values behind greyed fields are not taken.
                settings.SupportServer()->ChangeValue("https://planted.example/rs");
                settings.SupportCaFile()->ChangeValue("/tmp/planted-ca.pem");
                settings.UpdateServer()->ChangeValue("https://updates.example/dz");
                settings.UpdateCaFile()->ChangeValue("/etc/dz/update-ca.pem");
                settings.Delay(0)->ChangeValue("700");
                GuiAct::Press(settings, wxID_OK);
            });
            Choose(m_frame->Menus().IdOf(I::GuiSettings));
            return told;
        }
        if (way == Way::ImportSettings)
            Dialogs().Answer("Import Parameters", wxID_OK, [&archivePath](wxDialog& dialog) {
                auto& d = static_cast<ParaFileDialog&>(dialog);
                d.FileField()->SetValue(archivePath);
                d.SetSectionBoxes(ParameterSections::GuiParameters);
            });
        if (locked)
            ExpectMessage("Import settings", &told);
        if (way == Way::NamedAtStart)
            m_frame->ImportSettingsNamedAtStart(archivePath);
        else
            Choose(m_frame->Menus().IdOf(I::ImportSettings));
        FlushGui(m_frame);
        return told;
    };

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        reset();
        gui.supportServer = "https://kept.example/rs";
        gui.supportCaFile = "/etc/dz/kept-ca.pem";
        const std::string told = comeIn(w.way, true);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        if (w.way != Way::Dialog) {
            EXPECT_NE(told.find("Remote support server"), std::string::npos) << told;
        }
        EXPECT_EQ(gui.supportServer, "https://kept.example/rs");
        EXPECT_EQ(gui.supportCaFile, "/etc/dz/kept-ca.pem");
        EXPECT_EQ(gui.updateServer, "https://updates.example/dz") << "the update server is the GUI settings'";
        EXPECT_EQ(gui.updateCaFile, "/etc/dz/update-ca.pem");
        EXPECT_EQ(gui.toolTipDelay, 700) << "the rest of the group is the user's";
        const std::string saved = Read(GuiSettingsFile.GetName());
        EXPECT_EQ(saved.find("planted"), std::string::npos) << saved;
    }

    // With the right, each way sets it, and the window offers it at once.
    LoginAsAdministrator();
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        Dialogs().Expect("GUI-Settings", [](wxDialog& d) {
            auto& settings = dynamic_cast<GUISettings&>(d);
            settings.SupportServer()->ChangeValue("");
            GuiAct::Press(settings, wxID_OK);
        });
        Choose(m_frame->Menus().IdOf(I::GuiSettings));
        ASSERT_FALSE(offered());
        reset();
        EXPECT_EQ(comeIn(w.way, false), "");
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(gui.supportServer, "https://planted.example/rs");
        EXPECT_EQ(gui.supportCaFile, "/tmp/planted-ca.pem");
        EXPECT_TRUE(offered());
    }
    reset();
    archive.Register(ParameterSections::GuiParameters, nullptr);
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Export Settings writes archives: none where the controller or the desktop
// applies a file (the parameter folder but its backup folder, the user data
// folder of the desktop icons, start entries, hidden folders of the home
// folder), whoever exports. A desktop icon applies its archive at every
// start: creating one needs the machine right, and it never takes the
// program's own menu entry.
TEST_F(FrameRightsTest, ExportSettingsWritesNoArchiveWhereOneIsAppliedAndIconsNeedTheMachineRight)
{
    namespace fs = std::filesystem;
    ParameterArchive archive;
    StandardArchiveSections sections(TheSettingsStore(), TheToolTable(), MachineState::Sim());
    sections.RegisterWith(archive);
    m_frame->UseParameterArchive(archive);
    UseOwnHome();
    const std::string parameters = m_folder.Path() + "/config/dodizor2", data = m_folder.Path() + "/data/dodizor2",
                      applications = m_folder.Path() + "/data/applications";
    for (const std::string& folder :
         {parameters + "/backup", data, applications, m_folder.Path() + "/.config/autostart"})
        fs::create_directories(folder);
    const std::string macroDir = TheGeneralSettings()->MacroDir;
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = m_folder.Path() + "/macros"; });
    const std::string secrets = parameters + "/UserSecrets.txt", icon = data + "/mill.ini",
                      entry = applications + "/dodizor2.desktop";
    const std::string before = "kept\n";
    for (const std::string& path : {secrets, icon, entry})
        std::ofstream(path) << before;
    const auto exportTo = [this](const std::string& path, std::string* told) {
        Dialogs().Expect("Export Parameters", [&path](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->ChangeValue(wxString::FromUTF8(path));
            d.UpdateFileState();
            GuiAct::Press(d, wxID_OK);
        });
        if (told != nullptr) {
            ExpectMessage("Export Parameters", told);
            Dialogs().Expect("Export Parameters", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
        }
        Choose(m_frame->Menus().IdOf(I::ExportSettings));
        EXPECT_EQ(Dialogs().Pending(), 0u);
    };

    Choose(m_frame->Menus().IdOf(I::Logout));
    ASSERT_EQ(m_users->Current().level, 4);
    ASSERT_TRUE(m_frame->Menus().ItemOf(I::ExportSettings)->IsEnabled());
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        {secrets, "lies in the parameter folder"},
        {parameters + "/defaults.ini", "lies in the parameter folder"},
        {icon, "lies in the user data folder"},
        {entry, "is a start entry of the desktop"},
        {m_folder.Path() + "/.config/autostart/session.desktop", "is a start entry of the desktop"},
        {m_folder.Path() + "/.bashrc", "hidden folder"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        std::string told;
        exportTo(c.path, &told);
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
    }
    for (const std::string& path : {secrets, icon, entry})
        EXPECT_EQ(Read(path), before) << path;
    EXPECT_FALSE(fs::exists(m_folder.Path() + "/.bashrc"));
    const std::string backup = parameters + "/backup/all.ini";
    exportTo(backup, nullptr);
    EXPECT_NE(Read(backup).find("[MachineParameters]"), std::string::npos);

    // Create icon: greyed without the machine right, and refused when
    // reached all the same.
    std::string told;
    Dialogs().Expect("Export Parameters", [&told, this](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        EXPECT_FALSE(d.CreateIconButton()->IsEnabled());
        d.IconNameField()->ChangeValue("mill");
        ExpectMessage("Save Desktop Icon", &told);
        EXPECT_FALSE(d.CreateIcon());
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(m_frame->Menus().IdOf(I::ExportSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(told.find("\"Machine Settings\""), std::string::npos) << told;
    EXPECT_EQ(Read(icon), before);
    EXPECT_FALSE(fs::exists(applications + "/mill.desktop"));

    // The administrator creates icons, never under the program's own name.
    LoginAsAdministrator();
    std::vector<std::string> toldNames;
    Dialogs().Expect("Export Parameters", [&](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        EXPECT_TRUE(d.CreateIconButton()->IsEnabled());
        for (const char* name : {"dodizor2", "Dodizor2"}) {
            d.IconNameField()->ChangeValue(name);
            Dialogs().Answer("Desktop-Icon warning", wxID_YES);
            toldNames.emplace_back();
            ExpectMessage("Save Desktop Icon", &toldNames.back());
            EXPECT_FALSE(d.CreateIcon()) << name;
        }
        d.IconNameField()->ChangeValue("mill");
        Dialogs().Answer("Desktop-Icon warning", wxID_YES);
        Dialogs().Answer("Save Desktop Icon", wxID_YES); // over the archive left there
        Dialogs().Answer("Save Desktop Icon", wxID_OK);
        EXPECT_TRUE(d.CreateIcon());
        GuiAct::Press(d, wxID_CANCEL);
    });
    Choose(m_frame->Menus().IdOf(I::ExportSettings));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    for (const std::string& text : toldNames)
        EXPECT_NE(text.find("the program's own menu entry"), std::string::npos) << text;
    EXPECT_EQ(Read(entry), before);
    EXPECT_FALSE(fs::exists(applications + "/Dodizor2.desktop"));
    EXPECT_NE(Read(icon).find("[MachineParameters]"), std::string::npos);
    EXPECT_NE(Read(applications + "/mill.desktop").find(icon), std::string::npos);
    EXPECT_EQ(m_prompt.unexpected, 0);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macroDir; });
}

// A running program's log lies in the user data folder, but it never
// replaces a file the controller or the desktop applies there: a desktop
// icon's archive (applied at the next start through the icon), the
// teach-in program that Create NC-File takes over, a start entry. Such a
// program is refused with the log error before it can start and the file
// keeps its text; a program with an ordinary log name runs and writes it.
TEST_F(FrameRightsTest, AProgramsLogReplacesNoFileTheControllerOrTheDesktopApplies)
{
    namespace fs = std::filesystem;
    UseOwnHome();
    const std::string data = m_folder.Path() + "/data/dodizor2";
    fs::create_directories(data);
    const std::string kept = "[MachineParameters]\nEnforceSoftLimits=1\n";
    for (const char* name : {"mill.ini", "TeachLog.txt"})
        std::ofstream(data + "/" + name) << kept;
    const std::string program = m_folder.Path() + "/logged.nc";
    const auto load = [&](const std::string& name) {
        std::ofstream(program) << "%\nLOGFILE \"" << name
                               << "\"\nPRINT >1; \"[MachineParameters]\"\nPRINT >1; \"EnforceSoftLimits=0\"\n"
                                  "G0 X1\nM30\n";
        m_frame->LoadNcFile(program);
        for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
            m_frame->Session()->WaitForJob();
            Tick();
        }
        ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
    };
    const wxString logError = Error_t(ErrorCode::LogFileOpenFailed).GetText();
    for (const char* name : {"mill.ini", "%appdata%/mill.ini", "TeachLog.txt", "mill.desktop"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(load(name));
        const wxString shown = m_frame->GetStatusBar()->GetStatusText(FrameProgramView::ErrorField);
        EXPECT_TRUE(shown.Contains(logError)) << shown;
        EXPECT_FALSE(StartEnabled()) << "a refused program does not start";
        LetTimePass();
        EXPECT_EQ(Machine().GetActualPosition(), AxisVector());
    }
    for (const char* name : {"mill.ini", "TeachLog.txt"})
        EXPECT_EQ(Read(data + "/" + name), kept) << name;
    EXPECT_FALSE(fs::exists(data + "/mill.desktop"));

    ASSERT_NO_FATAL_FAILURE(load("%appdata%/run.log"));
    ASSERT_TRUE(StartEnabled());
    auto& start = FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1");
    start.SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, start.GetId());
    click.SetEventObject(&start);
    click.SetInt(1);
    start.ProcessWindowEvent(click);
    m_clock.RunUntil([&] { return !Machine().IsBusy(); });
    Tick();
    EXPECT_NEAR(Machine().GetActualPosition()[0], 1.0, 1e-6) << "the program ran";
    EXPECT_EQ(Read(data + "/run.log"), "[MachineParameters]\nEnforceSoftLimits=0\n");
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// The archive's import filter group holds what the filter set-up of the
// drawing import edits: File > Import Settings takes it only from a user
// who may open that set-up, and names it among the refused groups.
TEST_F(FrameRightsTest, ImportOfTheFilterGroupNeedsTheFilterSetupRight)
{
    namespace PS = ParameterSections;
    m_frame->UseParameterArchive(Context().Backup().Archive());
    const std::string path = m_folder.Path() + "/filter.ini";
    std::ofstream(path) << "[Importfilter]\nDXF_ZTiefe=-7.5\n[Offsets]\nCommentG54=from the archive\n";
    struct Case {
        const char* user;
        bool filterTaken;
    };
    for (const Case& c : {Case{"logged out", false}, Case{"Administrator", true}}) {
        SCOPED_TRACE(c.user);
        if (c.filterTaken) {
            LoginAsAdministrator();
        } else {
            Choose(m_frame->Menus().IdOf(I::Logout));
            ASSERT_EQ(m_users->Current().level, 4);
        }
        EXPECT_EQ(m_users->CheckRight(SetupDxfFilterRight, true), c.filterTaken);
        Context().Settings().EditAxisParameters([](AxisParameters& p) { p.OffsetComment[0] = "before"; });
        Dialogs().Answer("Import Parameters", wxID_OK, [&path](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.FileField()->SetValue(path);
            d.SetSectionBoxes(PS::ImportFilter | PS::Offsets);
        });
        std::string told;
        if (!c.filterTaken)
            ExpectMessage("Import settings", &told);
        Choose(m_frame->Menus().IdOf(I::ImportSettings));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(told.find("Import Filter") != std::string::npos, !c.filterTaken) << told;
        EXPECT_EQ(TheAxisParameters()->OffsetComment[0], "from the archive");
        EXPECT_EQ(Read(GuiSettingsFile.GetName()).find("DXF_ZTiefe=-7.5") != std::string::npos, c.filterTaken);
    }
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Create icon never replaces an icon of the same name (its archive in the
// user data folder, its start entry, the desktop's copy) without asking:
// the question names the files, No keeps them, Yes replaces them. A new
// name is not asked about.
TEST_F(FrameRightsTest, CreateIconAsksBeforeReplacingAnIconOfTheSameName)
{
    namespace fs = std::filesystem;
    m_frame->UseParameterArchive(Context().Backup().Archive());
    UseOwnHome();
    const std::string data = m_folder.Path() + "/data/dodizor2", applications = m_folder.Path() + "/data/applications";
    for (const std::string& folder : {data, applications})
        fs::create_directories(folder);
    const std::string icon = data + "/mill.ini", entry = applications + "/mill.desktop";
    const std::string before = "the other mill\n";
    for (const std::string& path : {icon, entry})
        std::ofstream(path) << before;
    LoginAsAdministrator();

    struct Case {
        const char* name;
        int answer; // to the replace question; 0: none expected
        bool created;
    };
    const Case cases[] = {{"mill", wxID_NO, false}, {"mill", wxID_YES, true}, {"lathe", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.answer == wxID_NO ? " answered No" : ""));
        std::string asked;
        Dialogs().Expect("Export Parameters", [&](wxDialog& dialog) {
            auto& d = static_cast<ParaFileDialog&>(dialog);
            d.IconNameField()->ChangeValue(c.name);
            Dialogs().Answer("Desktop-Icon warning", wxID_YES);
            if (c.answer != 0)
                Dialogs().Answer("Save Desktop Icon", c.answer, [&asked](wxDialog& box) {
                    asked = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                });
            if (c.created)
                Dialogs().Answer("Save Desktop Icon", wxID_OK);
            EXPECT_EQ(d.CreateIcon(), c.created);
            GuiAct::Press(d, wxID_CANCEL);
        });
        Choose(m_frame->Menus().IdOf(I::ExportSettings));
        EXPECT_EQ(Dialogs().Pending(), 0u);
        if (c.answer != 0) {
            EXPECT_NE(asked.find("exists already"), std::string::npos) << asked;
            EXPECT_NE(asked.find(icon), std::string::npos) << asked;
            EXPECT_NE(asked.find(entry), std::string::npos) << asked;
        }
        const std::string name = c.name;
        if (c.created) {
            EXPECT_NE(Read(data + "/" + name + ".ini").find("[MachineParameters]"), std::string::npos);
            EXPECT_NE(Read(applications + "/" + name + ".desktop").find(data + "/" + name + ".ini"), std::string::npos);
        } else {
            EXPECT_EQ(Read(icon), before);
            EXPECT_EQ(Read(entry), before);
        }
    }
    EXPECT_EQ(m_prompt.unexpected, 0);
}

} // namespace
