/*
 * Builds the application's main window for each test and checks it from outside: by the names of
 * its controls, through its handler and through its menu. The fixture creates the frame and shows
 * it, and a test then finds controls by window name and reads their state back. User actions are
 * passed as events to the event handler, so their effects can be checked on the next line. What a
 * dialog should meet is registered before the event that opens it. The later tests add their own
 * table file, clock or settings and check what outlives a closed dialog or a rebuilt window.
 */
#include "foundation/FakeClock.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "modbus/Modbus.h"
#include "modbus/gui/ModbusDialog.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/wxLed.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Window names that must each occur once in the frame. Names outside this table, such as
// ID_STATICTEXT20_LAMP, are not checked against it, so a new control is covered only after its
// name is added here.
const char* const AllIds[] = {
    "ID_BITMAPBUTTON1",  "ID_BITMAPBUTTON2",  "ID_BUTTON1",        "ID_BUTTON10",       "ID_BUTTON11",
    "ID_BUTTON12",       "ID_BUTTON13",       "ID_BUTTON14",       "ID_BUTTON15",       "ID_BUTTON16",
    "ID_BUTTON17",       "ID_BUTTON18",       "ID_BUTTON19",       "ID_BUTTON2",        "ID_BUTTON20",
    "ID_BUTTON21",       "ID_BUTTON22",       "ID_BUTTON23",       "ID_BUTTON3",        "ID_BUTTON4",
    "ID_BUTTON5",        "ID_BUTTON6",        "ID_BUTTON7",        "ID_BUTTON8",        "ID_BUTTON9",
    "ID_CHECKBOX1",      "ID_CHECKBOX2",      "ID_CHECKBOX3",      "ID_CHECKBOX4",      "ID_CHECKBOX5",
    "ID_CHECKLISTBOX1",  "ID_CHECKLISTBOX2",  "ID_CHOICE1",        "ID_CHOICE2",        "ID_CHOICE3",
    "ID_CHOICE4",        "ID_CHOICE5",        "ID_GAUGE1",         "ID_GLCANVAS1",      "ID_JOGACCW",
    "ID_JOGACW",         "ID_JOGBCCW",        "ID_JOGBCW",         "ID_JOGCCCW",        "ID_JOGCCW",
    "ID_JOGUDOWN",       "ID_JOGUUP",         "ID_JOGVDOWN",       "ID_JOGVUP",         "ID_JOGWDOWN",
    "ID_JOGWUP",         "ID_JOGXDOWN",       "ID_JOGXUP",         "ID_JOGYDOWN",       "ID_JOGYUP",
    "ID_JOGZDOWN",       "ID_JOGZUP",         "ID_LISTBOX1",       "ID_LISTBOX2",       "ID_LISTCTRL1",
    "ID_LISTCTRL2",      "ID_LISTCTRL3",      "ID_LISTCTRL4",      "ID_LISTCTRL5",      "ID_LISTCTRL6",
    "ID_NOTEBOOK1",      "ID_PANEL1",         "ID_PANEL2",         "ID_PANEL3",         "ID_PANEL4",
    "ID_PANEL5",         "ID_PANEL6",         "ID_PANEL7",         "ID_RESALL1",        "ID_RESALL2",
    "ID_SLIDER1",        "ID_SLIDER2",        "ID_SLIDER3",        "ID_SPINBUTTON1",    "ID_STATICBITMAP10",
    "ID_STATICBITMAP2",  "ID_STATICBITMAP3",  "ID_STATICBITMAP4",  "ID_STATICBITMAP6",  "ID_STATICBITMAP7",
    "ID_STATICBITMAP8",  "ID_STATICBITMAP9",  "ID_STATICLINE1",    "ID_STATICTEXT1",    "ID_STATICTEXT10",
    "ID_STATICTEXT11",   "ID_STATICTEXT12",   "ID_STATICTEXT13",   "ID_STATICTEXT14",   "ID_STATICTEXT15",
    "ID_STATICTEXT16",   "ID_STATICTEXT17",   "ID_STATICTEXT18",   "ID_STATICTEXT19",   "ID_STATICTEXT2",
    "ID_STATICTEXT20",   "ID_STATICTEXT21",   "ID_STATICTEXT22",   "ID_STATICTEXT23",   "ID_STATICTEXT24",
    "ID_STATICTEXT25",   "ID_STATICTEXT26",   "ID_STATICTEXT3",    "ID_STATICTEXT4",    "ID_STATICTEXT5",
    "ID_STATICTEXT6",    "ID_STATICTEXT7",    "ID_STATICTEXT8",    "ID_STATICTEXT9",    "ID_STATUSBAR1",
    "ID_TEXTCTRL1",      "ID_TEXTCTRL2",      "ID_TEXTCTRL3",      "ID_TEXTCTRL4",      "ID_TEXTCTRL5",
    "ID_TEXTCTRL6",      "ID_TEXTCTRL7",      "ID_TEXTCTRL8",      "ID_TOGGLEBUTTON1",  "ID_TOGGLEBUTTON10",
    "ID_TOGGLEBUTTON11", "ID_TOGGLEBUTTON12", "ID_TOGGLEBUTTON13", "ID_TOGGLEBUTTON14", "ID_TOGGLEBUTTON15",
    "ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON17", "ID_TOGGLEBUTTON18", "ID_TOGGLEBUTTON19", "ID_TOGGLEBUTTON2",
    "ID_TOGGLEBUTTON20", "ID_TOGGLEBUTTON21", "ID_TOGGLEBUTTON22", "ID_TOGGLEBUTTON23", "ID_TOGGLEBUTTON24",
    "ID_TOGGLEBUTTON3",  "ID_TOGGLEBUTTON4",  "ID_TOGGLEBUTTON5",  "ID_TOGGLEBUTTON6",  "ID_TOGGLEBUTTON7",
    "ID_TOGGLEBUTTON8",  "ID_TOGGLEBUTTON9",  "ID_XDOWNYDOWN",     "ID_XDOWNYUP",       "ID_XUPYDOWN",
    "ID_XUPYUP",
};

// Visits w itself first, then its children depth first. GetChildren also returns hidden windows,
// so notebook pages that are not selected are reached too. The visitor must not add or destroy
// windows, because the child list is being iterated.
void Walk(wxWindow* w, const std::function<void(wxWindow*)>& visit)
{
    visit(w);
    for (wxWindow* child : w->GetChildren())
        Walk(child, visit);
}

// Fixture that owns one shown main window per test. The frame is released with Destroy, as
// wxWidgets requires for top-level windows, not with delete.
class MainFrameTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip raised in the base class only returns from the base's SetUp, so it has to be
        // asked for here. m_frame then stays null.
        if (IsSkipped())
            return;
        // The callback answers true to whatever number it is given, so no test here sees a
        // refusal.
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        // Lets the pending show and layout events run before the test body reads sizes or states.
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        // Null after a skipped SetUp, or when a test has already destroyed the window itself and
        // cleared the pointer.
        if (m_frame)
            m_frame->Destroy();
        // Destroy only schedules a top-level window for deletion. The flush gives that a chance to
        // happen before the base class tears down.
        FlushGui();
        GuiTest::TearDown();
    }
    // Searches below the frame only. The result is null both when the name is missing and when the
    // control is not a W, so one check covers name and type. ASSERT cannot be used in a function
    // that returns a value, hence EXPECT, with the name in the message.
    template <class W = wxWindow> W* Get(const char* name)
    {
        auto* w = dynamic_cast<W*>(wxWindow::FindWindowByName(name, m_frame));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A test may replace the window, but must leave here either a live frame or null, since
    // TearDown destroys whatever it finds.
    Dodizor2Frame* m_frame = nullptr;
};

// Get returns a single match, so a name used twice would leave the other control unnoticed by the
// remaining tests.
TEST_F(MainFrameTest, EveryControlNameExistsExactlyOnce)
{
    // Looking up an absent name with operator[] yields 0, so a missing control fails the
    // comparison with 1 just as a duplicate with 2 does.
    std::map<std::string, int> counts;
    Walk(m_frame, [&](wxWindow* w) { ++counts[w->GetName().ToStdString()]; });
    for (const char* id : AllIds)
        EXPECT_EQ(counts[id], 1) << id;
    EXPECT_EQ(m_frame->GetName(), "wxID_ANY");
    EXPECT_EQ(m_frame->GetTitle(), "Dodizor2 Main Screen");
}

TEST_F(MainFrameTest, CannotShrinkBelowTheMinimumSize)
{
    // Asks for less than the minimum in both directions. The size that results must still be at
    // least 1024 by 600.
    m_frame->SetSize(wxSize(640, 400));
    FlushGui(m_frame);
    EXPECT_GE(m_frame->GetSize().x, 1024);
    EXPECT_GE(m_frame->GetSize().y, 600);
    wxNotebook* book = m_frame->Notebook();
    // ASSERT, because the loop below asks for pages 0 to 3 by index.
    ASSERT_EQ(book->GetPageCount(), 4u);
    const char* titles[] = {"Program", "Jog/Setup", "Diagnostics", "Custom"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(book->GetPageText(i), titles[i]);
    EXPECT_EQ(book->GetSelection(), 0);
    wxStatusBar* bar = Get<wxStatusBar>("ID_STATUSBAR1");
    EXPECT_EQ(bar->GetFieldsCount(), 6); // the last one for the latest error
}

// State of a window with no machine attached. IsShown reports a control's own flag, so a control
// on an unselected page does not count as hidden for that reason. IsEnabled also takes the parents
// into account, so a disabled panel is enough to satisfy those checks.
TEST_F(MainFrameTest, InitialStates)
{
    for (const char* id : {"ID_BUTTON16", "ID_BUTTON17", "ID_BUTTON18", "ID_BUTTON19", "ID_BUTTON20", "ID_BUTTON21",
                           "ID_STATICBITMAP7", "ID_BITMAPBUTTON2"})
        EXPECT_FALSE(Get(id)->IsShown()) << id;
    struct Check {
        const char* id;
        bool value;
    } checks[] = {{"ID_CHECKBOX1", false},
                  {"ID_CHECKBOX2", false},
                  {"ID_CHECKBOX3", true},
                  {"ID_CHECKBOX4", false},
                  {"ID_CHECKBOX5", false}};
    for (const Check& c : checks)
        EXPECT_EQ(Get<wxCheckBox>(c.id)->GetValue(), c.value) << c.id;
    for (const char* id : {"ID_SLIDER1", "ID_SLIDER2", "ID_SLIDER3"})
        EXPECT_EQ(Get<wxSlider>(id)->GetValue(), 100) << id;
    // The four work offset choices are copies of one another: same seven entries, same selection.
    for (const char* id : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"}) {
        EXPECT_EQ(Get<wxChoice>(id)->GetStringSelection(), "G53 (machine coordinates)") << id;
        EXPECT_EQ(Get<wxChoice>(id)->GetCount(), 7u) << id;
    }
    EXPECT_EQ(Get<wxChoice>("ID_CHOICE5")->GetStringSelection(), "all Axes");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL1")->GetValue(), "-");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL8")->GetValue(), "-");
    // Lamps are counted by type over the whole tree, whichever page is showing. The expected sum
    // is 8 + 10 + 36 = 54.
    int lamps = 0;
    Walk(m_frame, [&](wxWindow* w) {
        if (auto* led = dynamic_cast<wxLed*>(w)) {
            ++lamps;
            EXPECT_FALSE(led->IsOn()) << w->GetName();
        }
    });
    // Function lamps, alarm lamps and the Diagnostics read-out's four per channel.
    EXPECT_EQ(lamps, 8 + 10 + 4 * 9);
    // Nothing is connected to a machine yet: no control takes input that would do nothing.
    for (const char* id : {"ID_TOGGLEBUTTON1", "ID_BUTTON7", "ID_BUTTON12", "ID_JOGXUP", "ID_TOGGLEBUTTON2",
                           "ID_SLIDER2", "ID_CHOICE1", "ID_BUTTON4", "ID_TEXTCTRL5"})
        EXPECT_FALSE(Get(id)->IsEnabled()) << id;
    EXPECT_FALSE(m_frame->Handler().IsControlEnabled(GUI_Handler::KeyStart));
    // A std::string, so that the chain of + below joins strings instead of adding pointers. The
    // bullet is not ASCII, which is why the status text is fetched as UTF-8 and not in the
    // locale's encoding.
    const std::string dot = " \u2022 ";
    EXPECT_EQ(Get<wxStatusBar>("ID_STATUSBAR1")->GetStatusText(4).utf8_string(),
              "Not homed" + dot + "G21" + dot + "G90" + dot + "G61" + dot + "G50" + dot + "G69");
}

// One handler key can stand for several controls on different pages. Each step sets a key once and
// expects all its copies to follow.
TEST_F(MainFrameTest, TheHandlerReachesEveryCopyOfAControl)
{
    GUI_Handler& handler = m_frame->Handler();
    handler.SetControlState(GUI_Handler::KeyToolLength, true);
    for (const char* id : {"ID_TOGGLEBUTTON8", "ID_TOGGLEBUTTON9", "ID_TOGGLEBUTTON10", "ID_TOGGLEBUTTON11"}) {
        EXPECT_EQ(Get(id)->GetLabel(), "G43") << id;
        EXPECT_TRUE(Get<wxToggleButton>(id)->GetValue()) << id;
    }
    handler.SetControlState(GUI_Handler::KeyFlood, true);
    // Counts over the whole frame, so this has to come before the alarm is set below, which lights
    // four more lamps. The result also shows that the tool length key lit none.
    int lit = 0;
    Walk(m_frame, [&](wxWindow* w) {
        if (auto* led = dynamic_cast<wxLed*>(w))
            lit += led->IsOn();
    });
    EXPECT_EQ(lit, 2) << "both flood lamps";
    handler.SetDisplayValue(GUI_Handler::KeyAlarm2, 1);
    for (const char* id :
         {"ID_STATICTEXT20_LAMP", "ID_STATICTEXT22_LAMP", "ID_STATICTEXT8_LAMP", "ID_STATICTEXT24_LAMP"})
        EXPECT_TRUE(Get<wxLed>(id)->IsOn()) << id;
    handler.SetDisplayText(GUI_Handler::KeyTool, "T5");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL8")->GetValue(), "T5");
    // The run state reaches the button without going through the handler calls above: its label
    // changes to Stop.
    m_frame->ExecState().SetRunning();
    EXPECT_EQ(Get("ID_TOGGLEBUTTON1")->GetLabel(), "Stop");
}

// A wheel turn over a choice would normally step its selection, which here would change the work
// offset unintentionally.
TEST_F(MainFrameTest, TheMouseWheelOverAWorkOffsetChoiceChangesNothing)
{
    for (const char* id : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"}) {
        wxChoice* choice = Get<wxChoice>(id);
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(choice);
        // Rotation divided by delta is -1, one notch towards the user, which on a choice normally
        // means the next entry.
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        // ProcessEvent returns true only if a handler took the event and did not skip it. That
        // matters more than the selection check, because a skipped event is what would go on to
        // the native control.
        EXPECT_TRUE(choice->GetEventHandler()->ProcessEvent(wheel)) << id << ": the event is consumed";
        EXPECT_EQ(choice->GetSelection(), 0) << id;
    }
}

TEST_F(MainFrameTest, ScreenshotsOfAllPages)
{
    wxNotebook* book = m_frame->Notebook();
    const char* names[] = {"mainwindow_program", "mainwindow_jog", "mainwindow_diagnostics", "mainwindow_custom"};
    for (size_t i = 0; i < 4; ++i) {
        book->SetSelection(i);
        // The newly selected page has to be laid out and painted before the picture is taken.
        FlushGui(m_frame);
        wxImage shot = SaveScreenshot(m_frame, names[i]);
        ASSERT_TRUE(shot.IsOk());
        wxWindow* page = book->GetPage(i);
        // Converts the page's screen position to one relative to the frame, to match the
        // screenshot. A page at (110, 160) in a frame at (100, 100) gives an area starting at (10,
        // 60).
        wxRect area(page->GetScreenPosition() - m_frame->GetScreenPosition(), page->GetSize());
        EXPECT_TRUE(IsPainted(shot, area)) << names[i];
    }
}

} // namespace

TEST_F(MainFrameTest, MenuBarOffersOnlyWhatIsConnected)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // GetMenuLabel keeps the mnemonic mark, so the first title is compared with its ampersand.
    const char* menus[] = {"&File", "Configuration", "User", "Support", "Help"};
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);

    using I = MainMenuBar::Item;
    MainMenuBar& menu = m_frame->Menus();
    // GetItemLabel returns the raw label, so the accelerator after the tab is compared as well.
    struct Row {
        I item;
        const char* label;
        const char* help;
    } rows[] = {{I::Quit, "Quit\tAlt-F4", "Quit the application"},
                {I::About, "About\tF1", "Show info about this application"},
                {I::Tools, "Tools...", ""},
                {I::SpindleMapping, "Spindle mapping", ""},
                {I::ReferenceManual, "Reference manual", ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(menu.ItemOf(r.item)->GetItemLabel(), r.label);
        EXPECT_EQ(menu.ItemOf(r.item)->GetHelp(), r.help);
    }
    // Quit closes the window from the start; nothing unbound may be chosen.
    EXPECT_TRUE(menu.ItemOf(I::Quit)->IsEnabled());
    // The casts rely on the items being numbered from 0 to ItemCount - 1 without gaps.
    for (int i = 0; i < MainMenuBar::ItemCount; ++i) {
        auto item = static_cast<I>(i);
        EXPECT_EQ(menu.ItemOf(item)->IsEnabled(), menu.IsBound(item)) << i;
    }
    EXPECT_TRUE(menu.ItemOf(I::Camera)->IsEnabled()) << "needs no right";
    // Every item has an id of its own.
    std::map<int, int> ids;
    // Two items sharing an id would fall on the same map key, leaving fewer entries than items.
    for (int i = 0; i < MainMenuBar::ItemCount; ++i)
        ++ids[menu.IdOf(static_cast<I>(i))];
    EXPECT_EQ(ids.size(), size_t(MainMenuBar::ItemCount));

    int chosen = 0;
    // Binding a handler is enough to enable the item. Enable can then grey it again without
    // unbinding it.
    menu.Bind(I::Language, [&] { ++chosen; });
    EXPECT_TRUE(menu.ItemOf(I::Language)->IsEnabled());
    wxCommandEvent pick(wxEVT_MENU, menu.IdOf(I::Language));
    m_frame->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(chosen, 1);
    menu.Enable(I::Language, false);
    EXPECT_FALSE(menu.ItemOf(I::Language)->IsEnabled());
    // An item nothing handles stays greyed whatever enables it.
    MainMenuBar bare(*Frame());
    // Camera is enabled in the frame's own menu, as checked above, but this second menu bar has
    // had nothing bound to it.
    bare.Enable(I::Camera, true);
    EXPECT_FALSE(bare.ItemOf(I::Camera)->IsEnabled());
}

TEST_F(MainFrameTest, ModbusMenuCancelReloadsTheTableOkWritesItAndThePlaceIsKept)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_framemodbus_"));
    const std::string path = folder.Path() + "/ModbusTable.txt";
    ParaFile table;
    ASSERT_TRUE(table.Create(path));
    FakeClock clock;
    Modbus modbus(clock);
    ASSERT_TRUE(modbus.AddRegister(1, "Drive", 16, "status", 200, false, false));
    ASSERT_TRUE(modbus.AddRegister(10, "Pump", 32, "speed", 500, true, true));
    // The table must be on disk before the dialog opens, since Cancel restores the model from it.
    ASSERT_TRUE(modbus.SaveTable(table));

    MainMenuBar& menu = m_frame->Menus();
    EXPECT_FALSE(menu.ItemOf(MainMenuBar::Item::Modbus)->IsEnabled()) << "nothing to configure yet";
    m_frame->BindModbus(modbus, table);
    ASSERT_TRUE(menu.ItemOf(MainMenuBar::Item::Modbus)->IsEnabled());
    // The dialog opens and closes inside ProcessEvent, so its script must be registered before
    // each call, and the results can be checked straight after.
    auto choose = [&] {
        wxCommandEvent pick(wxEVT_MENU, menu.IdOf(MainMenuBar::Item::Modbus));
        m_frame->GetEventHandler()->ProcessEvent(pick);
    };

    // Cancel: the device removed in the dialog comes back from the table.
    Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) {
        auto& dialog = dynamic_cast<ModbusDialog&>(d);
        dialog.SelectDevice(10);
        dialog.RemoveDevice();
        GuiAct::Press(d, wxID_CANCEL);
    });
    choose();
    // Two devices again, and the register of device 10 is back with its device, not just the
    // count.
    EXPECT_EQ(modbus.GetNumDevices(), 2);
    EXPECT_TRUE(modbus.HasRegister(10, 32, 1));

    // OK: the removal and the new data rate are in the model and the file;
    // the dialog is moved before it closes.
    Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) {
        auto& dialog = dynamic_cast<ModbusDialog&>(d);
        dialog.SelectDevice(10);
        // Works a second time only because the cancelled round brought device 10 back.
        dialog.RemoveDevice();
        dialog.BaudChoice()->SetStringSelection("115200");
        d.Move(131, 77);
        FlushGui(&d);
        GuiAct::Press(d, wxID_OK);
    });
    choose();
    EXPECT_EQ(modbus.GetNumDevices(), 1);
    EXPECT_EQ(modbus.GetBaudrate(), 115200);
    // Reads the file itself, not the ParaFile object, so the check shows what was really written.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Baudrate=115200"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("NumDevices=1"), std::string::npos) << text.str();

    // The next opening comes up where the last one was closed.
    wxPoint reopened;
    Dialogs().Expect("MODBUS Configuration", [&reopened](wxDialog& d) {
        reopened = d.GetPosition();
        SaveScreenshot(&d, "mainwindow_modbus_dialog");
        GuiAct::Press(d, wxID_CANCEL);
    });
    choose();
    EXPECT_EQ(reopened, wxPoint(131, 77));
    // The reload takes the count from the file, where the OK round stored one device, not the two
    // the test began with.
    EXPECT_EQ(modbus.GetNumDevices(), 1) << "Cancel reloads what OK wrote";
}

namespace {

// A failed save must tell the user which file is concerned, but must not undo the settings already
// accepted.
TEST_F(MainFrameTest, ModbusOkIntoAnUnwritableTableIsReportedAndKeptInUse)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dz_framemodbus_"));
    const std::string path = folder.Path() + "/ModbusTable.txt";
    ParaFile table;
    ASSERT_TRUE(table.Create(path));
    FakeClock clock;
    Modbus modbus(clock);
    ASSERT_TRUE(modbus.AddRegister(1, "Drive", 16, "status", 200, false, false));
    ASSERT_TRUE(modbus.SaveTable(table));
    // The first save has to succeed on a normal file. The file is then removed, because a
    // directory cannot be created under a name already in use.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // no file can replace it
    m_frame->BindModbus(modbus, table);

    Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) {
        dynamic_cast<ModbusDialog&>(d).BaudChoice()->SetStringSelection("115200");
        GuiAct::Press(d, wxID_OK);
    });
    std::string shown;
    // Registered together with the dialog's script, because the box appears while the same menu
    // event is still being processed.
    Dialogs().Answer("Save Failed", wxID_OK, [&shown](wxDialog& box) {
        shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Modbus));
    m_frame->GetEventHandler()->ProcessEvent(pick);
    EXPECT_NE(shown.find(path), std::string::npos) << shown;
    // The new rate stays in the model although it never reached the table.
    EXPECT_EQ(modbus.GetBaudrate(), 115200) << "in use";
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Builds the window twice from the same stored jog values, first with keeping switched off, then
// on. The stored values differ from the starting state, so each round gives a different result.
TEST_F(MainFrameTest, KeptJogSettingsComeBackWithTheNextWindow)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        // Speeds are per minute: entry 1 is 1200, or 20 per second. Both arrays hold five values
        // and the loop indexes them up to NumJogEntries, so they must grow with it.
        const double speeds[] = {600, 1200, 3000, 6000, 0};
        const double steps[] = {0.01, 0.1, 1, 0, 0};
        for (int i = 0; i < AxisParameters::NumJogEntries; ++i) {
            p.JogSpeed[i] = speeds[i];
            p.JogStep[i] = steps[i];
        }
        p.JogRapid = false;
        p.MaxFeed = 150;
    });
    // Filled once, before both rounds. The second round therefore also shows that the window of
    // the first did not overwrite these values with its own.
    GuiParameters& gui = TheGuiParameters();
    gui.jogSpeedIndex = 1;
    gui.jogSpeedValue = 27.5; // raised by hand past the list's 20 per second
    gui.jogStepIndex = 2;
    gui.jogRound = false; // the window starts with rounding on
    gui.jogOnlyXY = 1;
    // Declared outside the loop, because the window built in the first round is destroyed only in
    // the second and must not outlive its clock.
    FakeClock clock;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        // Set before the new window is built, which is when the kept values are taken up or
        // ignored.
        Context().Settings().EditGeneralSettings([kept](GeneralSettings& g) { g.SaveJogSettings = kept; });
        m_frame->Destroy();
        // Lets the old window go before its successor is created.
        FlushGui();
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(clock); // the jog controls come with a machine
        FlushGui(m_frame);
        EXPECT_EQ(Get<wxCheckBox>("ID_CHECKBOX3")->GetValue(), !kept);
        // Entry 0 is "all Axes", the starting choice; the stored jogOnlyXY of 1 selects entry 1.
        EXPECT_EQ(Get<wxChoice>("ID_CHOICE5")->GetSelection(), kept ? 1 : 0);
        EXPECT_EQ(Get<wxListBox>("ID_LISTBOX2")->GetSelection(), kept ? 2 : 0);
        if (kept) {
            // The raised value itself must return, not the 20 that the list holds at the stored
            // index.
            EXPECT_DOUBLE_EQ(m_frame->Jog().JogSpeed(), 27.5);
        }
    }
    m_frame->Destroy(); // before the clock goes
    FlushGui();
    // Keeps TearDown from destroying the same window again.
    m_frame = nullptr;
}

} // namespace
