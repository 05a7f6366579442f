// The application's machine hardware on the main window without a module
// network: the set-up dialog from the module search, and the configuration
// dialog editing the live I/O mapping and the language.

#include "HardwareFrameTest.h"

#include "app/gui/ConfigDialogServices.h"
#include "app/gui/UserMenus.h"
#include "config/gui/ConfigDialog.h"
#include "config/gui/IoSignalsPage.h"
#include "driver/IoModule.h"
#include "foundation/LogSink.h"
#include "foundation/encryptions.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"
#include "modbus/gui/IoAssignDialog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/gui/HardwareDialog.h"
#include "settings/gui/AxisOptionsDialog.h"
#include "support/ControllerMapping.h"
#include "support/MemorySink.h"
#include "users/PasswordHasher.h"
#include "users/ScriptedPrompt.h"
#include "users/UserManagement.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using MachineHardwareGuiTest = HardwareFrameTest;

// The tests use three values: 0 for an undecided first start, 1 for demo mode and 2 for chosen
// hardware.
void SetDemoMode(AppContext& context, int mode)
{
    context.Settings().EditGeneralSettings([mode](GeneralSettings& g) { g.DemoMode = mode; });
}

// The same window with the program's user manager and its menus, logged in
// as an operator who holds the export-settings and the log-in rights only.
class HardwareRightsTest : public HardwareFrameTest {
protected:
    // Prepares the user file, opens the user manager on it, then the window, and ties both
    // together with the menus. The order matters: UserMenus needs the window and the user manager,
    // and the rights can be applied to the window only once somebody is logged in. A failed
    // assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void OpenAsOperator()
    {
        // Made with the same argument as the hasher given to the user manager below. The
        // operator's password is empty.
        PasswordHasher hasher(1);
        // One user record and two rights records, all beginning with the user number 6, which
        // LastUser names for the log-in at startup. The stream closes at the end of the statement,
        // before the user manager reads the file.
        std::ofstream(m_folder.Path() + "/Users.txt")
            << "User_00=" << encryptions::Scramble("6,3,Operator," + hasher.Hash("") + ",0")
            << "\nSecure_00=" << encryptions::Scramble("6,10010600")
            << "\nSecure_01=" << encryptions::Scramble("6,10030000") << "\nLastUser=6\n";
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        // Set before the log-in, so that questions and messages of the user manager go to the
        // script and not to a dialog.
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
        ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
        m_menus = std::make_unique<UserMenus>(*m_frame, *m_users);
        m_users->LoginAtStartup();
        ASSERT_EQ(m_users->Current().number, 6);
        m_frame->ApplyUserRights();
    }
    // The menus were built on references to the window and the user manager, so they go first. The
    // gate is cleared while the window still exists; m_frame is null when no window was opened.
    // Only then does the base class take down the rest.
    void TearDown() override
    {
        m_menus.reset();
        if (m_frame)
            m_frame->Menus().SetGate(nullptr);
        HardwareFrameTest::TearDown();
    }
    // Sends the double-click straight to the picture's event handler, so no real pointer or screen
    // position is involved, then lets the events that follow from it run.
    void DoubleClickStatusPicture()
    {
        wxWindow* picture = wxWindow::FindWindowByName("ID_STATICBITMAP2", m_frame);
        ASSERT_NE(picture, nullptr);
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetEventObject(picture);
        picture->GetEventHandler()->ProcessEvent(click);
        FlushGui(m_frame);
    }

    // Declared before m_users, which keeps a pointer to it: members are destroyed in reverse
    // order, so the prompt outlives the user manager.
    ScriptedPrompt m_prompt;
    std::unique_ptr<UserManagement> m_users;
    std::unique_ptr<UserMenus> m_menus;
};

} // namespace

TEST_F(MachineHardwareGuiTest, TheSearchOpensTheSetUpDialogAndItsCancelLeavesDemoMode)
{
    // An undecided first start opens the dialog at once; "Hardware..." opens
    // it before any search. Nothing chosen there: demo mode, stored.
    struct Case {
        const char* name;
        int demoMode;
        bool fromMenu;
    } cases[] = {{"first start", 0, false}, {"hardware menu", 1, true}};
    ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDemoMode(Context(), c.demoMode);
        wxWindow* parent = nullptr;
        // The dialog is modal, so what happens in it must be arranged before the search starts.
        // The parent is noted here and compared after the dialog has closed.
        Dialogs().Expect("Select Controller Hardware", [&parent](wxDialog& d) {
            auto& setup = dynamic_cast<HardwareDialog&>(d);
            parent = setup.GetParent();
            // The dialog searches for modules too. Cancel is pressed only after that scan has
            // ended and the dialog has been pumped.
            setup.WaitForScan();
            setup.Pump();
            GuiAct::Press(setup, wxID_CANCEL);
        });
        if (c.fromMenu)
            Choose(MainMenuBar::Item::Hardware);
        else
            ASSERT_TRUE(m_frame->ConnectHardware(true));
        // The search goes on after the call that started it, so settings and file are read only
        // once it is decided.
        ASSERT_TRUE(SearchDecided());
        EXPECT_EQ(Dialogs().Pending(), 0u) << "the dialog opened";
        EXPECT_EQ(parent, m_frame);
        // Checked in the live settings and in the file: a value held only in memory would be lost
        // at the next start.
        EXPECT_EQ(Context().Settings().Current()->general->DemoMode, 1);
        EXPECT_NE(OnDisk(ParameterTableFile).find("DemoMode=1"), std::string::npos) << OnDisk(ParameterTableFile);
        EXPECT_FALSE(m_frame->AttachedMachine().IsReal());
    }
}

TEST_F(MachineHardwareGuiTest, MachineConfigurationEditsAndSavesTheLiveMappingAndTheLanguage)
{
    // A catalog with nothing but its header is enough, because the language list goes by file
    // names.
    std::ofstream(m_folder.Path() + "/Deutsch.po")
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    const std::string compile = "msgfmt -o '" + m_folder.Path() + "/Deutsch.mo' '" + m_folder.Path() + "/Deutsch.po'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    LanguageLoader language(m_folder.Path());
    SetDemoMode(Context(), 2);
    ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
    // Puts a controller on the live mapping, so the new input gets a module's pin and is stored
    // with a module address.
    AddController(m_hardware->Mapping());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, language));

    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    // Every dialog of this test is announced before the menu item is chosen, since that call
    // returns only after the configuration dialog has closed.
    Dialogs().Expect(title, [](wxDialog& dialog) {
        auto& config = dynamic_cast<ConfigDialog&>(dialog);
        wxChoice* languages = config.LanguageChoice();
        ASSERT_TRUE(languages->IsEnabled());
        ASSERT_EQ(languages->GetCount(), 2u) << "the catalog and the program's own English";
        ASSERT_EQ(languages->GetString(0), "Deutsch");
        languages->SetSelection(0);
        // SetSelection changes the choice without raising an event, so the event a user's pick
        // would cause is sent by hand.
        wxCommandEvent picked(wxEVT_CHOICE, languages->GetId());
        picked.SetEventObject(languages);
        languages->ProcessWindowEvent(picked);
        // This press opens the input dialog and returns when that one has closed, so OK below
        // confirms a configuration that already holds the new signal.
        GuiAct::Press(dialog, config.IoSignals()->Button(IoSignalsPage::InputAdd)->GetId());
        GuiAct::Press(dialog, wxID_OK);
    });
    Dialogs().Expect("Add new input signal", [](wxDialog& shown) {
        auto& io = dynamic_cast<IoAssignDialog&>(shown);
        io.ChooseSource(0);
        io.ChoosePin(1);
        GuiAct::Press(io, wxID_OK);
    });
    Dialogs().Answer("Language selection", wxID_OK);
    Dialogs().Answer("Important", wxID_OK);
    Choose(MainMenuBar::Item::ConfigMachine);
    // The test picked Deutsch, and this ends that language before the checks.
    language.Load("");

    // Source 0 in the input dialog led to signal number 100, the number also looked for in the
    // stored table.
    const InputSignal* added = m_hardware->Mapping().GetInput(100);
    ASSERT_NE(added, nullptr) << "the live mapping was edited";
    EXPECT_TRUE(added->m_pin.IsModulePin());
    const std::string table = OnDisk(MappingTableFile);
    EXPECT_NE(table.find("inSignal_00=100"), std::string::npos) << table;
    EXPECT_NE(table.find("moduleAdr_00=00:11:22:33:44:55"), std::string::npos) << table;
    const auto& seen = Dialogs().Seen();
    // Seen lists the titles of the dialogs shown, so this also catches a question that something
    // else had answered.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Save Configuration"), 0) << "the I/O edit was stored";
    EXPECT_EQ(Context().Settings().Current()->general->Language, "Deutsch");
    EXPECT_NE(OnDisk(ParameterTableFile).find("Language=Deutsch"), std::string::npos);
}

// Configuration... with English chosen at the first start shows English as
// the language, the machine's whole description, and the axis's
// velocity jump in a velocity's unit under a name that says so.
TEST_F(MachineHardwareGuiTest, ConfigurationShowsTheChosenEnglishTheWholeDescriptionAndTheVelocityJump)
{
    // The only catalog is German and is listed beside English, so English has to be found by its
    // name; a list left on its first entry would show German.
    std::ofstream(m_folder.Path() + "/German.po")
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    const std::string compile = "msgfmt -o '" + m_folder.Path() + "/German.mo' '" + m_folder.Path() + "/German.po'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    LanguageLoader language(m_folder.Path());
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.Language = "English";
        g.MachineDescr = "Desktop mill 600 x 400, 3 axes, 800 W spindle, ball screws";
    });
    ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
    AddController(m_hardware->Mapping());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, language));

    // Filled in while the dialog is open and compared after it has closed.
    std::string shownLanguage, jumpUnit;
    int descriptionText = 0, descriptionRoom = 0;
    // The starting values make the test fail if the dialog never opens: no jump found, a jerk
    // found, and both widths 0, where 0 < 0 is false.
    bool jumpNamed = false, jerkNamed = true;
    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        auto& config = dynamic_cast<ConfigDialog&>(dialog);
        shownLanguage = config.LanguageChoice()->GetStringSelection().utf8_string();
        wxTextCtrl* description = config.DescriptionField();
        // The width of the text in pixels, measured in the field's own font, against the width
        // inside the field's border.
        descriptionText = description->GetTextExtent(description->GetValue()).x;
        descriptionRoom = description->GetClientSize().x;
        // The search by label stays within this dialog and gives null when no control carries the
        // text, so it proves a name present as well as absent.
        jumpNamed = wxWindow::FindWindowByLabel("max. Velocity jump", &dialog) != nullptr;
        jerkNamed = wxWindow::FindWindowByLabel("max. Jerk", &dialog) != nullptr;
        // The constant speaks of jerk, but the unit shown beside this field is that of a velocity.
        jumpUnit = config.AxisUnit(ConfigDialog::MaxJerkField)->GetLabel().utf8_string();
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::ConfigMachine);

    EXPECT_EQ(shownLanguage, "English");
    EXPECT_LT(descriptionText, descriptionRoom) << "the whole description is in view";
    EXPECT_TRUE(jumpNamed);
    EXPECT_FALSE(jerkNamed) << "a jerk would be a change of acceleration, in mm/s³";
    EXPECT_EQ(jumpUnit, "mm/s");
}

TEST_F(MachineHardwareGuiTest, AxisRowsShowAndOfferTheModbusModesOfTheLiveDevices)
{
    ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
    Modbus& modbus = m_hardware->ModbusDevices();
    ASSERT_TRUE(modbus.AddRegister(10, "Drive", 200, "position", 100, false, true));
    // The key is made from the same 10 and 200 that AddRegister was given, so the register just
    // added is found.
    modbus.SetAxisRegister(1, modbus.FindRegister(ModbusRegister::MakeKey(10, 200, false)));
    // Only axis 1 gets a register and a step mode. Axis 0 stays as it was and serves as the
    // comparison in the dialog.
    modbus.SetAxisStepMode(1, 1);
    LanguageLoader language(m_folder.Path());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, language));

    const std::string title = (wxTheApp->GetAppDisplayName() + " Configuration").utf8_string();
    Dialogs().Expect(title, [](wxDialog& dialog) {
        auto& config = dynamic_cast<ConfigDialog&>(dialog);
        // Rows count like axes, from 0: row 1 shows the Modbus mode, row 0 the plain one.
        EXPECT_EQ(config.RowSignalChoice(1)->GetStringSelection(), "Step/Dir+ MODBUS");
        EXPECT_EQ(config.RowSignalChoice(0)->GetStringSelection(), "Step/Dir incremental");
        // Announced from inside the outer dialog and before the press that opens it, since that
        // press returns only when the options have closed.
        Dialogs().Expect("Advanced Axis Configuration", [](wxDialog& shown) {
            auto& options = dynamic_cast<AxisOptionsDialog&>(shown);
            // Row 0 has no register of its own, yet both modes can be chosen there: what counts is
            // that the devices are known to the dialog.
            EXPECT_TRUE(options.StepModeButton(1)->IsEnabled()) << "the devices reach the options";
            EXPECT_TRUE(options.StepModeButton(2)->IsEnabled());
            GuiAct::Press(options, wxID_CANCEL);
        });
        ASSERT_TRUE(config.RowAdvancedButton(0)->IsEnabled());
        GuiAct::Press(dialog, config.RowAdvancedButton(0)->GetId());
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::ConfigMachine);
    // Zero means that both dialogs, the inner one too, really opened.
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(MachineHardwareGuiTest, WithdrawnQuestionsEndTheSearchWithNothingStored)
{
    // The window's teardown withdraws the questions while the search's worker
    // waits for the set-up dialog's question on the GUI thread, which answers
    // no event any more: the worker is answered at once, and the question,
    // still queued, never shows its dialog.
    ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
    SetDemoMode(Context(), 0);
    // Empties the event queue first. An event left over from opening the window would end the wait
    // below before the search had asked anything.
    FlushGui(m_frame);
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Only looks whether an event is waiting and handles none. Handling it here would show the
    // dialog before the questions are withdrawn. After 60 seconds the wait gives up and the
    // assertion below fails.
    while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < end)
        wxMilliSleep(1); // paces the look, the wait is for the search's question
    ASSERT_TRUE(wxTheApp->HasPendingEvents()) << "the search asked nothing";
    // At this point the worker is waiting and its question is still in the queue, the very state a
    // closing window can meet.
    m_prompts->Withdraw();
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    // Still 0, undecided: a withdrawn question must not count as the Cancel that stores demo mode.
    EXPECT_EQ(Context().Settings().Current()->general->DemoMode, 0);
    EXPECT_EQ(OnDisk(ParameterTableFile).find("DemoMode=1"), std::string::npos) << OnDisk(ParameterTableFile);
}

TEST_F(HardwareRightsTest, DoubleClickReconnectAsksTheHardwareRight)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsOperator());
    // Shows that the operator really lacks the hardware right; without this the refusal below
    // would prove little.
    EXPECT_FALSE(m_frame->Menus().ItemOf(MainMenuBar::Item::Hardware)->IsEnabled());
    // With chosen hardware a search would run and fail on the offline driver, so a double-click
    // that got through could not go unnoticed.
    SetDemoMode(Context(), 2);
    // Taken after the mode was set, so any difference later comes from the double-click.
    const std::string before = OnDisk(ParameterTableFile);

    // A search would ask "Hardware problem": no dialog is queued.
    DoubleClickStatusPicture();
    EXPECT_FALSE(m_frame->IsSearchingHardware());
    ASSERT_TRUE(SearchDecided());
    // Exactly one message, and it goes through the scripted prompt.
    ASSERT_EQ(m_prompt.messages.size(), 1u) << "the operator learns why nothing happened";
    EXPECT_NE(m_prompt.messages[0].find("no rights"), std::string::npos) << m_prompt.messages[0];
    EXPECT_EQ(Context().Settings().Current()->general->DemoMode, 2);
    EXPECT_EQ(OnDisk(ParameterTableFile), before);
    EXPECT_FALSE(m_frame->AttachedMachine().IsReal());

    // With the right, the same double-click searches and asks.
    m_prompt.logins.push_back({"Default User", ""});
    // The log-in takes the name and the empty password from the script. The menu item checked next
    // shows that the new user holds the right.
    Choose(MainMenuBar::Item::Login);
    ASSERT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Hardware)->IsEnabled());
    Dialogs().Answer("Hardware problem", wxID_NO); // demo mode
    DoubleClickStatusPicture();
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the search asked nothing";
    // Still the one message from the operator's attempt: the second double-click was not refused.
    EXPECT_EQ(m_prompt.messages.size(), 1u);
    // The user manager asked nothing that the script had no answer for.
    EXPECT_EQ(m_prompt.unexpected, 0);
}

namespace {

// A start whose table files list no module: the window on the hardware as
// the program loads it, a record of the mapping file on pin 12.
class StandInTest : public HardwareFrameTest {
protected:
    // Writes the mapping file, opens it as the program's table, and loads it into the hardware
    // once the window is open. The record has signal 100 on pin 12 and no module address, which
    // makes the hardware fall back on a module without an address. Load comes last, because
    // m_hardware is there only after Open.
    void OpenWithoutModules(int demoMode)
    {
        // Written through an unnamed stream that closes here, so the table opened on the next line
        // reads the whole record.
        std::ofstream(MappingTableFile.GetName())
            << "inSignal_00=100\ninName_00=lid\ninSigType_00=1\ninPin_00=12\ninInvert_00=0\nNumInputs=1\n";
        ASSERT_TRUE(MappingTableFile.Open(MappingTableFile.GetName()));
        ASSERT_TRUE(m_logic.Create(m_folder.Path() + "/LogicArray.txt"));
        SetDemoMode(Context(), demoMode);
        ASSERT_NO_FATAL_FAILURE(Open(OfflineDriver()));
        m_hardware->Load(MappingTableFile, m_logic);
    }

    // The mapping the next start reads from the stored file.
    std::unique_ptr<MachineHardware> Restart()
    {
        // Reads the file through a table of its own: values that are only in the memory of
        // MappingTableFile, and were never saved, do not show up here.
        ParaFile stored;
        // EXPECT and not ASSERT, as an ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(stored.Open(MappingTableFile.GetName()));
        // A new object that takes nothing from m_hardware, so its mapping can come only from the
        // file.
        auto next = std::make_unique<MachineHardware>(m_clock, Context().ModbusModel(), OfflineDriver());
        next->Load(stored, m_logic);
        return next;
    }

    // Belongs to the fixture because the first load and every Restart use it.
    ParaFile m_logic;
};

// Keeps the log lines of one test.
struct LogCapture {
    LogCapture() : previous(LogSink::Install(&sink)) {}
    // The previous sink is put back before the members are destroyed, so no log line can reach a
    // sink that is gone.
    ~LogCapture() { LogSink::Install(previous); }
    // Declared before previous: members are built in this order, so the sink is complete when its
    // address is handed to Install.
    MemorySink sink;
    LogSink* previous;
};

} // namespace

TEST_F(StandInTest, PinsAssignedWithoutModulesAreOfferedStoredAndReadAgain)
{
    // Demo mode, an undecided first start, and chosen hardware that is not
    // there: the configuration dialog assigns on the stand-in's pins and the
    // file keeps them, never with a module address of zeros.
    ASSERT_NO_FATAL_FAILURE(OpenWithoutModules(1));
    LanguageLoader language(m_folder.Path());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, language));
    ASSERT_TRUE(m_hardware->Mapping().IsInputAssigned(100)) << "the file's pin is on the stand-in";
    struct Case {
        int demoMode;
        int signal;
        const char* pinName;
        int pin;
    } cases[] = {{1, 101, "Lpt1 pin13", 13}, {0, 102, "Lpt1 pin15", 15}, {2, 103, "Lpt2 pin2", 22}};
    // The cases build on each other in one window: signals 101, 102 and 103 are added one after
    // the other, each under another mode.
    for (const Case& c : cases) {
        SCOPED_TRACE("DemoMode " + std::to_string(c.demoMode));
        SetDemoMode(Context(), c.demoMode);
        // Goes through the dialog and picks the pin by its shown name; the number is checked after
        // the reload, for example "Lpt2 pin2" as 22.
        AddInputThroughConfiguration(c.pinName);

        const std::string table = OnDisk(MappingTableFile);
        EXPECT_EQ(table.find("00:00:00:00:00:00"), std::string::npos) << table;
        // Not even the key may be written: a pin on a module without an address is stored by its
        // number alone.
        EXPECT_EQ(table.find("moduleAdr"), std::string::npos) << table;
        const std::string parameters = OnDisk(ParameterTableFile);
        EXPECT_EQ(parameters.find("00:00:00:00:00:00"), std::string::npos) << "no controller address of zeros";
        const std::unique_ptr<MachineHardware> next = Restart();
        // The first pair is the signal from the original file. It is checked in every round, so an
        // added signal cannot push it off pin 12 unnoticed.
        for (const auto& [signal, pin] : {std::pair{100, 12}, std::pair{c.signal, c.pin}}) {
            const InputSignal* in = next->Mapping().GetInput(signal);
            ASSERT_NE(in, nullptr) << signal << "\n" << table;
            EXPECT_EQ(in->m_pin, IoPin::ModulePin(pin)) << signal;
        }
    }
}

TEST_F(StandInTest, TheSetUpDialogListsNoStandInAndItsCancelKeepsTheSignals)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithoutModules(1));
    std::vector<std::string> connected;
    // Starts as true, so the check below fails if the dialog never opens.
    bool valid = true;
    Dialogs().Expect("Select Controller Hardware", [&](wxDialog& d) {
        auto& setup = dynamic_cast<HardwareDialog&>(d);
        setup.WaitForScan();
        setup.Pump();
        auto* list = dynamic_cast<wxListBox*>(wxWindow::FindWindowByName("ID_LISTBOX2", &setup));
        ASSERT_NE(list, nullptr);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            connected.push_back(list->GetString(i).utf8_string());
        auto* demo = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_CHECKBOX1", &setup));
        ASSERT_NE(demo, nullptr);
        valid = demo->IsEnabled();
        GuiAct::Press(setup, wxID_CANCEL);
    });
    Choose(MainMenuBar::Item::Hardware);
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the dialog opened";
    // The message after << is evaluated only when the check fails, and then the list has an entry,
    // so front() never meets an empty list.
    EXPECT_TRUE(connected.empty()) << connected.front();
    EXPECT_FALSE(valid) << "nothing chosen: demo mode";

    // Cancel keeps what was there: the stand-in with the file's signals.
    IoMapping& mapping = m_hardware->Mapping();
    // One module is left, and it has no address, which tells it from a controller that was found.
    ASSERT_EQ(mapping.ModuleCount(), 1);
    EXPECT_FALSE(mapping.FirstModule()->HasAddress());
    ASSERT_TRUE(mapping.IsInputAssigned(100));
    EXPECT_EQ(mapping.GetInput(100)->m_pin, IoPin::ModulePin(12));
}

TEST_F(StandInTest, TheSearchForChosenHardwareDoesNotTryToOpenTheStandIn)
{
    // Made before the window opens, so lines logged while the hardware is loaded are counted as
    // well as those of the search.
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(OpenWithoutModules(2));
    Dialogs().Answer("Hardware problem", wxID_NO); // demo mode
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the search found nothing";
    // Proves that a search did run; otherwise the missing "Opening module" line would mean
    // nothing.
    EXPECT_TRUE(log.sink.Contains("module search: 0"));
    EXPECT_EQ(log.sink.Count("Opening module"), 0u) << "no open was tried";
    IoMapping& mapping = m_hardware->Mapping();
    ASSERT_EQ(mapping.ModuleCount(), 1);
    // The handle is still 0, the second sign beside the log that this module was not opened.
    EXPECT_EQ(mapping.FirstModule()->m_handle, 0u);
    EXPECT_TRUE(mapping.IsInputAssigned(100)) << "the signals stay assignable";
}
