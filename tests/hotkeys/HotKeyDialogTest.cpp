/*
 * Drives the hotkey dialog as a user would and checks both what it shows and what ends up in the
 * Hotkeys table. The fixture builds a fresh table and dialog for each test; keys are sent as
 * char-hook events, hand-set keys as remote events, and hardware inputs through a chooser callback
 * that the test supplies. Teaching follows one path: select an action, put a Teach button down,
 * send a key, then look at the table and the row texts. Questions and notices go to a scripted
 * prompt, whose answers must be set before the step that asks. Tests with a modal dialog register
 * their handler before ShowModal, which blocks until the handler closes it.
 */
#include "hotkeys/gui/HotKeyDialog.h"
#include "HotkeyTestDoubles.h"
#include "driver/CorvaneModule.h"
#include "handwheel/RCEvent.h"
#include "handwheel/USB_HandWheel.h"
#include "hotkeys/HardwareSignals.h"
#include "hotkeys/Hotkeys.h"
#include "io/IoMapping.h"
#include "parameters/AxisMapping.h"
#include "parameters/ParaFile.h"
#include "widgets/gui/myTextCtrl.h"

#include "support/ControllerMapping.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <fstream>
#include <sstream>

// Last: GTK after the names above.
#include <gtk/gtk.h>

using namespace hktest;

namespace {

// Member order matters: the table is built from the prompt and the settings, and the dialog refers
// to the table, so each must be declared after what it uses.
class HotKeyDialogTest : public GuiTest {
protected:
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    Hotkeys m_table{m_prompt, m_settings};
    std::unique_ptr<HotKeyDialog> m_dialog;

    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so it has to be checked here
        // before a dialog is built on the frame.
        if (IsSkipped())
            return;
        m_table.SetFrame(&m_host);
        m_dialog = std::make_unique<HotKeyDialog>(Frame(), m_table, m_prompt);
    }

    // The dialog is destroyed while the frame it was created on is still in place; the base class
    // cleans up after that. The reset does nothing when SetUp was skipped.
    void TearDown() override
    {
        m_dialog.reset();
        GuiTest::TearDown();
    }

    int Action(const std::string& name) const { return ActionNamed(m_table, name); }

    // Sends a key-down through the dialog's own hook; true when the dialog kept it.
    bool Press(int code, int mod = 0, int unicode = 0)
    {
        // The char hook reaches the dialog before its controls and default buttons handle a key,
        // which is what lets Escape and Return be taught.
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.m_uniChar = static_cast<wxChar>(unicode);
        event.SetShiftDown((mod & kModShift) != 0);
        event.SetControlDown((mod & kModCtrl) != 0);
        event.SetAltDown((mod & kModAlt) != 0);
        event.SetMetaDown((mod & kModMeta) != 0);
        event.SetEventObject(m_dialog.get());
        m_dialog->ProcessWindowEvent(event);
        // A handler passes a key on by calling Skip, so an event that was not skipped has been
        // used up.
        return !event.GetSkipped();
    }

    // SetValue sends no toggle event, so the teach works only because the dialog looks at the
    // button's state when the key arrives.
    void Teach(const std::string& action)
    {
        m_dialog->SelectAction(Action(action));
        m_dialog->KeyboardTeach()->SetValue(true);
    }

    // The assignment list as the user reads it, in binding order.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (unsigned i = 0; i < m_dialog->AssignmentList()->GetCount(); ++i)
            rows.push_back(m_dialog->AssignmentList()->GetString(i).utf8_string());
        return rows;
    }

    // Takes the action number as the row number, so the list must hold the actions in table order.
    bool Checked(const std::string& action) const
    {
        return m_dialog->ActionList()->IsChecked(static_cast<unsigned>(Action(action)));
    }
};

} // namespace

TEST_F(HotKeyDialogTest, ListsEveryActionAndTeachesShiftF5)
{
    // Equal counts are what the use of an action number as a row relies on.
    ASSERT_EQ(static_cast<int>(m_dialog->ActionList()->GetCount()), m_table.GetActionCount());
    EXPECT_EQ(m_dialog->GetTitle(), "Hotkey Configuration");
    Teach("Jog X+");

    EXPECT_FALSE(Press(WXK_SHIFT, kModShift)) << "a lone modifier is passed on";
    EXPECT_TRUE(m_dialog->ModifierBox(kModShift)->GetValue());
    EXPECT_TRUE(m_dialog->KeyboardTeach()->GetValue()) << "Teach stays down for a lone modifier";
    // Shift alone ticks its box but binds nothing, so the user can press Shift first and the real
    // key afterwards.
    EXPECT_FALSE(m_table.HasBinding(Action("Jog X+")));

    EXPECT_TRUE(Press(WXK_F5, kModShift));
    EXPECT_EQ(m_dialog->KeyCodeField()->GetValue(), "344");
    // Shown, not typed: a number typed there would be taken by nothing.
    EXPECT_FALSE(m_dialog->KeyCodeField()->IsEditable());
    EXPECT_FALSE(m_dialog->SignalNumberField()->IsEditable());
    EXPECT_EQ(m_dialog->CharacterField()->GetValue(), "F5");
    EXPECT_TRUE(m_dialog->ModifierBox(kModShift)->GetValue());
    EXPECT_FALSE(m_dialog->ModifierBox(kModCtrl)->GetValue());
    EXPECT_FALSE(m_dialog->KeyboardTeach()->GetValue());
    // The numbers in brackets are the key code and the modifier mask; Shift counts 4 and Ctrl 2.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Keyboard: F5 (344, 4)"}));
    EXPECT_TRUE(Checked("Jog X+"));
    int action = -1;
    int index = -1;
    // A binding is found by code and modifiers together, so Shift+F5 and F5 are two different
    // keys.
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Keyboard(WXK_F5, kModShift), action, index));
    EXPECT_EQ(action, Action("Jog X+"));
    EXPECT_FALSE(m_table.FindBinding(HotkeyBinding::Keyboard(WXK_F5, 0), action, index)) << "plain F5 stays free";

    {
        const wxImage shot = SaveScreenshot(m_dialog.get(), "HotKeyDialog_Keyboard");
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
    }
    // The F5 press has lifted Teach, so F6 is neither kept nor added to the rows.
    EXPECT_FALSE(Press(WXK_F6)) << "with Teach up keys go on to the dialog";
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(HotKeyDialogTest, EscapeAndReturnAreTaughtWhileTeachIsDown)
{
    // With a character the text is that character in quotes, even a control character; with 0 it
    // is the name of the key.
    struct Case {
        int code;
        int unicode;
        std::string text;
    } const cases[] = {{WXK_ESCAPE, 27, "\"\x1b\""}, {WXK_RETURN, 13, "\"\r\""}, {WXK_RETURN, 0, "Return"}};
    for (const Case& c : cases) {
        // Emptied on each pass so that binding 0 is the key just taught.
        m_table.ClearAll();
        Teach("Feed hold");
        EXPECT_TRUE(Press(c.code, 0, c.unicode)) << c.code << " must not reach the dialog's buttons";
        HotkeyBinding b;
        ASSERT_TRUE(m_table.GetBinding(Action("Feed hold"), 0, b)) << c.code;
        EXPECT_EQ(b.m_code, c.code);
        EXPECT_EQ(b.m_char, c.text);
    }

    // Shown, a taught Escape keeps the dialog open; with Teach up it cancels it.
    m_table.ClearAll();
    bool taught = false;
    // The handler runs inside the modal loop, so it must be registered before ShowModal blocks.
    Dialogs().Expect("Hotkey Configuration", [&](wxDialog&) {
        Teach("Feed hold");
        Press(WXK_ESCAPE, 0, 27);
        taught = m_table.HasBinding(Action("Feed hold"));
        // Teach is up again once the first Escape is bound, so the second one closes the dialog
        // with wxID_CANCEL.
        if (taught)
            Press(WXK_ESCAPE, 0, 27);
    });
    EXPECT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(taught);
}

TEST_F(HotKeyDialogTest, KeyOfAnotherActionMovesOnlyOnYes)
{
    m_table.AssignKey(Action("Feed hold"), HotkeyBinding::Keyboard('K', kModCtrl, "\"K\""));
    // No comes first because it leaves the table as it was, so the Yes pass starts from the same
    // state.
    for (bool yes : {false, true}) {
        m_prompt.answers = {yes};
        m_prompt.questions.clear();
        Teach("Jog X+");
        // A key refused at the question is passed on like a key that was not taught.
        EXPECT_EQ(Press('K', kModCtrl, 'K'), yes);
        ASSERT_EQ(m_prompt.questions.size(), 1u);
        EXPECT_EQ(m_prompt.questions[0], "|This key is already assigned to: Feed hold.\nDo you want to assign anyway?");
        // The check mark follows the binding: the old holder loses it only on Yes.
        EXPECT_EQ(Checked("Feed hold"), !yes);
        EXPECT_EQ(m_table.HasBinding(Action("Jog X+")), yes);
    }
    // Teaching the holder's own key again asks as well and leaves one binding at the end.
    m_table.AssignKey(Action("Jog X+"), HotkeyBinding::Keyboard('L', 0, "\"L\""));
    m_prompt.answers = {true};
    Teach("Jog X+");
    EXPECT_TRUE(Press('K', kModCtrl, 'K'));
    // K was bound before L. Teaching it again removes it and appends it, so it now stands last.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Keyboard: \"L\" (76, 0)", "Keyboard: \"K\" (75, 2)"}));
}

TEST_F(HotKeyDialogTest, FunctionButtons)
{
    // No action is selected yet, so the dialog gives a notice and assigns nothing.
    m_dialog->AssignFunctionButton(1);
    EXPECT_EQ(m_prompt.notices, (std::vector<std::string>{"Please select an action, first."}));

    m_dialog->SelectAction(Action("Jog X+"));
    m_dialog->AssignFunctionButton(1);
    EXPECT_EQ(m_prompt.notices.back(), "The selected action is a moving command.\nThis type of actions can not be "
                                       "assigned to a function button.");
    // The refusal must leave the table untouched, not only show the notice.
    EXPECT_FALSE(m_table.HasBinding(Action("Jog X+")));

    m_dialog->SelectAction(Action("Feed hold"));
    m_dialog->AssignFunctionButton(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Function Button: 2"}));
    EXPECT_EQ(m_table.FindFunctionButtonAction(2), Action("Feed hold"));

    m_dialog->ClearFunctionButton(3);
    EXPECT_EQ(m_table.FindFunctionButtonAction(2), Action("Feed hold")) << "clearing a free button changes nothing";
    m_dialog->ClearFunctionButton(2);
    EXPECT_EQ(m_table.FindFunctionButtonAction(2), -1);
    EXPECT_TRUE(Rows().empty());
    // Neither assigning a free button nor clearing one asks for confirmation.
    EXPECT_TRUE(m_prompt.questions.empty());
}

TEST_F(HotKeyDialogTest, ClearingRemovesWhatWasAskedFor)
{
    const int feed = Action("Feed hold");
    // The types are mixed on purpose: the keyboard keys stand first and last, so clearing by type
    // has to pick them out from around the others.
    m_table.AssignKey(feed, HotkeyBinding::Keyboard(WXK_F7, 0, "F7"));
    m_table.AssignKey(feed, HotkeyBinding::Hardware(12));
    m_table.AssignKey(feed, HotkeyBinding::Remote(9));
    m_table.AssignKey(feed, HotkeyBinding::Keyboard(WXK_F8, 0, "F8"));

    // With neither an action nor a row selected there is only the notice.
    m_dialog->ClearSignal();
    EXPECT_EQ(m_prompt.notices, (std::vector<std::string>{"Please select an action and a signal, first."}));

    m_dialog->SelectAction(feed);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Keyboard: F7 (346, 0)", "Hardware Signal: 12", "USB-Remote: 9",
                                                "Keyboard: F8 (347, 0)"}));
    // The row is the index of the binding, so row 1 is the hardware signal and its neighbours must
    // stay.
    m_dialog->AssignmentList()->SetSelection(1);
    m_dialog->ClearSignal();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Keyboard: F7 (346, 0)", "USB-Remote: 9", "Keyboard: F8 (347, 0)"}));

    // The answers are used in order: the first ClearAllOfType gets No, the second gets Yes.
    m_prompt.answers = {false, true};
    m_dialog->ClearAllOfType(HotkeyType::Keyboard);
    EXPECT_EQ(m_table.GetBindingCount(feed), 3) << "No keeps the keys";
    m_dialog->ClearAllOfType(HotkeyType::Keyboard);
    // Both F7 and F8 are gone, while the binding of another type on the same action stays.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"USB-Remote: 9"}));
    EXPECT_EQ(m_prompt.questions[0], "|You will clear all assignments for the whole keyboard.\nProceed anyway?");

    m_dialog->ClearActionSignals();
    EXPECT_FALSE(m_table.HasBinding(feed));
    // The check mark goes with the action's last binding.
    EXPECT_FALSE(Checked("Feed hold"));
}

TEST_F(HotKeyDialogTest, SelectionShowsTheFirstBindingsPage)
{
    const int feed = Action("Feed hold");
    const int start = Action("Jog X+");
    // The two actions have bindings of different types, so each selection has to switch the page.
    m_table.AssignKey(feed, HotkeyBinding::Hardware(12));
    m_table.AssignKey(start, HotkeyBinding::Keyboard('J', kModCtrl | kModAlt, "\"J\""));

    m_dialog->SelectAction(feed);
    EXPECT_EQ(m_dialog->Notebook()->GetSelection(), HotKeyDialog::HardwarePage);
    m_dialog->SelectAction(start);
    EXPECT_EQ(m_dialog->Notebook()->GetSelection(), HotKeyDialog::KeyboardPage);
    // 74 is the code of J; the fields are filled from the stored binding without a key press.
    EXPECT_EQ(m_dialog->KeyCodeField()->GetValue(), "74");
    EXPECT_TRUE(m_dialog->ModifierBox(kModCtrl)->GetValue());
    EXPECT_TRUE(m_dialog->ModifierBox(kModAlt)->GetValue());
    EXPECT_FALSE(m_dialog->ModifierBox(kModShift)->GetValue());

    // This action has only a hardware signal, so nothing would overwrite the J left in the
    // keyboard fields unless they were emptied.
    m_dialog->SelectAction(feed);
    EXPECT_EQ(m_dialog->KeyCodeField()->GetValue(), "") << "a new selection empties the fields";
    EXPECT_FALSE(m_dialog->ModifierBox(kModCtrl)->GetValue());
}

TEST_F(HotKeyDialogTest, CheckMarksAreDisplayOnlyAndRemoteNeedsADevice)
{
    m_table.AssignKey(Action("Feed hold"), HotkeyBinding::Keyboard(WXK_F7, 0, "F7"));
    m_dialog->SelectAction(0);
    // One action with a binding and one without, so that a click is undone in both directions.
    for (const char* name : {"Feed hold", "Jog X+"}) {
        const bool before = Checked(name);
        const auto row = static_cast<unsigned>(Action(name));
        // Check changes the box without sending an event, so the click that a user would cause is
        // sent by hand below.
        m_dialog->ActionList()->Check(row, !before);
        wxCommandEvent click(wxEVT_CHECKLISTBOX, m_dialog->ActionList()->GetId());
        click.SetInt(static_cast<int>(row));
        click.SetEventObject(m_dialog->ActionList());
        m_dialog->ActionList()->ProcessWindowEvent(click);
        // The mark is back where it was, because it shows whether the action has a binding and
        // cannot be set by the user.
        EXPECT_EQ(Checked(name), before) << name;
    }
    // The fixture creates the dialog without a hand-set, so there is nothing to teach from.
    EXPECT_FALSE(m_dialog->RemoteTeach()->IsEnabled());
    EXPECT_EQ(m_dialog->RemoteStatus()->GetLabel(), "disconnected");
}

TEST(HotKeyDialogKeyText, NamesKeys)
{
    // A character wins over the key name: Backspace with character 8 is shown as that character,
    // and with 0 as "Backspace". Keys without a name, such as F13, give a question mark.
    struct Case {
        int code;
        int unicode;
        std::string text;
    } const cases[] = {
        {'A', 'A', "\"A\""},
        {'=', '=', "\"=\""},
        {WXK_BACK, 8, "\"\b\""},
        {WXK_BACK, 0, "Backspace"},
        {WXK_DELETE, 0, "Delete"},
        {WXK_LEFT, 0, "Left"},
        {WXK_PAGEDOWN, 0, "Page Down"},
        {WXK_NUMPAD7, 0, "Numpad 7"},
        {WXK_NUMPAD0, 0, "Numpad 0"},
        {WXK_F1, 0, "F1"},
        {WXK_F12, 0, "F12"},
        {WXK_F13, 0, "?"},
        {WXK_NUMPAD_ENTER, 0, "?"},
        {WXK_DIVIDE, 0, "Numpad /"},
        {WXK_CAPITAL, 0, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotKeyDialog::KeyText(c.code, c.unicode), c.text) << c.code;
}

TEST(HotKeyDialogFinish, SaveWritesTheFileAndCancelReloadsIt)
{
    TempFolder dir;
    ASSERT_TRUE(dir.Create("hotkeydialog"));
    ScriptedPrompt prompt;
    FixedJogSettings settings;
    Hotkeys table{prompt, settings};
    ParaFile file;
    ParaFile gui;
    ASSERT_TRUE(file.Create(dir.Path() + "/Hotkeys.txt"));
    ASSERT_TRUE(gui.Create(dir.Path() + "/GuiSettings.txt"));
    // Only pointers are kept here, so both files must outlive the calls to Finish.
    const Hotkeys::Files files{&file, &gui};

    table.AssignKey(3, HotkeyBinding::Keyboard(WXK_F9, 0, "F9"));
    HotKeyDialog::Finish(wxID_OK, table, file, files);
    // Read back with a separate stream, which proves that the text reached the disk and not just
    // the ParaFile in memory.
    std::ifstream in(dir.Path() + "/Hotkeys.txt");
    std::stringstream disk;
    disk << in.rdbuf();
    // 348 is the key code of F9.
    EXPECT_NE(disk.str().find("348"), std::string::npos) << disk.str();

    // Two unsaved changes, one added binding and one removed; Cancel has to undo both by loading
    // the file again.
    table.AssignKey(4, HotkeyBinding::Keyboard(WXK_F10, 0, "F10"));
    table.RemoveBinding(3, 0);
    HotKeyDialog::Finish(wxID_CANCEL, table, file, files);
    EXPECT_TRUE(table.HasBinding(3));
    EXPECT_FALSE(table.HasBinding(4));
}

TEST_F(HotKeyDialogTest, PickSignalAssignsAChosenMappedInput)
{
    IoMapping mapping;
    CorvaneModule* controller = AddController(mapping);
    const int pin = controller->NextFreeInputPin(0);
    ASSERT_TRUE(mapping.AssignInputPin(160, pin, false, "start button"));
    AxisMapping axes;
    HardwareSignals signals(mapping, axes);
    m_dialog->SetHardwareSignals(&signals);
    std::vector<std::string> offered;
    int answer = -1;
    // The callback stands in for the selection window: it gets the row texts and returns the index
    // of the chosen row. If the expected row is missing, answer stays at -1 and the assertion
    // after the pick stops the test.
    m_dialog->SetSignalChooser([&](const std::vector<std::string>& rows) {
        offered = rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == "#I160 start button")
                answer = static_cast<int>(i);
        return answer;
    });

    m_dialog->PickSignal();
    EXPECT_EQ(m_prompt.notices, (std::vector<std::string>{"Please select an action, first."}));
    // The missing action is noticed before the chooser is called, so no rows were offered.
    EXPECT_TRUE(offered.empty());

    const int feed = Action("Feed hold");
    m_dialog->SelectAction(feed);
    m_dialog->PickSignal();
    ASSERT_GE(answer, 0);
    int holder = -1;
    int index = -1;
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Hardware(160), holder, index));
    EXPECT_EQ(holder, feed);
    const std::string pinName = controller->PinName(pin - controller->GetBasePin());
    // With a mapping set, the row names the input, its module and its pin instead of the bare
    // signal number.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"start button on #1:" + pinName}));
    EXPECT_EQ(m_dialog->SignalNumberField()->GetValue(), "160");
    EXPECT_EQ(m_dialog->SignalNameField()->GetValue(), "start button");
    EXPECT_EQ(m_dialog->SignalModuleField()->GetValue(), "#1");
    EXPECT_EQ(m_dialog->SignalPinField()->GetValue(), wxString::FromUTF8(pinName));
    {
        // The page is brought to the front first, so that the picture shows the hardware fields.
        m_dialog->Notebook()->SetSelection(HotKeyDialog::HardwarePage);
        const wxImage shot = SaveScreenshot(m_dialog.get(), "HotKeyDialog_Hardware");
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
    }

    // The same input for another action moves only on Yes; Cancel assigns nothing.
    const int jog = Action("Jog X+");
    m_dialog->SelectAction(jog);
    m_prompt.answers = {false};
    m_dialog->PickSignal();
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Hardware(160), holder, index));
    // The chooser returned a row again, but the answer No leaves the input with its holder.
    EXPECT_EQ(holder, feed);
    m_prompt.answers = {true};
    m_dialog->PickSignal();
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Hardware(160), holder, index));
    EXPECT_EQ(holder, jog);
    // -1 means that nothing was chosen. Feed hold lost its input to the jog action just before, so
    // it must still have no binding afterwards.
    m_dialog->SetSignalChooser([](const std::vector<std::string>&) { return -1; });
    m_dialog->SelectAction(feed);
    m_dialog->PickSignal();
    EXPECT_FALSE(m_table.HasBinding(feed));
}

// "Pick signal" with no input to pick says so, and offers no empty choice.
TEST_F(HotKeyDialogTest, PickSignalWithNoInputMappedSaysSo)
{
    IoMapping mapping;
    AxisMapping axes;
    HardwareSignals none(mapping, axes);
    bool offered = false;
    // The flag catches a chooser that is opened with an empty list.
    m_dialog->SetSignalChooser([&](const std::vector<std::string>&) {
        offered = true;
        return -1;
    });
    m_dialog->SelectAction(Action("Feed hold"));
    // No mapping at all and a mapping without inputs must end in the same notice. The cast gives
    // both entries one type, without which the list could not be deduced.
    for (HardwareSignals* signals : {static_cast<HardwareSignals*>(nullptr), &none}) {
        m_prompt.notices.clear();
        m_dialog->SetHardwareSignals(signals);
        m_dialog->PickSignal();
        EXPECT_EQ(m_prompt.notices, (std::vector<std::string>{
                                        "No input is mapped: map the machine's inputs in the configuration first."}))
            << (signals ? "nothing mapped" : "no mapping");
    }
    EXPECT_FALSE(offered);
}

// Opened as the menu opens it, modal at its default size, the dialog shows
// every tab whole: none hides behind the notebook's scroll arrows.
TEST_F(HotKeyDialogTest, EveryTabShowsAtTheDefaultSize)
{
    std::vector<std::string> hidden;
    int width = 0;
    // The tabs can be measured only while the dialog is on the screen, so the whole check runs
    // inside the modal loop and leaves its results in the variables above.
    Dialogs().Expect("Hotkey Configuration", [&](wxDialog& d) {
        wxNotebook* book = m_dialog->Notebook();
        GtkWidget* notebook = book->GetHandle();
        auto tab = [&](size_t i) {
            // The label is taken from GTK itself, because its place within the notebook is needed
            // below.
            return gtk_notebook_get_tab_label(GTK_NOTEBOOK(notebook), book->GetPage(i)->GetHandle());
        };
        // The tabs are placed with the notebook's first allocation; the shown
        // page's tab is among them in any case.
        const size_t shown = static_cast<size_t>(book->GetSelection());
        // GTK reports a width of 1 for a widget that has not been laid out, so a larger value
        // means that the allocation has happened.
        EXPECT_TRUE(FlushGuiUntil(
            [&] { return gtk_widget_get_mapped(tab(shown)) && gtk_widget_get_allocated_width(notebook) > 1; }, &d));
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            GtkWidget* label = tab(i);
            int x = -1;
            int y = -1;
            // The order of the conditions counts: the label is tested for null first, and x is
            // filled only by the last call. Otherwise x stays at -1.
            const bool placed = label != nullptr && gtk_widget_get_child_visible(label) &&
                                gtk_widget_get_mapped(label) &&
                                gtk_widget_translate_coordinates(label, notebook, 0, 0, &x, &y);
            // The whole label must lie inside the notebook. One that starts at 380 and is 50 wide
            // ends at 430, so a notebook 400 wide would cut it and it is listed.
            if (!placed || x < 0 ||
                x + gtk_widget_get_allocated_width(label) > gtk_widget_get_allocated_width(notebook))
                hidden.push_back(book->GetPageText(i).utf8_string());
        }
        width = d.GetSize().x;
        // Ends the modal loop; without it ShowModal would not return.
        GuiAct::Press(d, wxID_CANCEL);
    });
    m_dialog->ShowModal();
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " tabs hidden or cut at " << width
                                << " pixels, the first: " << (hidden.empty() ? "" : hidden.front());
}

namespace {

// A remote control whose reports the test sends.
class ScriptedRemote : public USB_HandWheel {
public:
    ScriptedRemote() : USB_HandWheel(nullptr) {}
    // Makes the base class's Post available to the test, so events take the same way to the dialog
    // as those of a real hand-set.
    void Send(const RCEvent& event) const { Post(event); }
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsWheelActive() const override { return false; }
    bool IsConnected() const override { return connected; }
    bool Init() override { return true; }
    int GetType() const override { return HW_REMOTE_CONTROL; }
    void SetJogStep(double) override {}

    // Asked through IsConnected; the dialog built with this remote starts out showing "connected".
    bool connected = true;
};

RCEvent RemoteKey(int code, bool down)
{
    RCEvent e;
    e.flags = RCEvent::FlagKey;
    e.keyCode = code;
    e.keyDown = down;
    return e;
}

} // namespace

TEST_F(HotKeyDialogTest, RemoteKeysAreTaughtWhileTeachIsDown)
{
    ScriptedRemote remote;
    // The fixture's dialog knows no hand-set, so it is replaced by one that is given the remote.
    m_dialog.reset();
    m_dialog = std::make_unique<HotKeyDialog>(Frame(), m_table, m_prompt, &remote);
    EXPECT_TRUE(m_dialog->RemoteTeach()->IsEnabled());
    EXPECT_EQ(m_dialog->RemoteStatus()->GetLabel(), "connected");
    const int feed = Action("Feed hold");
    int holder = -1;
    int index = -1;

    // Reports come from the reader thread and are handled on the GUI thread.
    m_dialog->SelectAction(feed);
    remote.Send(RemoteKey(17, true));
    // The posted event waits in the GUI queue, so without this flush the check below would run
    // before the dialog had seen it.
    FlushGui(m_dialog.get());
    EXPECT_FALSE(m_table.HasBinding(feed)) << "Teach is up";

    m_dialog->RemoteTeach()->SetValue(true);
    // Teach is down but the key is going up: the release lifts the button and binds nothing.
    remote.Send(RemoteKey(17, false));
    FlushGui(m_dialog.get());
    EXPECT_FALSE(m_table.HasBinding(feed)) << "a release ends the teach without a key";
    EXPECT_FALSE(m_dialog->RemoteTeach()->GetValue());

    m_dialog->RemoteTeach()->SetValue(true);
    remote.Send(RemoteKey(17, true));
    FlushGui(m_dialog.get());
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Remote(17), holder, index));
    EXPECT_EQ(holder, feed);
    EXPECT_EQ(m_dialog->RemoteKeyField()->GetValue(), "17");
    EXPECT_FALSE(m_dialog->RemoteTeach()->GetValue()) << "one press teaches one key";

    // The hand-set's own actions take no remote keys.
    m_dialog->SelectAction(Action("Handwheel start"));
    m_dialog->RemoteTeach()->SetValue(true);
    // Calls the handler directly, so the result can be checked without flushing the queue.
    m_dialog->OnRemoteEvent(RemoteKey(18, true));
    EXPECT_EQ(m_prompt.notices, (std::vector<std::string>{"This type of actions you can't assign."}));
    // Key 18 must not be bound to any action after the refusal.
    EXPECT_FALSE(m_table.FindBinding(HotkeyBinding::Remote(18), holder, index));

    // Another action takes the key only on Yes.
    const int jog = Action("Jog X+");
    m_dialog->SelectAction(jog);
    m_dialog->RemoteTeach()->SetValue(true);
    m_prompt.answers = {false};
    m_dialog->OnRemoteEvent(RemoteKey(17, true));
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Remote(17), holder, index));
    // No leaves key 17 with its first holder.
    EXPECT_EQ(holder, feed);
    m_dialog->RemoteTeach()->SetValue(true);
    m_prompt.answers = {true};
    m_dialog->OnRemoteEvent(RemoteKey(17, true));
    ASSERT_TRUE(m_table.FindBinding(HotkeyBinding::Remote(17), holder, index));
    EXPECT_EQ(holder, jog);

    RCEvent status;
    status.id = RCEvent::Status;
    status.connected = false;
    // The remote's own connected field is still true, so the label and the button must follow the
    // value carried by the event.
    remote.Send(status);
    FlushGui(m_dialog.get());
    EXPECT_EQ(m_dialog->RemoteStatus()->GetLabel(), "disconnected");
    EXPECT_FALSE(m_dialog->RemoteTeach()->IsEnabled());

    // A closed dialog no longer listens.
    m_dialog.reset();
    // The remote is still alive and posts to whoever is registered, so the dialog must have signed
    // off when it was destroyed. Resetting it also ends its use of this local object before the
    // test returns.
    remote.Send(RemoteKey(19, true));
    FlushGui();
    EXPECT_FALSE(m_table.FindBinding(HotkeyBinding::Remote(19), holder, index));
}
