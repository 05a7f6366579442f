// The configuration dialog on screen: when it asks before dropping edits,
// what each machine kind enables, and what Save and Cancel leave behind.

#include "config/gui/ConfigDialog.h"
#include "config/gui/IoSignalsPage.h"

#include "config/ConfigModel.h"
#include "config/ConfigSaver.h"

#include "io/IoMapping.h"
#include "io/IoSignalState.h"
#include "io/gui/InputListCtrl.h"
#include "io/gui/OutputListCtrl.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "ConfigTestRecords.h"

#include "support/AssignScript.h"
#include "support/ControllerMapping.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "settings/gui/StepCalcDlg.h"
#include "widgets/gui/DontAnoyMsgBox.h"

#include <wx/choice.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Drives the configuration dialog against tables in a temporary folder and checks what reaches the
// settings store, the parameter file and the I/O mapping. Setting a check box, radio button or
// choice from code runs no handler, so these helpers set the control and then send its event. A
// test opens the dialog through the fixture and queues the answers to message boxes before the
// action that raises them, since the box is handled while that action is still running. Open
// replaces the model the previous dialog was given, so a dialog is destroyed before the next is
// opened.
void Click(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    // A check box handler may read the state from the event instead of the control, so both have
    // to agree.
    event.SetInt(value ? 1 : 0);
    box->ProcessWindowEvent(event);
}

// Setting one radio button clears the others of its group without an event, so just the picked
// button's handler runs, as it does for a mouse click.
void Pick(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The item goes into the control and into the event, as handlers may read either. An index of
// wxNOT_FOUND, which FindString gives for a missing name, clears the choice instead of failing, so
// a mistyped name shows up later in the test.
void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->ProcessWindowEvent(event);
}

// A row of a list chosen (none for wxNOT_FOUND), with the list's event.
void ChooseRow(wxListBox* list, int row)
{
    // Selecting from code sends no event, so the handler runs once, from the event built below.
    // wxNOT_FOUND takes the selection away.
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(row);
    list->ProcessWindowEvent(event);
}

// Text put into a field as the operator's typing leaves it.
void Type(wxTextCtrl* field, const std::string& text)
{
    // SetValue sends the text event but also clears the field's modified flag. MarkDirty therefore
    // has to come second; in the other order the edit would look untouched to code that asks
    // IsModified.
    field->SetValue(wxString::FromUTF8(text));
    field->MarkDirty();
}

// Empties the field and types `text` into it key by key, through its typing
// filter, then leaves it; what the field holds afterwards.
std::string TypeKeys(wxTextCtrl* field, const std::string& text)
{
    field->Clear();
    // The text goes in byte by byte, so this works for ASCII only; a degree sign would arrive as
    // two wrong characters.
    for (char ch : text)
        GuiAct::Type(*field, static_cast<wchar_t>(ch));
    // Leaving the field runs whatever the page does with a finished value. Without it a test would
    // miss a value that is cut or rewritten at that moment.
    GuiAct::LoseFocus(*field);
    return field->GetValue().utf8_string();
}

// Gives an empty text for a dialog that is no message box. A search for an expected phrase then
// fails as it should, but a check that a phrase is absent would pass, so pair such a check with a
// positive one.
std::string MessageOf(wxDialog& box)
{
    auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
    return message ? message->GetMessage().utf8_string() : std::string();
}

// Gives each test its own folder, tables, settings, saver and I/O mapping with one controller. The
// saver's two callbacks are replaced by recorders, so a test can see which variables were typed
// and can act as if the mapping had no hardware behind it.
class ConfigDialogTest : public GuiTest {
protected:
    // The base set-up comes first, as the settings used below are reached through its context.
    // Both tables are created empty and then opened; several tests later compare the parameter
    // file with an empty text to show that a refused save wrote nothing.
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("config_dialog_test"));
        m_parameterPath = m_folder.Path() + "/ParameterTable.txt";
        m_mappingPath = m_folder.Path() + "/MappingTable.txt";
        std::ofstream(m_parameterPath) << "";
        std::ofstream(m_mappingPath) << "";
        ASSERT_TRUE(m_parameters.Open(m_parameterPath));
        ASSERT_TRUE(m_mapping.Open(m_mappingPath));
        Publish(MachineKinds::MillingMachine);
        m_saver = Saver();
    }

    // Publishes default general settings with the given machine kind and plausible axes. Whatever
    // was published before is lost, so a test that needs other settings has to publish them after
    // this call.
    void Publish(int kind)
    {
        SettingsStore& store = Context().Settings();
        GeneralSettings general;
        general.MachineType = kind;
        store.PublishGeneralSettings(general);
        const AxisParameters axes = PlausibleAxes();
        store.PublishAxisParameters(axes);
        m_model = std::make_unique<ConfigModel>(*store.Current());
    }

    // Takes a fresh model from the current settings, so a dialog opened after a save shows what
    // was stored. Replacing m_model frees the old one, and the caller has to call Destroy on the
    // returned dialog.
    ConfigDialog* Open()
    {
        m_model = std::make_unique<ConfigModel>(*Context().Settings().Current());
        return new ConfigDialog(Frame(), *m_model, Context().Gui());
    }

    // With the I/O page on m_io, the assignment dialog scripted.
    ConfigDialog* OpenWithIo()
    {
        ConfigDialog* d = Open();
        d->BindIo(IoAssignDialog::Services{m_io, nullptr, nullptr, nullptr}, m_script.Opener());
        return d;
    }

    // The list row showing `signal` ("I150", "O160"), its first when several.
    static long RowOf(wxListCtrl* list, const wxString& signal)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row) == signal)
                return row;
        // The failure is recorded but the test goes on with -1, so later failures in the same test
        // may just follow from this one.
        ADD_FAILURE() << "no row " << signal;
        return -1;
    }
    static void Select(wxListCtrl* list, long row)
    {
        // The list control reports the change of state itself, so unlike the helpers at the top no
        // event is built here.
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    static void Press(ConfigDialog* d, IoSignalsPage::ButtonId id)
    {
        GuiAct::Press(*d, d->IoSignals()->Button(id)->GetId());
    }
    // The next free pin after the given one. Asking does not reserve the pin: to get two different
    // pins before either is assigned, pass the first pin's number to the second call, as the tests
    // do with door and clamp.
    IoPin FreeIn(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeInputPin(after)); }
    IoPin FreeOut(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeOutputPin(after)); }

    // Builds the saver on the fixture's two tables. Both callbacks capture this, so the saver must
    // not be used after the fixture is gone.
    std::unique_ptr<ConfigSaver> Saver()
    {
        return std::make_unique<ConfigSaver>(
            Context().Settings(), m_parameters, m_mapping,
            [this](ParaFile& file, const GeneralSettings&) {
                // A single known record stands for the whole mapping, which lets a test compare
                // the mapping table with one exact line.
                file.SetValue("NumInputs", "0");
                // False makes the saver behave as without hardware;
                // IoCancelRestoresTheMappingExactlySavePublishesIt uses it to get the message that
                // the I/O records were not stored.
                return m_mappingLive;
            },
            [this](const std::vector<std::pair<int, double>>& typed) { m_typedVariables = typed; });
    }

    // Saves with the backup advice answered; `dontShow` ticks its box.
    void SaveAnswering(ConfigDialog* d, bool dontShow)
    {
        // The answer is queued before the save because the advice opens inside SaveSettings. The
        // casts rely on the box titled "Important" being a DontAnoyMsgBox. Use this only for a
        // save that brings up the advice; one that changes nothing stored opens no box and would
        // leave the answer waiting.
        Dialogs().Expect("Important", [this, dontShow](wxDialog& advice) {
            m_advice = static_cast<DontAnoyMsgBox&>(advice).m_message->GetLabel().utf8_string();
            static_cast<DontAnoyMsgBox&>(advice).m_dontShow->SetValue(dontShow);
            GuiAct::Press(advice, wxID_OK);
        });
        // Saves directly, without showing the dialog or pressing its Save button, so the checks
        // tied to the button are not run here. EditAndSave takes the way through the button.
        EXPECT_TRUE(d->SaveSettings(*m_saver));
    }

    // Opens the dialog with the saver bound, lets `edit` work on it and
    // presses Save; the backup advice is answered. True when Save closed it.
    bool EditAndSave(const std::function<void(ConfigDialog&)>& edit)
    {
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        // The handler runs inside ShowModal below, when the dialog is up. An ASSERT failing within
        // `edit` leaves just that lambda, so Save is still pressed afterwards.
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            edit(*d);
            // The edit may have closed the dialog itself; there is then nothing left to save, and
            // the return value tells how it ended.
            if (!dialog.IsModal())
                return;
            Dialogs().Answer("Important", wxID_OK);
            GuiAct::Press(dialog, wxID_OK);
            // Still open means that Save was refused. The failure is noted and the dialog
            // cancelled, with the question about dropping edits answered yes, because ShowModal
            // would otherwise not return.
            if (dialog.IsModal()) {
                ADD_FAILURE() << "Save did not close the dialog";
                Dialogs().Answer("Save Configuration", wxID_YES);
                GuiAct::Press(dialog, wxID_CANCEL);
            }
        });
        const bool saved = d->ShowModal() == wxID_OK;
        d->Destroy();
        return saved;
    }

    TempFolder m_folder;
    std::string m_advice; // the text of the last backup advice
    std::string m_parameterPath, m_mappingPath;
    ParaFile m_parameters, m_mapping;
    // Replaced by Publish and by Open, so a reference taken from it does not survive either call.
    std::unique_ptr<ConfigModel> m_model;
    // Declared after the two tables it is built from, so it is destroyed before them.
    std::unique_ptr<ConfigSaver> m_saver;
    // Overwritten by the saver's callback, so it holds the variables of the latest save, as number
    // and value.
    std::vector<std::pair<int, double>> m_typedVariables;
    bool m_mappingLive = true; // the mapping writer had hardware
    IoMapping m_io;
    // Has to stand after m_io: members are initialised in the order of declaration, and this
    // initialiser already uses the mapping.
    CorvaneModule* m_controller = AddController(m_io);
    AssignScript m_script;
};

// An untouched dialog must not count as edited. Filling the fields on opening is the likely way to
// break this, since it sets the same controls an operator would.
TEST_F(ConfigDialogTest, OpenAndCancelAsksNothing)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    EXPECT_NE(title.find("Configuration"), std::string::npos);
    EXPECT_EQ(d->Notebook()->GetPageCount(), static_cast<size_t>(ConfigDialog::NumPages));
    Dialogs().Expect(title, [](wxDialog& dialog) { GuiAct::Press(dialog, wxID_CANCEL); });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    // The list holds the dialog alone, so no question came between the press on Cancel and the
    // close.
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{title});
    d->Destroy();
}

TEST_F(ConfigDialogTest, TrackedEditAsksOnceAndNoKeepsTheDialog)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        // Flips the box from whatever it shows, so the edit is a real change without relying on
        // the stored default.
        Click(d->SafetyBox(0), !d->SafetyBox(0)->GetValue());
        Dialogs().Answer("Save Configuration", wxID_NO);
        GuiAct::Press(dialog, wxID_CANCEL);
        EXPECT_TRUE(dialog.IsModal()); // still open with the edit
        Dialogs().Answer("Save Configuration", wxID_YES);
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    // One question for each press on Cancel, the first answered no and the second yes. A handler
    // that asked twice for one press would lengthen this list.
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{title, "Save Configuration", "Save Configuration"}));
    d->Destroy();
}

TEST_F(ConfigDialogTest, CloseBoxAsksOnce)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        // ChangeValue sends no text event and leaves the field unmodified, so MarkDirty is what
        // makes this count as typing.
        d->DescriptionField()->ChangeValue("typed");
        d->DescriptionField()->MarkDirty();
        Dialogs().Answer("Save Configuration", wxID_YES);
        // Close takes the way of the title bar's close box and not that of the Cancel button. The
        // single question in the list below shows that the two ways do not both ask.
        dialog.Close();
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{title, "Save Configuration"}));
    d->Destroy();
}

// Opens the dialog once for each listed kind, compares the enabled state of all controls in the
// five special groups, then turns through the pages to see that they paint.
TEST_F(ConfigDialogTest, KindDecidesTheSpecialControlsOnEveryPage)
{
    struct Case {
        int kind;
        bool enabled[ConfigDialog::NumSpecialGroups]; // laser, drum, plasma, knife, foam
    };
    const Case cases[] = {
        {MachineKinds::MillingMachine, {false, true, false, false, false}},
        {MachineKinds::PlasmaCutter, {false, true, true, false, false}},
    };
    for (const Case& c : cases) {
        // Has to come before Open, which copies the published settings into the model.
        Publish(c.kind);
        ConfigDialog* d = Open();
        for (int group = 0; group < ConfigDialog::NumSpecialGroups; ++group)
            for (wxWindow* w : d->SpecialGroup(group))
                EXPECT_EQ(w->IsEnabled(), c.enabled[group]) << "kind " << c.kind << " group " << group;
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            for (int page = 0; page < ConfigDialog::NumPages; ++page) {
                d->Notebook()->SetSelection(static_cast<size_t>(page));
                // Lets the newly selected page lay itself out and paint; a picture taken at once
                // could still show the page before.
                FlushGui(&dialog);
                const wxImage shot = SaveScreenshot(&dialog, "ConfigDialog_kind" + std::to_string(c.kind) + "_page" +
                                                                 std::to_string(page));
                // Just the upper half is examined, so a page whose lower half is empty passes.
                EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight() / 2))) << page;
            }
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
}

// The index of the radio button is the stored number: button 3 gives WarnHomeMode=3. The value is
// checked in the store, in the file and in a second dialog, as each could go wrong alone.
TEST_F(ConfigDialogTest, EnforceHomingIsSavedAsThreeAndReopensSelected)
{
    ConfigDialog* d = Open();
    Pick(d->WarnHomeButton(3));
    SaveAnswering(d, false);
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->WarnHomeMode, 3);
    EXPECT_NE(ReadText(m_parameterPath).find("WarnHomeMode=3"), std::string::npos);

    ConfigDialog* again = Open();
    EXPECT_TRUE(again->WarnHomeButton(3)->GetValue());
    EXPECT_FALSE(again->WarnHomeButton(0)->GetValue());
    again->Destroy();
}

TEST_F(ConfigDialogTest, SaveStoresTheEditsAndCancelDropsThem)
{
    ConfigDialog* d = Open();
    // The fields are changed without being marked as modified and still get stored: the save reads
    // what the controls hold. The mark matters for the question on Cancel, which is why the second
    // half of the test sets it.
    d->DescriptionField()->ChangeValue("portal router");
    d->SafetyBox(1)->SetValue(true); // spindle off
    d->AxisField(ConfigDialog::MaxVelocityField)->ChangeValue("80");
    SaveAnswering(d, false);
    d->Destroy();
    // Kept as the published object itself, not just its values, for the comparison at the end of
    // the test.
    const auto saved = Context().Settings().Current();
    EXPECT_EQ(saved->general->MachineDescr, "portal router");
    EXPECT_TRUE(saved->general->SpindleOff);
    EXPECT_DOUBLE_EQ(saved->axes->Axis[0].MaxVelocity, 80);
    const std::string file = ReadText(m_parameterPath);
    EXPECT_NE(file.find("MachineDescr=portal router"), std::string::npos);
    // This is the one record the fixture's mapping writer sets. The table ends its lines with CR
    // and LF, so an exact comparison needs both.
    EXPECT_EQ(ReadText(m_mappingPath), "NumInputs=0\r\n");

    ConfigDialog* cancelled = Open();
    EXPECT_EQ(cancelled->DescriptionField()->GetValue(), "portal router");
    Dialogs().Expect(cancelled->GetTitle().utf8_string(), [&](wxDialog& dialog) {
        cancelled->DescriptionField()->ChangeValue("other");
        cancelled->DescriptionField()->MarkDirty();
        Dialogs().Answer("Save Configuration", wxID_YES);
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(cancelled->ShowModal(), wxID_CANCEL);
    cancelled->Destroy();
    // Compares pointers: the same object is still current, so the cancelled dialog published
    // nothing at all, not even equal values.
    EXPECT_EQ(Context().Settings().Current(), saved);
    EXPECT_EQ(ReadText(m_parameterPath), file);
}

// Ticking "don't show" is honoured only when a full backup has been made. The loop runs the same
// two saves for both states and expects the second save to ask again in the first round and to
// stay quiet in the second.
TEST_F(ConfigDialogTest, BackupAdviceStaysAwayOnlyAfterAFullBackup)
{
    int saves = 0;
    // The advice follows a save that changes what is stored.
    const auto change = [&saves](ConfigDialog* d) {
        // The counter gives a new text for each save. With an unchanged description the save would
        // have nothing to store and the advice would not come, whatever the box had been set to.
        d->DescriptionField()->ChangeValue(wxString::Format("machine %d", ++saves));
    };
    for (bool fullBackup : {false, true}) {
        Context().Gui().fullBackupDone = fullBackup;
        // Forgets the tick made in the round before, which could otherwise hide the first advice
        // of this round.
        Context().Gui().ClearDontAnoyFlags();
        ConfigDialog* first = Open();
        change(first);
        SaveAnswering(first, true);
        first->Destroy();
        // It points to menu items that exist, in whole sentences.
        EXPECT_NE(m_advice.find("File -> Export settings"), std::string::npos) << m_advice;
        EXPECT_NE(m_advice.find("Help -> User manual"), std::string::npos) << m_advice;
        EXPECT_EQ(m_advice.find("Online help"), std::string::npos) << m_advice;
        // Equal numbers of opening and closing brackets, a cheap sign that no sentence was cut in
        // the middle.
        EXPECT_EQ(std::count(m_advice.begin(), m_advice.end(), '('), std::count(m_advice.begin(), m_advice.end(), ')'))
            << m_advice;
        ConfigDialog* second = Open();
        change(second);
        if (!fullBackup)
            SaveAnswering(second, false); // asked again
        else
            EXPECT_TRUE(second->SaveSettings(*m_saver)); // no advice queued: none may open
        second->Destroy();
        // An answer left in the queue would mean that an advice box expected above did not open.
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
}

// The level refers to its speed by an index into the table, and the table is kept in ascending
// order. A new entry of 10 before 100 and 1000 moves 100 from index 0 to 1, so the stored index
// has to move along or the wheel would silently change its speed.
TEST_F(ConfigDialogTest, WheelChoiceKeepsItsSpeedWhenAFasterOneIsAddedBefore)
{
    AxisParameters axes = *Context().Settings().Current()->axes;
    axes.JogSpeed[0] = 100;
    axes.JogSpeed[1] = 1000;
    axes.WheelLevels[AxisParameters::WheelLin2].SpeedIndex = 0; // slow: 100
    Context().Settings().PublishAxisParameters(axes);
    ConfigDialog* d = Open();
    EXPECT_EQ(d->WheelCombo(2)->GetValue(), "100.0 mm/min");
    // The hot keys' speeds: linear ones in mm/min, rotary ones in degrees per minute.
    EXPECT_EQ(d->HotkeyChoice(0)->GetString(0), "100.0 mm/min");
    EXPECT_EQ(d->HotkeyChoice(2)->GetString(0).utf8_string(), "100.0 °/min");
    Dialogs().Expect("Jog Speeds", [](wxDialog& entry) {
        static_cast<wxTextEntryDialog&>(entry).SetValue("10");
        GuiAct::Press(entry, wxID_OK);
    });
    GuiAct::Press(*d, d->AddSpeedButton()->GetId());
    // 10, 100 and 1000; the entry typed into the box went in.
    EXPECT_EQ(d->SpeedList()->GetCount(), 3u);
    EXPECT_EQ(d->WheelCombo(2)->GetValue(), "100.0 mm/min"); // still slow
    SaveAnswering(d, false);
    d->Destroy();
    const AxisParameters& saved = *Context().Settings().Current()->axes;
    EXPECT_DOUBLE_EQ(saved.JogSpeed[0], 10);
    // Index 1 is 100 in the new table. Had the index stayed 0, the slow level would now mean 10.
    EXPECT_EQ(saved.WheelLevels[AxisParameters::WheelLin2].SpeedIndex, 1);
}

// Units depend on the axis shown, so the test first selects a layout with a rotary B, then
// compares B with X. The texts are compared as UTF-8 because the degree sign is not ASCII.
TEST_F(ConfigDialogTest, RotaryUnitsShowTheDegreeSign)
{
    using D = ConfigDialog;
    ConfigDialog* d = Open();
    EXPECT_EQ(d->WheelCombo(4)->GetString(0).utf8_string(), "100.0 °/min") << "the rotary hand-wheel levels";
    // Looks for "^0", which would show up if the sign were spelled in plain characters.
    EXPECT_EQ(d->WheelCombo(5)->GetString(0).utf8_string().find("^0"), std::string::npos);
    const int bc = d->LayoutChoice()->FindString("5 Axis XYZBC");
    // Stops here if the layout is missing: Choose would take wxNOT_FOUND as no selection, and the
    // axis checks below would then fail for a misleading reason.
    ASSERT_NE(bc, wxNOT_FOUND);
    Choose(d->LayoutChoice(), bc);
    Choose(d->AxisSelector(), d->AxisSelector()->FindString("B"));
    ASSERT_EQ(d->AxisSelector()->GetStringSelection(), "B");
    EXPECT_EQ(d->AxisUnit(D::ResolutionField)->GetLabel().utf8_string(), "steps/°");
    EXPECT_EQ(d->AxisUnit(D::MaxVelocityField)->GetLabel().utf8_string(), "°/s");
    EXPECT_EQ(d->AxisUnit(D::WorkAccelerField)->GetLabel().utf8_string(), "°/s^2");
    EXPECT_EQ(d->AxisUnit(D::MaxPositionField)->GetLabel().utf8_string(), "°");
    EXPECT_EQ(d->VelocityUnitChoice()->GetString(0).utf8_string(), "°/s") << "the unit choice names them too";
    EXPECT_EQ(d->VelocityUnitChoice()->GetString(1).utf8_string(), "°/min");
    Choose(d->VelocityUnitChoice(), 1);
    EXPECT_EQ(d->AxisUnit(D::MaxVelocityField)->GetLabel().utf8_string(), "°/min");
    EXPECT_EQ(d->VelocityUnitChoice()->GetStringSelection().utf8_string(), "°/min");
    Choose(d->AxisSelector(), d->AxisSelector()->FindString("X"));
    // The unit names follow the new axis while the chosen time base stays: °/min on B becomes
    // mm/min on X.
    EXPECT_EQ(d->VelocityUnitChoice()->GetString(0).utf8_string(), "mm/s");
    EXPECT_EQ(d->VelocityUnitChoice()->GetStringSelection().utf8_string(), "mm/min");
    d->Destroy();
}

// The page fills the value field when a row is selected, and that filling must not be taken for
// typing. The first dialog just looks at a value, the second types one, and the saver's recorder
// shows which variables each save passed on.
TEST_F(ConfigDialogTest, VariablesAreWrittenOnlyWhenTyped)
{
    ConfigDialog* d = Open();
    wxListCtrl* list = d->VariableListCtrl();
    EXPECT_EQ(list->GetItemCount(), 32);
    EXPECT_EQ(list->GetItemText(0), "#951");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Lets the selection take effect before the field is examined.
    FlushGui(d);
    EXPECT_TRUE(d->VariableField()->IsEnabled());
    SaveAnswering(d, false);
    d->Destroy();
    EXPECT_TRUE(m_typedVariables.empty()); // looking at a value changes nothing

    ConfigDialog* typed = Open();
    // Row 0 is #951, so row 2 is #953, the number expected in the recorded pair.
    typed->VariableListCtrl()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FlushGui(typed);
    // SetValue sends a text event, which is what copies the value into the list's third column;
    // ChangeValue would leave the row as it was.
    typed->VariableField()->SetValue("12.5");
    EXPECT_EQ(typed->VariableListCtrl()->GetItemText(2, 2), "12.5");
    SaveAnswering(typed, false);
    typed->Destroy();
    const std::vector<std::pair<int, double>> expected = {{953, 12.5}};
    EXPECT_EQ(m_typedVariables, expected);
}

// Switching the area on is refused while a lower limit lies above its upper one. The refusal also
// unticks the face and puts its limit back, so nothing of the inverted pair is left to be saved.
TEST_F(ConfigDialogTest, KeepoutWithAnInvertedPairStaysOff)
{
    ConfigDialog* d = Open();
    // Ticking the face enables its field, so this has to come before a value is entered.
    Click(d->KeepoutFace(KeepoutArea::LowerX), true);
    EXPECT_TRUE(d->KeepoutField(KeepoutArea::LowerX)->IsEnabled());
    d->KeepoutField(KeepoutArea::LowerX)->SetValue("600"); // above the X maximum of 500
    Dialogs().Answer("ATC Keepout Area", wxID_OK);
    Click(d->KeepoutActive(), true);
    // The click had set the box; the handler took it back after the message.
    EXPECT_FALSE(d->KeepoutActive()->GetValue());
    EXPECT_FALSE(d->KeepoutFace(KeepoutArea::LowerX)->GetValue());
    // 600 is replaced by 0.0 while the upper limit stays at 500.0, which leaves a pair in the
    // right order.
    EXPECT_EQ(d->KeepoutField(KeepoutArea::LowerX)->GetValue(), "0.0");
    EXPECT_EQ(d->KeepoutField(KeepoutArea::UpperX)->GetValue(), "500.0");
    d->Destroy();
}

TEST_F(ConfigDialogTest, AdvancedOptionsHandTheirHomingPolicyToTheSave)
{
    ConfigDialog* d = Open();
    // The buttons are of no use until a handler is bound, so they start disabled.
    EXPECT_FALSE(d->RowAdvancedButton(0)->IsEnabled());
    std::vector<std::string> labels;
    std::optional<int> answer;
    // The answer is captured by reference, so assigning to it below changes what the next press
    // returns. Empty stands for a cancelled options dialog, which must leave the model's
    // AbsEncType as it was.
    d->BindAxisOptions([&](wxWindow*, int, const wxString& label) {
        labels.push_back(label.utf8_string());
        return answer;
    });
    ASSERT_TRUE(d->RowAdvancedButton(3)->IsEnabled());
    GuiAct::Press(*d, d->RowAdvancedButton(3)->GetId()); // cancelled
    GuiAct::Press(*d, d->RowAdvancedButton(0)->GetId());
    // The label is the row number counted from 1 and the axis letter; the fourth row has no axis
    // and shows a dash.
    EXPECT_EQ(labels, (std::vector<std::string>{"4: -", "1: X"}));
    EXPECT_EQ(d->Model().Axes().AbsEncType, 0);
    answer = 2;
    GuiAct::Press(*d, d->RowAdvancedButton(0)->GetId());
    // The model has the new value at once, but the store gets it only with the save below.
    EXPECT_EQ(d->Model().Axes().AbsEncType, 2);
    SaveAnswering(d, false);
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->axes->AbsEncType, 2);
}

TEST_F(ConfigDialogTest, RestoreChoicesKeepTheirOwnKeys)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    // Position 7 does not exist in the list; the dialog shows the last entry, 2, and saves that.
    general.UpdateType = 7; // outside the list
    Context().Settings().PublishGeneralSettings(general);
    ConfigDialog* d = Open();
    EXPECT_EQ(d->GeneralChoice(ConfigDialog::UpdateChoice)->GetSelection(), 2);
    d->GeneralChoice(ConfigDialog::TransformRestoreChoice)->SetSelection(1);
    d->GeneralChoice(ConfigDialog::SurfaceRestoreChoice)->SetSelection(2);
    // The brought-in index counts as a change: Cancel asks.
    Dialogs().Expect(d->GetTitle().utf8_string(), [](wxDialog& dialog) {
        Dialogs().Answer("Save Configuration", wxID_NO);
        GuiAct::Press(dialog, wxID_CANCEL);
        // No saver is bound in this test, so OK merely closes the dialog; the store and the file
        // are written by the call after ShowModal.
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(d->ShowModal(), wxID_OK);
    SaveAnswering(d, false);
    d->Destroy();
    const std::string file = ReadText(m_parameterPath);
    // The two keys differ by one digit, and swapping them would look plausible. Different values,
    // 1 and 2, make a swap visible, and the equals sign keeps the shorter key from matching the
    // longer one.
    EXPECT_NE(file.find("RestoreTransformation2=1"), std::string::npos);
    EXPECT_NE(file.find("RestoreTransformation=2"), std::string::npos);
    EXPECT_NE(file.find("UpdateType=2"), std::string::npos);
}

} // namespace

// Inputs and outputs differ here: an input number stands for one pin, so a second use is refused,
// while an output number may drive several pins and simply gains another.
TEST_F(ConfigDialogTest, IoAddRefusesAnInputNumberInUseButAddsToAnOutputNumber)
{
    const IoPin door = FreeIn();
    const IoPin lamp = FreeOut();
    ASSERT_TRUE(m_io.AssignInput(150, door, false, "door"));
    ASSERT_TRUE(m_io.AssignOutput(160, lamp, "lamp"));
    ConfigDialog* d = OpenWithIo();
    IoSignalsPage* page = d->IoSignals();
    // Nothing is selected yet, so the buttons that work on a row are disabled.
    EXPECT_FALSE(page->Button(IoSignalsPage::InputEdit)->IsEnabled());
    EXPECT_FALSE(page->Button(IoSignalsPage::OutputDuplicate)->IsEnabled());

    const IoPin clamp = FreeIn(door.GetPin());
    // Two answers for one press on Add: 150 is taken, the message comes, and the assignment dialog
    // opens again, where 151 is accepted. Should the page give up after the message, the second
    // answer would stay unused and input 151 would be missing.
    m_script.Queue(AssignScript::Ok(clamp, 150));
    m_script.Queue(AssignScript::Ok(clamp, 151, "clamp"));
    Dialogs().Answer("Add Input", wxID_OK, [](wxDialog& box) {
        EXPECT_NE(MessageOf(box).find("same number already exists"), std::string::npos);
    });
    Press(d, IoSignalsPage::InputAdd);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_NE(m_io.GetInput(151), nullptr);
    EXPECT_EQ(page->Inputs()->GetItemText(RowOf(page->Inputs(), "I151"), 3), "clamp");

    // Searched after the lamp's pin, so the two pins of output 160 differ.
    const IoPin second = FreeOut(lamp.GetPin());
    m_script.Queue(AssignScript::Ok(second, 160));
    Press(d, IoSignalsPage::OutputAdd);
    EXPECT_EQ(m_io.GetOutput(160)->m_pins[1], second) << "an output number in use gets one more pin";
    // Counts the rows by name, since RowOf stops at the first. An output with two pins takes two
    // rows of the same name.
    int rows = 0;
    for (long row = 0; row < page->Outputs()->GetItemCount(); ++row)
        rows += page->Outputs()->GetItemText(row) == "O160" ? 1 : 0;
    EXPECT_EQ(rows, 2);
    d->Destroy();
}

// Input 1 is the emergency stop and is wired to a fixed pin on this controller. Remove is disabled
// for it, whereas Edit can be pressed and answers with an explanation.
TEST_F(ConfigDialogTest, IoEstopInputCannotBeRemovedNorEditedOnThisController)
{
    ASSERT_TRUE(m_io.AssignInput(1, FreeIn(), true, ""));
    // Taken before the dialog opens, to compare the whole mapping afterwards and not just input 1.
    const IoSignalState before = IoSignalState::Capture(m_io);
    ConfigDialog* d = OpenWithIo();
    IoSignalsPage* page = d->IoSignals();
    Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
        Select(page->Inputs(), RowOf(page->Inputs(), "I1"));
        EXPECT_TRUE(page->Button(IoSignalsPage::InputEdit)->IsEnabled());
        EXPECT_FALSE(page->Button(IoSignalsPage::InputRemove)->IsEnabled());
        Dialogs().Answer("Edit Input", wxID_OK,
                         [](wxDialog& box) { EXPECT_NE(MessageOf(box).find("hardwired"), std::string::npos); });
        Press(d, IoSignalsPage::InputEdit);
        // Refused: nothing changed, so Cancel asks nothing.
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    // The assignment dialog was not opened at all; the refusal comes before it.
    EXPECT_EQ(m_script.Openings(), 0);
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{d->GetTitle().utf8_string(), "Edit Input"}));
    EXPECT_TRUE(IoSignalState::Capture(m_io) == before);
    d->Destroy();

    // Any other input may go.
    ASSERT_TRUE(m_io.AssignInput(150, FreeIn(m_io.GetInput(1)->m_pin.GetPin()), false, "door"));
    // A second dialog, with an ordinary input beside the fixed one, shows that Remove depends on
    // the selected row and is not switched off for the page.
    ConfigDialog* again = OpenWithIo();
    Select(again->IoSignals()->Inputs(), RowOf(again->IoSignals()->Inputs(), "I150"));
    EXPECT_TRUE(again->IoSignals()->Button(IoSignalsPage::InputRemove)->IsEnabled());
    again->Destroy();
}

// Editing an output pin takes it out of the output's list and adds the new one at the end, even
// when the same pin is chosen. With a, b, c on output 160, editing a gives b, c, a, and the rows
// have to follow this order or a later edit would hit the wrong pin.
TEST_F(ConfigDialogTest, IoEditedOutputPinMovesLast)
{
    const IoPin a = FreeOut();
    const IoPin b = FreeOut(a.GetPin());
    const IoPin c = FreeOut(b.GetPin());
    for (const IoPin& pin : {a, b, c})
        ASSERT_TRUE(m_io.AssignOutput(160, pin, "lamp"));
    ConfigDialog* d = OpenWithIo();
    IoSignalsPage* page = d->IoSignals();
    const long first = RowOf(page->Outputs(), "O160");
    // Kept as text, because after the edit the same pin has to be found two rows further down.
    const wxString firstPinText = page->Outputs()->GetItemText(first, 1);
    Select(page->Outputs(), first);
    EXPECT_TRUE(page->Button(IoSignalsPage::OutputDuplicate)->IsEnabled());
    m_script.Queue([&](AssignScript::Asked& asked) {
        EXPECT_FALSE(asked.isNew);
        EXPECT_EQ(asked.pin, a);
        return true; // OK with the same pin
    });
    Press(d, IoSignalsPage::OutputEdit);
    const OutputSignal* lamp = m_io.GetOutput(160);
    EXPECT_EQ(lamp->m_pins[0], b);
    EXPECT_EQ(lamp->m_pins[1], c);
    EXPECT_EQ(lamp->m_pins[2], a);
    EXPECT_EQ(page->Outputs()->GetItemText(first + 2, 1), firstPinText) << "the list follows";
    // The edit forgot the selection: Edit now does nothing (no dialog queued).
    Press(d, IoSignalsPage::OutputEdit);
    // The second press opened nothing, so the script still counts the one opening from the first.
    EXPECT_EQ(m_script.Openings(), 1);
    d->Destroy();
}

TEST_F(ConfigDialogTest, IoCancelRestoresTheMappingExactlySavePublishesIt)
{
    ASSERT_TRUE(m_io.AssignInput(150, FreeIn(), true, "door"));
    ASSERT_TRUE(m_io.AssignOutput(160, FreeOut(), "pump"));
    ASSERT_TRUE(m_io.SetSafetyLevel(160, 1));
    // Publishing gives the snapshot that the rest of the test compares with; the edits made on the
    // page go into m_io itself and are not in a snapshot until published.
    m_io.Publish();
    const IoSignalState before = IoSignalState::Capture(m_io);
    const auto published = m_io.Snapshot();

    // Remove an input, move the pump to another pin, add an output.
    auto edit = [&](ConfigDialog* d) {
        IoSignalsPage* page = d->IoSignals();
        Select(page->Inputs(), RowOf(page->Inputs(), "I150"));
        Press(d, IoSignalsPage::InputRemove);
        Select(page->Outputs(), RowOf(page->Outputs(), "O160"));
        // The next pin after the one in use, so the pump moves to a different pin.
        const IoPin moved = FreeOut(m_io.GetOutput(160)->m_pins[0].GetPin());
        m_script.Queue(AssignScript::Ok(moved));
        Press(d, IoSignalsPage::OutputEdit);
        // The number -1 leaves the number to the dialog. The fan ends up as output 100, which the
        // last check of this test looks for.
        m_script.Queue(AssignScript::Ok(FreeOut(moved.GetPin()), -1, "fan"));
        Press(d, IoSignalsPage::OutputAdd);
        // Without this check the restore test below would also pass if the edits had done nothing.
        ASSERT_FALSE(IoSignalState::Capture(m_io) == before);
        EXPECT_EQ(m_io.GetOutput(160)->GetSafetyLevel(), 1) << "kept when the only pin changed";
    };

    ConfigDialog* cancelled = OpenWithIo();
    Dialogs().Expect(cancelled->GetTitle().utf8_string(), [&](wxDialog& dialog) {
        edit(cancelled);
        Dialogs().Answer("Save Configuration", wxID_YES);
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(cancelled->ShowModal(), wxID_CANCEL);
    cancelled->Destroy();
    // Compares the complete mapping, so a restored input with, say, a lost inversion or a changed
    // safety level would be noticed too.
    EXPECT_TRUE(IoSignalState::Capture(m_io) == before);
    EXPECT_EQ(m_io.Snapshot(), published) << "the worker never saw the edits";

    // Without hardware the file keeps its records; the edits still take effect.
    m_mappingLive = false;
    ConfigDialog* saved = OpenWithIo();
    edit(saved);
    // Queued ahead of the advice: the message that the records were not stored belongs to a save
    // that otherwise succeeds.
    Dialogs().Answer("Save Configuration", wxID_OK,
                     [](wxDialog& box) { EXPECT_NE(MessageOf(box).find("not stored"), std::string::npos); });
    SaveAnswering(saved, false);
    saved->Destroy();
    // A new snapshot was published although the table kept its records, so the edits are in force
    // for this run.
    EXPECT_NE(m_io.Snapshot(), published);
    EXPECT_EQ(m_io.GetInput(150), nullptr);
    EXPECT_NE(m_io.GetOutput(100), nullptr);
}

// Follows the language through four dialogs: with no list bound, with a choice made and saved,
// with the stored name missing from the list, and with a catalogue that has an English file name.
TEST_F(ConfigDialogTest, LanguageLoadsAtOnceAndSaveTellsOpenWindowsKeepTheirTexts)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    general.Language = "english";
    Context().Settings().PublishGeneralSettings(general);

    ConfigDialog* unbound = Open();
    // Without BindLanguages there is nothing to choose from, and the save must then leave the
    // stored name alone.
    EXPECT_FALSE(unbound->LanguageChoice()->IsEnabled());
    SaveAnswering(unbound, false); // no language message queued: none may open
    unbound->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->Language, "english");

    std::vector<std::string> loaded;
    ConfigDialog* d = Open();
    d->BindLanguages({"Deutsch", "English"}, [&](const std::string& name) { loaded.push_back(name); });
    EXPECT_EQ(d->LanguageChoice()->GetSelection(), 1) << "found without regard to case";
    d->LanguageChoice()->SetSelection(0);
    wxCommandEvent choice(wxEVT_CHOICE, d->LanguageChoice()->GetId());
    choice.SetEventObject(d->LanguageChoice());
    d->LanguageChoice()->ProcessWindowEvent(choice);
    // Loaded as soon as it is chosen, before anything is saved.
    EXPECT_EQ(loaded, std::vector<std::string>{"Deutsch"});
    Dialogs().Answer("Language selection", wxID_OK);
    SaveAnswering(d, false);
    // Takes the last two titles, as earlier dialogs of this test are in the list as well. The
    // language message has to come before the backup advice.
    const std::vector<std::string> seen(Dialogs().Seen().end() - 2, Dialogs().Seen().end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Language selection", "Important"}));
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->Language, "Deutsch");

    // A stored language that is not listed shows no choice and stays as stored.
    ConfigDialog* missing = Open();
    missing->BindLanguages({"Francais"}, [&](const std::string& name) { loaded.push_back(name); });
    // No selection must not be mistaken for an empty language, or the next save would wipe the
    // stored one.
    EXPECT_EQ(missing->LanguageChoice()->GetSelection(), wxNOT_FOUND);
    // Nothing changed: no backup advice is queued, and none may open.
    EXPECT_TRUE(missing->SaveSettings(*m_saver));
    missing->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->Language, "Deutsch");

    // A catalogue named in English is listed by the language's own name and
    // loaded by its file's name.
    ConfigDialog* own = Open();
    own->BindLanguages({"German", "English"}, [&](const std::string& name) { loaded.push_back(name); });
    // The list shows "Deutsch" while the loader still gets "German": shown text and file name are
    // kept apart, and using the shown text to load would look for the wrong file.
    EXPECT_EQ(own->LanguageChoice()->GetString(0), "Deutsch");
    own->LanguageChoice()->SetSelection(0);
    wxCommandEvent pick(wxEVT_CHOICE, own->LanguageChoice()->GetId());
    pick.SetEventObject(own->LanguageChoice());
    own->LanguageChoice()->ProcessWindowEvent(pick);
    EXPECT_EQ(loaded.back(), "German");
    own->Destroy();
}

// Slow jogging with the door open needs a speed, so picking mode 3 fills in 1000.0 when the stored
// speed is 0. The field is enabled in mode 3 and disabled in mode 2, but its value is kept and
// saved in either case.
TEST_F(ConfigDialogTest, DoorModeWithSlowJoggingNeedsASpeed)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    general.SafetyDoorMode = 1;
    // A stored 0 is what makes the default appear below.
    general.ReducedSpeed = 0;
    Context().Settings().PublishGeneralSettings(general);
    ConfigDialog* d = Open();
    EXPECT_TRUE(d->DoorModeButton(1)->GetValue()) << "a stored feed hold is shown";
    EXPECT_FALSE(d->DoorModeButton(1)->IsEnabled()) << "but cannot be chosen";
    EXPECT_FALSE(d->ReducedSpeedField()->IsEnabled());
    Pick(d->DoorModeButton(3));
    EXPECT_TRUE(d->ReducedSpeedField()->IsEnabled());
    EXPECT_EQ(d->ReducedSpeedField()->GetValue(), "1000.0");
    Pick(d->DoorModeButton(2));
    EXPECT_FALSE(d->ReducedSpeedField()->IsEnabled());
    SaveAnswering(d, false);
    d->Destroy();
    const GeneralSettings& saved = *Context().Settings().Current()->general;
    EXPECT_EQ(saved.SafetyDoorMode, 2);
    EXPECT_DOUBLE_EQ(saved.ReducedSpeed, 1000.0) << "kept from the disabled field";

    ConfigDialog* again = Open();
    // The stored speed of 1000 is shown again from the settings; the mode saved before was 2, so
    // the field only opens with this pick.
    Pick(again->DoorModeButton(3));
    EXPECT_EQ(again->ReducedSpeedField()->GetValue(), "1000.0");
    again->ReducedSpeedField()->ChangeValue("250");
    // Leaving mode 3 and coming back must not fill in the default a second time; that is done for
    // a missing speed, not for one typed.
    Pick(again->DoorModeButton(0));
    Pick(again->DoorModeButton(3));
    EXPECT_EQ(again->ReducedSpeedField()->GetValue(), "250") << "a typed speed stays";
    again->Destroy();
}

TEST_F(ConfigDialogTest, DisplayButtonsAndSCurveFieldsAreSaved)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        // An S-curve edit alone is not asked about.
        d->SCurveField(0)->ChangeValue("20");
        // Marked as modified on purpose: even so the S-curve fields do not take part in the
        // question on Cancel.
        d->SCurveField(0)->MarkDirty();
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{title});
    d->Destroy();

    ConfigDialog* saved = Open();
    Click(saved->ExtrasBox(ConfigDialog::ShowM4Box), true);
    Click(saved->ExtrasBox(ConfigDialog::ShowM7Box), true);
    // The three fields are time, rate and minimum speed in this order; different numbers show up
    // any mix-up.
    saved->SCurveField(0)->ChangeValue("20");
    saved->SCurveField(1)->ChangeValue("50");
    saved->SCurveField(2)->ChangeValue("12.5");
    SaveAnswering(saved, false);
    saved->Destroy();
    const GeneralSettings& g = *Context().Settings().Current()->general;
    EXPECT_TRUE(g.DisplayM4);
    EXPECT_TRUE(g.DisplayM7);
    EXPECT_DOUBLE_EQ(g.SCurveTime, 20);
    EXPECT_DOUBLE_EQ(g.SCurveRate, 50);
    EXPECT_DOUBLE_EQ(g.SCurveSpeed, 12.5);

    ConfigDialog* reopened = Open();
    EXPECT_TRUE(reopened->ExtrasBox(ConfigDialog::ShowM4Box)->GetValue());
    EXPECT_EQ(reopened->SCurveField(2)->GetValue(), "12.5");
    reopened->Destroy();
}

// BindIo is called without an opener here, so the page has to bring up its own assignment dialog,
// and the test works on that one.
TEST_F(ConfigDialogTest, IoPageOpensTheAssignmentDialogWhenNothingIsScripted)
{
    ConfigDialog* d = Open();
    d->BindIo(IoAssignDialog::Services{m_io, nullptr, nullptr, nullptr});
    IoSignalsPage* page = d->IoSignals();
    Dialogs().Expect("Add new input signal", [d](wxDialog& shown) {
        // The cast to a reference throws if another kind of dialog came up, so the lines below do
        // not run on the wrong one.
        auto& io = dynamic_cast<IoAssignDialog&>(shown);
        EXPECT_EQ(io.GetParent(), d);
        // The number offered for a new signal when none is in use.
        EXPECT_EQ(io.NumberField()->GetValue(), "100");
        io.ChooseSource(0);
        io.ChoosePin(1);
        GuiAct::Press(io, wxID_OK);
    });
    Press(d, IoSignalsPage::InputAdd);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_NE(m_io.GetInput(100), nullptr);
    EXPECT_TRUE(m_io.GetInput(100)->m_pin.IsModulePin());
    EXPECT_NE(RowOf(page->Inputs(), "I100"), -1);

    // A right click leaves no output row selected.
    ASSERT_TRUE(m_io.AssignOutput(160, FreeOut(), "lamp"));
    // The output was added behind the page's back, so the list has to be filled again before its
    // row can be found.
    page->Outputs()->Fill();
    const long row = RowOf(page->Outputs(), "O160");
    Select(page->Outputs(), row);
    EXPECT_TRUE(page->Button(IoSignalsPage::OutputRemove)->IsEnabled());
    // The right click is sent as an event of its own. It clears the selection, and the buttons
    // that need a row have to notice this; Add needs none and stays enabled.
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, page->Outputs()->GetId());
    right.SetEventObject(page->Outputs());
    page->Outputs()->ProcessWindowEvent(right);
    EXPECT_EQ(page->Outputs()->GetItemState(row, wxLIST_STATE_SELECTED), 0);
    for (auto id : {IoSignalsPage::OutputEdit, IoSignalsPage::OutputDuplicate, IoSignalsPage::OutputRemove})
        EXPECT_FALSE(page->Button(id)->IsEnabled());
    EXPECT_TRUE(page->Button(IoSignalsPage::OutputAdd)->IsEnabled());
    d->Destroy();
}

// Two rounds through Save. The first sets the homing and motion fields per second, the second
// reads them back, switches to per minute and turns to an outside switch and backlash
// compensation.
TEST_F(ConfigDialogTest, AxesPageSetsEveryHomingAndMotionFieldAndReadsItBack)
{
    using D = ConfigDialog;
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_EQ(d.AxisSelector()->GetStringSelection(), "X");
        EXPECT_FALSE(d.AxisField(D::BacklashField)->IsEnabled()) << "compensation is off";
        // Has to come before the position is typed, since that field is enabled for an inside
        // switch.
        Choose(d.HomeSwitchChoice(), 4); // inside max. position
        EXPECT_TRUE(d.AxisField(D::HomePositionField)->IsEnabled());
        Type(d.AxisField(D::HomePositionField), "450");
        Type(d.AxisField(D::HomeToleranceField), "0.5");
        Type(d.AxisField(D::HomeOffsetField), "-3"); // below 0 only for an inside switch
        Type(d.AxisField(D::MaxJerkField), "5");
        GuiAct::Check(*d.AxisBox(D::InchingBox), true);
        EXPECT_TRUE(d.AxisField(D::InchingField)->IsEnabled());
        Type(d.AxisField(D::InchingField), "2");
        GuiAct::Check(*d.AxisBox(D::HomeExcludeBox), true);
        GuiAct::Check(*d.AxisBox(D::ExcludeG28Box), true);
        EXPECT_FALSE(d.AxisBox(D::SlaveInvertedBox)->IsEnabled()) << "X has no slave";
        EXPECT_FALSE(d.OutputTypeChoice()->IsEnabled());
    }));
    const AxisParams& x = Context().Settings().Current()->axes->Axis[0];
    EXPECT_EQ(x.HomeSwitchMode, 4);
    EXPECT_DOUBLE_EQ(x.HomePosition, 450);
    EXPECT_DOUBLE_EQ(x.RefTolerance, 0.5);
    EXPECT_DOUBLE_EQ(x.RefOffset, -3);
    // The jerk field of the page is stored as MaxJumpVel, the velocity jump.
    EXPECT_DOUBLE_EQ(x.MaxJumpVel, 5);
    EXPECT_DOUBLE_EQ(x.RefInching, 2);
    EXPECT_TRUE(x.HomeExclude);
    EXPECT_TRUE(x.ExcludeG28);
    const std::string file = ReadText(m_parameterPath);
    EXPECT_NE(file.find("HomeSwitchMode"), std::string::npos) << file;

    // Backlash once compensation is on; per minute the velocities scale.
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_EQ(d.HomeSwitchChoice()->GetSelection(), 4);
        EXPECT_EQ(d.AxisField(D::HomePositionField)->GetValue(), "450.0");
        EXPECT_EQ(d.AxisField(D::HomeOffsetField)->GetValue(), "-3.0");
        EXPECT_TRUE(d.AxisBox(D::InchingBox)->GetValue());
        EXPECT_TRUE(d.AxisBox(D::ExcludeG28Box)->GetValue());
        // Per minute the shown values grow by 60: inching 2 becomes 120.0 and the jump 5 becomes
        // 300.0. What is stored stays per second, as the last check confirms.
        Choose(d.VelocityUnitChoice(), 1);
        EXPECT_EQ(d.AxisField(D::InchingField)->GetValue(), "120.0");
        EXPECT_EQ(d.AxisField(D::MaxJerkField)->GetValue(), "300.0");
        Choose(d.HomeSwitchChoice(), 1); // outside: no negative offset
        // The stored -3 is not allowed for an outside switch and is set to 0 as soon as the switch
        // is chosen, without waiting for Save.
        EXPECT_EQ(d.AxisField(D::HomeOffsetField)->GetValue(), "0.0");
        EXPECT_FALSE(d.AxisField(D::HomePositionField)->IsEnabled());
        // The dialog offers no accessor for this choice, so it is found among the gantry choice's
        // neighbours by one of its entries. Rewording that entry breaks the search.
        wxChoice* backlash = nullptr;
        for (wxWindow* w : d.GantryChoice()->GetParent()->GetChildren())
            if (auto* c = dynamic_cast<wxChoice*>(w); c && c->FindString("on, Z up/down") != wxNOT_FOUND)
                backlash = c;
        ASSERT_NE(backlash, nullptr);
        Choose(backlash, 1);
        EXPECT_TRUE(d.AxisField(D::BacklashField)->IsEnabled());
        Type(d.AxisField(D::BacklashField), "0.05");
    }));
    const AxisParams& again = Context().Settings().Current()->axes->Axis[0];
    EXPECT_EQ(again.HomeSwitchMode, 1);
    EXPECT_DOUBLE_EQ(again.RefOffset, 0);
    EXPECT_DOUBLE_EQ(again.Backlash, 0.05);
    EXPECT_DOUBLE_EQ(again.RefInching, 2) << "stored per second";
}

// A value outside its range blocks the three ways of leaving the axis: selecting another axis,
// changing the machine kind and saving. Each has to tell and then put its own control back, so
// that the shown axis and the model still belong together.
TEST_F(ConfigDialogTest, AxisValueOutOfRangeKeepsTheAxisShownAndRefusesSave)
{
    using D = ConfigDialog;
    struct Case {
        int field;
        const char* text;
        const char* label;
    };
    // Each text lies just outside its field's range or, for the homing velocity, is empty.
    const Case cases[] = {
        {D::ResolutionField, "0.5", "Resolution"},          {D::RefVelocityField, "", "homing Velocity"},
        {D::StopAccelerField, "0", "EStop Acceleration"},   {D::HomeToleranceField, "0", "Home Switch Tolerance"},
        {D::HomeOffsetField, "-5", "Home Offset (master)"}, {D::MaxJerkField, "101", "max. Velocity jump"},
    };
    const auto before = Context().Settings().Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            Type(d->AxisField(c.field), c.text);
            std::string told;
            const auto tell = [&told](wxDialog& box) { told = MessageOf(box); };
            // Another axis is not shown while this one holds the value.
            Dialogs().Answer("Axis Configuration", wxID_OK, tell);
            Choose(d->AxisSelector(), 1);
            EXPECT_EQ(d->AxisSelector()->GetStringSelection(), "X");
            EXPECT_NE(told.find(c.label), std::string::npos) << told;
            // Nor does another machine kind reassign the axes.
            Dialogs().Answer("Axis Configuration", wxID_OK);
            // The kind choice had already moved when the refusal came, so it has to be set back
            // and the model must still have the old kind.
            Choose(d->KindChoice(), MachineKinds::PlasmaCutter);
            EXPECT_EQ(d->KindChoice()->GetSelection(), MachineKinds::MillingMachine);
            EXPECT_EQ(d->Model().Kind(), MachineKinds::MillingMachine);
            // Emptied so that the check after Save cannot pass on the text of the first message.
            told.clear();
            Dialogs().Answer("Axis Configuration", wxID_OK, tell);
            GuiAct::Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "Save refused";
            EXPECT_NE(told.find(c.label), std::string::npos) << told;
            EXPECT_EQ(d->Notebook()->GetSelection(), ConfigDialog::AxesPage);
            EXPECT_EQ(d->AxisField(c.field)->GetValue(), c.text) << "the edit stays";
            Dialogs().Answer("Save Configuration", wxID_YES);
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
    // Same object as before the loop: none of the refused saves published anything.
    EXPECT_EQ(Context().Settings().Current(), before);
    EXPECT_EQ(ReadText(m_parameterPath), "");
}

TEST_F(ConfigDialogTest, TypedAxisValuesAreKeptWhole)
{
    // Neither a minus nor a digit beyond the range is dropped while typing,
    // nor is the value cut when the field is left: Save refuses it with the
    // field named, the page shown, and stores nothing.
    using D = ConfigDialog;
    struct Case {
        int field;
        const char* typed;
        const char* label;
        const char* told;  // beyond the label
        // Cancel also reads the axis back, so it may bring up axis messages before the question
        // about dropping edits. A wrong count leaves either an unexpected box or an unused answer.
        int boxesOnCancel; // Cancel's axis check asks or tells first
    };
    // The limit of 16000 in the last row comes from the step output: 1600000 steps/s at 100 steps
    // per unit. The rows where another value is at fault name the field that is too low, so typing
    // 600 as maximum velocity complains about the work acceleration of 500.
    const Case cases[] = {
        {D::MaxVelocityField, "-5", "X max. Velocity", "-5.0 is outside", 1},
        {D::WorkAccelerField, "99999999", "X work Acceleration", "99999999.0 is outside", 0},
        {D::MaxVelocityField, "0.05", "X max. Velocity", "0.05 is outside", 1}, // was raised to 0.1 unseen
        {D::RefVelocityField, "0.005", "X homing Velocity", "0.005 is outside", 0},
        {D::ResolutionField, "12-5", "X Resolution", "not a number", 0},
        {D::ResolutionField, "4O.5", "X Resolution", "not a number", 0}, // the letter was dropped
        {D::ResolutionField, "1e400", "X Resolution", "not a number", 0},
        // Within their own ranges, but ruled out by another value: the store
        // raised the EStop and work accelerations, the axis check cut the
        // velocity to the step output (and then to the ramp time).
        {D::WorkAccelerField, "99999", "X EStop Acceleration", "1000.0 is below 99999.0", 0},
        {D::MaxVelocityField, "600", "X work Acceleration", "500.0 is below 600.0", 0},
        {D::MaxVelocityField, "20000", "X max. Velocity", "20000.0 is above 16000.0", 2},
    };
    const auto before = Context().Settings().Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            d->Notebook()->SetSelection(ConfigDialog::AxesPage);
            // The typed text must come back unchanged even after the field was left.
            EXPECT_EQ(TypeKeys(d->AxisField(c.field), c.typed), c.typed);
            // Moves to another page, so the return to the Axes page after the refusal is the
            // dialog's doing.
            d->Notebook()->SetSelection(ConfigDialog::GeneralPage);
            std::string told;
            Dialogs().Answer("Axis Configuration", wxID_OK, [&told](wxDialog& box) { told = MessageOf(box); });
            GuiAct::Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "Save refused";
            // With quotes and colon, so that the label is matched as a whole and not as part of a
            // longer sentence.
            EXPECT_NE(told.find("\"" + std::string(c.label) + "\": "), std::string::npos) << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_EQ(d->Notebook()->GetSelection(), ConfigDialog::AxesPage);
            EXPECT_EQ(d->AxisField(c.field)->GetValue(), c.typed) << "the edit stays as typed";
            // These answers stand in the queue before the one for "Save Configuration", in the
            // order the boxes appear.
            for (int k = 0; k < c.boxesOnCancel; ++k)
                Dialogs().Answer("Axis Configuration", wxID_NO);
            Dialogs().Answer("Save Configuration", wxID_YES);
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
    EXPECT_EQ(Context().Settings().Current(), before);
    EXPECT_EQ(ReadText(m_parameterPath), "");
}

TEST_F(ConfigDialogTest, AxisValuesTheStoreWouldChangeAreRefusedOnTheirAxis)
{
    // A home switch outside the travel, or a travel left inverted after No
    // to the swap: the store would have moved them. Save names the field on
    // its axis, even when another axis is shown.
    using D = ConfigDialog;
    struct Case {
        const char* axis;
        std::vector<std::pair<int, const char*>> typed;
        int homeSwitch; // "Home Switch at", -1 as it is
        // Asked when the axis is left and again on Cancel, so the answers are queued twice below.
        int questions;  // answered No, each time the axis is read back
        const char* label;
        const char* values; // typed, then the bound
    };
    const Case cases[] = {
        {"X", {{D::HomePositionField, "900"}}, 4, 0, "X Home Switch Position", "900.0 is above 500.0"},
        {"Y", {{D::HomePositionField, "-5"}}, 3, 0, "Y Home Switch Position", "-5.0 is below 0.0"},
        {"X", {{D::MinPositionField, "600"}}, -1, 1, "X max. Position", "500.0 is below 600.0"},
    };
    const auto before = Context().Settings().Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            // The axis is chosen before typing, as the fields show one axis at a time.
            Choose(d->AxisSelector(), d->AxisSelector()->FindString(c.axis));
            if (c.homeSwitch >= 0)
                Choose(d->HomeSwitchChoice(), c.homeSwitch);
            for (const auto& [field, text] : c.typed)
                EXPECT_EQ(TypeKeys(d->AxisField(field), text), text);
            // Saved from another axis and page: the refused one comes back.
            for (int k = 0; k < c.questions; ++k)
                Dialogs().Answer("Axis Configuration", wxID_NO);
            // Any other axis will do: the first one, or the second when the refused axis is itself
            // the first.
            Choose(d->AxisSelector(), d->AxisSelector()->FindString(c.axis) == 0 ? 1 : 0);
            d->Notebook()->SetSelection(ConfigDialog::GeneralPage);
            std::string told;
            // The box has another title than in the tests before. There the fault was in the shown
            // field; here it is found when the whole configuration is checked for saving.
            Dialogs().Answer("Save Configuration", wxID_OK, [&told](wxDialog& box) { told = MessageOf(box); });
            GuiAct::Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "Save refused";
            EXPECT_NE(told.find("\"" + std::string(c.label) + "\": "), std::string::npos) << told;
            EXPECT_NE(told.find(c.values), std::string::npos) << told;
            EXPECT_NE(told.find("nothing was saved"), std::string::npos) << told;
            // The label ends in a quote before the colon, so "Position:" could come only from a
            // raw key such as the one used in the file.
            EXPECT_EQ(told.find("Position:"), std::string::npos) << "no internal key: " << told;
            EXPECT_EQ(d->Notebook()->GetSelection(), ConfigDialog::AxesPage);
            EXPECT_EQ(d->AxisSelector()->GetStringSelection(), c.axis);
            for (const auto& [field, text] : c.typed)
                EXPECT_EQ(d->AxisField(field)->GetValue(), wxString(text) + ".0") << "the typed value, shown again";
            for (int k = 0; k < c.questions; ++k)
                Dialogs().Answer("Axis Configuration", wxID_NO);
            Dialogs().Answer("Save Configuration", wxID_YES);
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
    EXPECT_EQ(Context().Settings().Current(), before);
    EXPECT_EQ(ReadText(m_parameterPath), "");
}

// Values are typed key by key and must arrive in the store unrounded. Two fields follow others:
// the home position copies the limit of an outside switch, and the inching velocity shows a tenth
// of the homing velocity while its box is clear.
TEST_F(ConfigDialogTest, TypedAxisValuesAreStoredExactlyAndDerivedOnesShowAsTyped)
{
    using D = ConfigDialog;
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_EQ(TypeKeys(d.AxisField(D::MaxVelocityField), "250.5"), "250.5");
        // For a moment this lies above the stop acceleration, until the next line raises that one
        // to 2500. The order is harmless because the two are compared on saving.
        EXPECT_EQ(TypeKeys(d.AxisField(D::WorkAccelerField), "2000"), "2000");
        EXPECT_EQ(TypeKeys(d.AxisField(D::StopAccelerField), "2500"), "2500");
        EXPECT_EQ(TypeKeys(d.AxisField(D::MinPositionField), "-12.25"), "-12.25");
        // An outside switch sits at the limit it names, as typed.
        Choose(d.HomeSwitchChoice(), 2);
        EXPECT_EQ(TypeKeys(d.AxisField(D::MaxPositionField), "480"), "480");
        // Copied as typed, 480 and not 480.0, because it follows each key.
        EXPECT_EQ(d.AxisField(D::HomePositionField)->GetValue(), "480");
        // Unticked, the inching velocity shows the default of the homing one.
        EXPECT_FALSE(d.AxisBox(D::InchingBox)->GetValue());
        EXPECT_EQ(TypeKeys(d.AxisField(D::RefVelocityField), "30"), "30");
        // 30 / 10. The store keeps 0 for it, which means that the default applies, so a later
        // change of the homing velocity still carries over.
        EXPECT_EQ(d.AxisField(D::InchingField)->GetValue(), "3.0");
    }));
    const AxisParams& x = Context().Settings().Current()->axes->Axis[0];
    EXPECT_DOUBLE_EQ(x.MaxVelocity, 250.5);
    EXPECT_DOUBLE_EQ(x.WorkAcceler, 2000);
    EXPECT_DOUBLE_EQ(x.StopAcceler, 2500);
    EXPECT_DOUBLE_EQ(x.MinPosition, -12.25);
    EXPECT_DOUBLE_EQ(x.MaxPosition, 480);
    EXPECT_DOUBLE_EQ(x.HomePosition, 480);
    EXPECT_DOUBLE_EQ(x.RefVelocity, 30);
    EXPECT_DOUBLE_EQ(x.RefInching, 0) << "the default";
    const std::string file = ReadText(m_parameterPath);
    EXPECT_NE(file.find("StopAcceler_00=2500.0"), std::string::npos) << file;
    EXPECT_NE(file.find("WorkAcceler_00=2000.0"), std::string::npos) << file;

    // Per minute, a typed velocity is stored per second.
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        Choose(d.VelocityUnitChoice(), 1);
        // 250.5 * 60 = 15030. The 6000 typed next goes back the other way, 6000 / 60 = 100.
        EXPECT_EQ(d.AxisField(D::MaxVelocityField)->GetValue(), "15030.0");
        EXPECT_EQ(TypeKeys(d.AxisField(D::MaxVelocityField), "6000"), "6000");
    }));
    EXPECT_DOUBLE_EQ(Context().Settings().Current()->axes->Axis[0].MaxVelocity, 100);
}

// The same promise as for the axis fields, on other pages: typing is not filtered, a value out of
// range is refused on Save with its name, and the page it belongs to comes forward with the text
// untouched.
TEST_F(ConfigDialogTest, VariablesKeepoutAndThcVoltagesAreKeptAsTypedAndRefusedOutsideTheirRange)
{
    Publish(MachineKinds::PlasmaCutter);
    struct Case {
        const char* name;
        // Brings the page into the state in which the field can be used, then returns the field.
        // It runs inside the open dialog, so it may click and select.
        std::function<wxTextCtrl*(ConfigDialog&)> type; // the field typed into
        const char* typed;
        const char* told;
        int page;
    };
    // The plasma kind published above is needed for the last case, whose fields are enabled for
    // that kind. There each voltage is in range by itself; the maximum of 100 fails against the
    // minimum of 150.
    const Case cases[] = {
        {"variable",
         [](ConfigDialog& d) {
             d.VariableListCtrl()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
             FlushGui(&d);
             return d.VariableField();
         },
         "123456", "\"#953 ", ConfigDialog::VariablesPage},
        {"keep-out face",
         [](ConfigDialog& d) {
             Click(d.KeepoutFace(KeepoutArea::LowerX), true);
             return d.KeepoutField(KeepoutArea::LowerX);
         },
         "-12345", "\"lower Limit X\": -12345.0 is outside", ConfigDialog::VariablesPage},
        {"THC voltages",
         [](ConfigDialog& d) {
             GuiAct::Check(*d.FlagBoxOf("ThcUseLimits"), true);
             EXPECT_EQ(TypeKeys(d.NumberFieldOf("ThcMinVolt"), "150"), "150");
             return d.NumberFieldOf("ThcMaxVolt");
         },
         "100", "\"THC max. Voltage\": 100.0 is below 150.0", ConfigDialog::SpecialPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            wxTextCtrl* field = c.type(*d);
            ASSERT_TRUE(field->IsEnabled());
            EXPECT_EQ(TypeKeys(field, c.typed), c.typed) << "nothing dropped while typing";
            d->Notebook()->SetSelection(ConfigDialog::GeneralPage);
            std::string told;
            Dialogs().Answer("Save Configuration", wxID_OK, [&told](wxDialog& box) { told = MessageOf(box); });
            GuiAct::Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal()) << "Save refused";
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_NE(told.find("nothing was saved"), std::string::npos) << told;
            EXPECT_EQ(d->Notebook()->GetSelection(), c.page);
            // Lets the page change and its pending events finish, so a late rewrite of the field
            // would be caught by the comparison.
            FlushGui(d);
            EXPECT_EQ(field->GetValue(), c.typed) << "the edit stays as typed";
            Dialogs().Answer("Save Configuration", wxID_YES);
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
    EXPECT_EQ(ReadText(m_parameterPath), "") << "nothing was written";
    // The refused saves did not get as far as passing variables on.
    EXPECT_TRUE(m_typedVariables.empty());
}

TEST_F(ConfigDialogTest, HandwheelTextWithoutANumberIsRefusedNotStoredAsOne)
{
    ConfigDialog* d = Open();
    d->BindSaver(m_saver.get());
    Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
        wxComboBox* fast = d->WheelCombo(0);
        fast->SetValue("fast");
        // Free text has no position in the list. The save must then read it as a number, and a
        // text without one must not quietly become 0 or an entry of the table.
        ASSERT_EQ(fast->GetSelection(), wxNOT_FOUND);
        d->Notebook()->SetSelection(ConfigDialog::GeneralPage);
        std::string told;
        Dialogs().Answer("Save Configuration", wxID_OK, [&told](wxDialog& box) { told = MessageOf(box); });
        GuiAct::Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal()) << "Save refused";
        EXPECT_NE(told.find("\"Handwheel Linear fast speed\": \"fast\" is not a number"), std::string::npos) << told;
        EXPECT_EQ(d->Notebook()->GetSelection(), ConfigDialog::JogPage);
        // A typed number with its unit is taken.
        fast->SetValue("250 mm/min");
        Dialogs().Answer("Important", wxID_OK);
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(d->ShowModal(), wxID_OK);
    d->Destroy();
    const HandwheelLevel& level = Context().Settings().Current()->axes->WheelLevels[0];
    // -1 marks a level that uses its own speed instead of an entry of the jog table, so the 250
    // stands in Speed.
    EXPECT_EQ(level.SpeedIndex, -1);
    EXPECT_DOUBLE_EQ(level.Speed, 250);
}

// One value outside the range for each field, spread over four pages. A new number field with a
// range can be covered by adding a row with its key, its label and its page.
TEST_F(ConfigDialogTest, PageNumberOutOfRangeIsRefusedWithTheFieldNamed)
{
    struct Case {
        const char* key;
        const char* text;
        const char* label;
        int page;
    };
    const Case cases[] = {
        {"MaxStopAngle", "120", "Exact Stop Angle Limit", ConfigDialog::ExtrasPage},
        {"PwmFreq", "0.01", "PWM frequency", ConfigDialog::ExtrasPage},
        {"SpindleRamp", "-1", "Spindle Ramp Time", ConfigDialog::ExtrasPage},
        {"DefaultFeed", "0", "Default Feed rate", ConfigDialog::ExtrasPage},
        {"MaxS", "2000000", "max. Spindle Speed", ConfigDialog::ExtrasPage},
        {"DefaultRotDia", "2500", "Workpiece Diameter", ConfigDialog::SpecialPage},
        {"ThcDeadband", "11", "THC Deadband", ConfigDialog::SpecialPage},
        {"SafeZLevel", "1000", "Safe Z level", ConfigDialog::SafetyPage},
        {"BrakeDelay", "3", "Holding brake delay", ConfigDialog::SafetyPage},
        {"LubePulsSecs", "100", "Lubrication pulse", ConfigDialog::MaintenancePage},
        {"MaintTotDays", "10000", "total elapsed time", ConfigDialog::MaintenancePage},
        {"LubeDistM", "abc", "distance", ConfigDialog::MaintenancePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ConfigDialog* d = Open();
        d->BindSaver(m_saver.get());
        // Checked before the dialog is shown, as the handler below uses the field without asking
        // again.
        ASSERT_NE(d->NumberFieldOf(c.key), nullptr);
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            Type(d->NumberFieldOf(c.key), c.text);
            Dialogs().Answer("Save Configuration", wxID_OK, [&](wxDialog& box) {
                EXPECT_NE(MessageOf(box).find(c.label), std::string::npos) << MessageOf(box);
                EXPECT_NE(MessageOf(box).find("nothing was saved"), std::string::npos) << MessageOf(box);
            });
            GuiAct::Press(dialog, wxID_OK);
            EXPECT_TRUE(dialog.IsModal());
            // The test opens on the first page and does not turn the pages itself, so the refusal
            // has to bring up the right one.
            EXPECT_EQ(d->Notebook()->GetSelection(), c.page);
            Dialogs().Answer("Save Configuration", wxID_YES);
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
    EXPECT_EQ(ReadText(m_parameterPath), "") << "nothing was written";
}

TEST_F(ConfigDialogTest, ExtrasRampNozzlesZeroAllAndTheCvAccelerationCap)
{
    AxisParameters axes = PlausibleAxes();
    // Lower than the other two, which makes the cap visible: the stored 5000 for the CV
    // acceleration may not exceed it.
    axes.Axis[1].StopAcceler = 800; // the smallest of X, Y and Z
    Context().Settings().PublishAxisParameters(axes);
    GeneralSettings general = *Context().Settings().Current()->general;
    general.CvAccLimited = true;
    general.CvAcceler = 5000;
    general.DisplayF = false;
    Context().Settings().PublishGeneralSettings(general);
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_FALSE(d.FlagBoxOf("DisplayOvr")->IsEnabled()) << "offered only with the feed rate shown";
        wxTextCtrl* cv = d.NumberFieldOf("CvAcceler");
        EXPECT_TRUE(cv->IsEnabled());
        // The capping happens on opening; nothing was typed yet.
        EXPECT_EQ(cv->GetValue(), "800.0") << "capped at the smallest stop acceleration";
        GuiAct::Check(*d.CvAccelerationBox(), false);
        EXPECT_FALSE(cv->IsEnabled());
        Type(d.NumberFieldOf("SpindleRamp"), "2.5");
        Choose(d.IndexChoiceOf("MistNozzles"), 2);
        GuiAct::Check(*d.FlagBoxOf("HideZeroAll"), true);
    }));
    const GeneralSettings& g = *Context().Settings().Current()->general;
    EXPECT_DOUBLE_EQ(g.SpindleRamp, 2.5);
    EXPECT_EQ(g.MistNozzles, 2);
    EXPECT_TRUE(g.HideZeroAll);
    EXPECT_FALSE(g.CvAccLimited);
    // Switching the limit off greys the field but does not clear it, so the capped value is stored
    // together with the flag.
    EXPECT_DOUBLE_EQ(g.CvAcceler, 800);

    ConfigDialog* reopened = Open();
    EXPECT_EQ(reopened->NumberFieldOf("SpindleRamp")->GetValue(), "2.5");
    EXPECT_EQ(reopened->IndexChoiceOf("MistNozzles")->GetSelection(), 2);
    EXPECT_TRUE(reopened->FlagBoxOf("HideZeroAll")->GetValue());
    // 800 is in the store, yet 500.0 is shown: with the limit off, the field displays what applies
    // then, not the stored number.
    EXPECT_EQ(reopened->NumberFieldOf("CvAcceler")->GetValue(), "500.0") << "unlimited: the smallest work acceleration";
    reopened->Destroy();
}

// The drum axis is stored as a number: 0 for Y, 1 for X and -1 for the third button. Each
// projection enables the position field of its own axis and disables the other, so the button is
// picked before the position is typed.
TEST_F(ConfigDialogTest, SpecialDrumProjectionAndThcActivationAreSaved)
{
    Publish(MachineKinds::PlasmaCutter);
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_TRUE(d.DrumAxisButton(0)->GetValue()) << "a stored 0 projects Y onto A";
        EXPECT_TRUE(d.NumberFieldOf("DrumPosY")->IsEnabled());
        EXPECT_FALSE(d.NumberFieldOf("DrumPosX")->IsEnabled());
        Pick(d.DrumAxisButton(1));
        EXPECT_TRUE(d.NumberFieldOf("DrumPosX")->IsEnabled());
        EXPECT_FALSE(d.NumberFieldOf("DrumPosY")->IsEnabled());
        Type(d.NumberFieldOf("DrumPosX"), "-120.5");
        Choose(d.IndexChoiceOf("ThcAutoMode"), 1);
    }));
    EXPECT_EQ(Context().Settings().Current()->axes->DrumAxis, 1);
    EXPECT_DOUBLE_EQ(Context().Settings().Current()->axes->DrumPos.x, -120.5);
    EXPECT_EQ(Context().Settings().Current()->general->ThcAutoMode, 1);

    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_TRUE(d.DrumAxisButton(1)->GetValue());
        EXPECT_EQ(d.IndexChoiceOf("ThcAutoMode")->GetSelection(), 1);
        // -1 has to survive the save as a value of its own and must not fall back to 0, which
        // would mean Y.
        Pick(d.DrumAxisButton(-1));
    }));
    EXPECT_EQ(Context().Settings().Current()->axes->DrumAxis, -1);
}

TEST_F(ConfigDialogTest, SafetyLiftZAfterCoordinateResetIsSaved)
{
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_FALSE(d.FlagBoxOf("SaveZReset")->GetValue());
        GuiAct::Check(*d.FlagBoxOf("SaveZReset"), true);
        Type(d.NumberFieldOf("SafeZLevel"), "-12.5");
    }));
    // The flag belongs to the general settings and the height to the axis parameters, so the page
    // has to write into both groups.
    EXPECT_TRUE(Context().Settings().Current()->general->SaveZReset);
    EXPECT_DOUBLE_EQ(Context().Settings().Current()->axes->SafeZLevel, -12.5);
    EXPECT_NE(ReadText(m_parameterPath).find("SaveZReset=1"), std::string::npos);
    ConfigDialog* reopened = Open();
    EXPECT_TRUE(reopened->FlagBoxOf("SaveZReset")->GetValue());
    reopened->Destroy();
}

// Choosing an entry runs its handler each time, so a warning must be tied to one entry and not to
// the change itself.
TEST_F(ConfigDialogTest, GeneralWarnsOnG53AndBetaVersionsAndOpensTheWatchChooser)
{
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        Dialogs().Answer("Warning", wxID_OK,
                         [](wxDialog& box) { EXPECT_NE(MessageOf(box).find("all macros"), std::string::npos); });
        // Entry 1 brings the warning; entry 2 right after it must not, as no second answer is
        // queued.
        Choose(d.GeneralChoice(ConfigDialog::G53Choice), 1);
        Choose(d.GeneralChoice(ConfigDialog::G53Choice), 2); // automatic: no warning
        Dialogs().Answer("Warning - beta versions", wxID_OK);
        Choose(d.GeneralChoice(ConfigDialog::UpdateChoice), 2);
        Choose(d.GeneralChoice(ConfigDialog::UpdateChoice), 1);
        // Both warnings were used up. The backup advice is queued by EditAndSave after this lambda
        // and does not count here.
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_TRUE(d.WatchFolderField()->IsEmpty());
        // The folder chooser is looked up by its class name and not by a title.
        Dialogs().Answer("wxDirDialog", wxID_CANCEL);
        GuiAct::Press(d, d.WatchFolderButton()->GetId());
        EXPECT_TRUE(d.WatchFolderField()->IsEmpty()) << "cancelled: nothing chosen";
    }));
    EXPECT_EQ(Context().Settings().Current()->general->ModalG53, 2);
    EXPECT_EQ(Context().Settings().Current()->general->UpdateType, 1);
}

TEST_F(ConfigDialogTest, MaintenanceEnterTicksTheBoxAndThePdfBoxDecidesTheFile)
{
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        // All five intervals start switched off, so a box found ticked later was ticked by Enter.
        for (int row = 0; row < 5; ++row)
            EXPECT_FALSE(d.MaintenanceBox(row)->GetValue());
        Type(d.MaintenanceField(0), "500");
        // Enter takes the value over and ticks the box in one go. Typing alone does not, which the
        // 90 in row 2 shows: it is dropped and 0 is saved.
        GuiAct::Enter(*d.MaintenanceField(0));
        EXPECT_TRUE(d.MaintenanceBox(0)->GetValue());
        Type(d.MaintenanceField(2), "90"); // no Enter: the box stays clear, 0 is saved
        Type(d.MaintenanceField(4), "250");
        GuiAct::Enter(*d.MaintenanceField(4));
        Type(d.NumberFieldOf("LubePulsSecs"), "1.5");
        Type(d.PdfNameField(), "service.pdf");
        GuiAct::Enter(*d.PdfNameField());
        EXPECT_TRUE(d.PdfBox()->GetValue());
    }));
    const GeneralSettings& g = *Context().Settings().Current()->general;
    EXPECT_DOUBLE_EQ(g.MaintOpHours, 500);
    EXPECT_DOUBLE_EQ(g.LubeOpMins, 0);
    EXPECT_DOUBLE_EQ(g.LubeDistM, 250);
    EXPECT_DOUBLE_EQ(g.LubePulsSecs, 1.5);
    EXPECT_EQ(g.MaintPdfName, "service.pdf");

    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_TRUE(d.MaintenanceBox(0)->GetValue());
        EXPECT_EQ(d.MaintenanceField(0)->GetValue(), "500.0");
        EXPECT_TRUE(d.PdfBox()->GetValue()) << "a stored file sets the box";
        // The other direction: Enter on a 0 clears the box, as an interval of 0 means that none is
        // set.
        Type(d.MaintenanceField(0), "0");
        GuiAct::Enter(*d.MaintenanceField(0));
        EXPECT_FALSE(d.MaintenanceBox(0)->GetValue());
        GuiAct::Check(*d.PdfBox(), false);
    }));
    EXPECT_DOUBLE_EQ(Context().Settings().Current()->general->MaintOpHours, 0);
    // Clearing the box empties the stored name, even though the field still had the text when the
    // box was cleared.
    EXPECT_EQ(Context().Settings().Current()->general->MaintPdfName, "");
}

// The table holds five entries. A sixth must be refused before a value is asked for; adding first
// and sorting afterwards would push the largest speed out.
TEST_F(ConfigDialogTest, JogAddOnAFullTableIsRefusedAndDropsNothing)
{
    AxisParameters axes = *Context().Settings().Current()->axes;
    const double speeds[] = {10, 20, 30, 40, 50};
    std::copy(std::begin(speeds), std::end(speeds), axes.JogSpeed);
    axes.JogStep[0] = 0.1;
    Context().Settings().PublishAxisParameters(axes);
    ConfigDialog* d = Open();
    Dialogs().Answer("Jog Speeds", wxID_OK,
                     [](wxDialog& box) { EXPECT_NE(MessageOf(box).find("five entries"), std::string::npos); });
    GuiAct::Press(*d, d->AddSpeedButton()->GetId());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "told, nothing asked";
    EXPECT_EQ(d->SpeedList()->GetCount(), 5u);
    // The last entry is the one that would be lost.
    EXPECT_EQ(d->SpeedList()->GetString(4), "50.0 mm/min");
    // Out of range and repeated values are refused too.
    for (const char* typed : {"0.00001", "0.1"}) {
        // The entry box and the message that follows have the same title, so the order in which
        // the two are queued matters.
        Dialogs().Expect("Jog Step Sizes", [typed](wxDialog& entry) {
            static_cast<wxTextEntryDialog&>(entry).SetValue(typed);
            GuiAct::Press(entry, wxID_OK);
        });
        Dialogs().Answer("Jog Step Sizes", wxID_OK);
        GuiAct::Press(*d, d->AddStepButton()->GetId());
        EXPECT_EQ(d->StepList()->GetCount(), 2u) << typed; // 0.1 and "continous"
    }
    SaveAnswering(d, false);
    d->Destroy();
    const AxisParameters& saved = *Context().Settings().Current()->axes;
    EXPECT_DOUBLE_EQ(saved.JogSpeed[4], 50);
    // The second place is still free: neither refused value was stored.
    EXPECT_DOUBLE_EQ(saved.JogStep[1], 0);
}

// The sliders count in coarse steps: one step is 5 % for the acceleration and 10 ms for the
// filter. The labels show the stored numbers, so 35 and 120 must appear on opening although no
// slider has been moved.
TEST_F(ConfigDialogTest, WheelSlidersShowWhatTheySetAndOnlyThePositionModeIsOffered)
{
    AxisParameters axes = *Context().Settings().Current()->axes;
    axes.WheelAccFactor = 35;
    axes.WheelFilterTime = 120;
    axes.WheelVelMode = true; // no velocity mode is built
    Context().Settings().PublishAxisParameters(axes);
    ConfigDialog* d = Open();
    EXPECT_EQ(d->WheelAccText()->GetLabel(), "35 %");
    EXPECT_EQ(d->WheelFilterText()->GetLabel(), "120 ms");
    EXPECT_TRUE(d->WheelPositionMode()->GetValue());
    EXPECT_FALSE(d->WheelVelocityMode()->GetValue());
    EXPECT_FALSE(d->WheelVelocityMode()->IsEnabled());
    // Moving a slider from code sends no event, and the label is written by the event's handler.
    const auto drag = [](wxSlider* slider, int position) {
        slider->SetValue(position);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetEventObject(slider);
        moved.SetInt(position);
        slider->ProcessWindowEvent(moved);
    };
    // Lowest and highest positions first, then the pair that is saved: 9 * 5 = 45 % and 3 * 10 =
    // 30 ms.
    const struct {
        int acc, filter;
        const char *accText, *filterText;
    } cases[] = {{1, 0, "5 %", "0 ms"}, {20, 25, "100 %", "250 ms"}, {9, 3, "45 %", "30 ms"}};
    for (const auto& c : cases) {
        drag(d->WheelAccSlider(), c.acc);
        drag(d->WheelFilterSlider(), c.filter);
        EXPECT_EQ(d->WheelAccText()->GetLabel(), c.accText);
        EXPECT_EQ(d->WheelFilterText()->GetLabel(), c.filterText);
    }
    SaveAnswering(d, false);
    d->Destroy();
    const AxisParameters& saved = *Context().Settings().Current()->axes;
    EXPECT_DOUBLE_EQ(saved.WheelAccFactor, 45);
    EXPECT_EQ(saved.WheelFilterTime, 30);
    // The stored velocity mode is replaced on saving, since the dialog showed the position mode as
    // selected.
    EXPECT_FALSE(saved.WheelVelMode);
}

TEST_F(ConfigDialogTest, CalculatorsOpenFromTheAxesPageAndTheStepResultComesBack)
{
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        // Cancelling the first calculator must leave the resolution alone; the second one still
        // starts from 100.0.
        Dialogs().Expect("Calculation of axis parameters", [](wxDialog& calc) { GuiAct::Press(calc, wxID_CANCEL); });
        GuiAct::Press(d, d.DriveCalculatorButton()->GetId());
        Dialogs().Expect("Simple Step Calculator", [](wxDialog& calc) {
            auto& step = dynamic_cast<StepCalcDlg&>(calc);
            EXPECT_EQ(step.OldResolution()->GetValue(), "100.0");
            GuiAct::SetText(step, step.MeasuredDistance()->GetId(), "99.5");
            GuiAct::Press(step, wxID_OK);
        });
        GuiAct::Press(d, d.StepCalculatorButton()->GetId());
        // The corrected resolution is 100 * 100 / 99.5 = 100.502512563: a distance measured too
        // short needs more steps per unit.
        EXPECT_EQ(d.AxisField(ConfigDialog::ResolutionField)->GetValue(), "100.502512563");
    }));
    // The value went through a text with nine decimals, so it is compared with that tolerance.
    EXPECT_NEAR(Context().Settings().Current()->axes->Axis[0].Resolution, 100.502512563, 1e-9);
}

// The column just displays the mode and cannot be changed here. Until a source for the modes is
// bound, all eight rows show the first entry.
TEST_F(ConfigDialogTest, SignalColumnShowsTheStepModeOfEachRow)
{
    ConfigDialog* d = Open();
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(d->RowSignalChoice(row)->GetSelection(), 0);
        EXPECT_FALSE(d->RowSignalChoice(row)->IsEnabled());
    }
    d->BindStepModes([](int row) { return row == 1 ? 2 : 0; });
    EXPECT_EQ(d->RowSignalChoice(1)->GetStringSelection(), "Step/Dir+ MODBUS");
    EXPECT_EQ(d->RowSignalChoice(0)->GetStringSelection(), "Step/Dir incremental");
    d->Destroy();
}

// One dialog goes through three saves: a failed write, a refused value and a success. After the
// first two, the dialog, its fields and the I/O edit have to stay as they were, so that the
// operator can try again without entering anything twice.
TEST_F(ConfigDialogTest, RefusedOrFailedSaveKeepsTheDialogOpenWithEveryEditIoIncluded)
{
    ASSERT_TRUE(m_io.AssignInput(150, FreeIn(), false, "door"));
    m_io.Publish();
    const IoSignalState before = IoSignalState::Capture(m_io);
    const auto published = Context().Settings().Current();
    // A directory where the parameter table goes: its write fails.
    std::filesystem::remove(m_parameterPath);
    // A file cannot be written where a folder of the same name stands, which makes the failure
    // certain without touching access rights.
    std::filesystem::create_directory(m_parameterPath);

    ConfigDialog* d = OpenWithIo();
    d->BindSaver(m_saver.get());
    Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
        Type(d->DescriptionField(), "kept");
        IoSignalsPage* page = d->IoSignals();
        Select(page->Inputs(), RowOf(page->Inputs(), "I150"));
        Press(d, IoSignalsPage::InputRemove);
        ASSERT_EQ(m_io.GetInput(150), nullptr);

        Dialogs().Answer("Save Configuration", wxID_OK, [this](wxDialog& box) {
            EXPECT_NE(MessageOf(box).find("not saved"), std::string::npos) << MessageOf(box);
            EXPECT_NE(MessageOf(box).find(m_parameterPath), std::string::npos) << MessageOf(box);
            // The I/O mapping has been edited by now, so the message must not claim that nothing
            // changed.
            EXPECT_EQ(MessageOf(box).find("Nothing was changed"), std::string::npos) << MessageOf(box);
        });
        GuiAct::Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(d->DescriptionField()->GetValue(), "kept");
        EXPECT_EQ(m_io.GetInput(150), nullptr) << "the I/O edit stays for another try";
        // The store is published only after the file was written; the other order would leave
        // settings in force that the disk does not have.
        EXPECT_EQ(Context().Settings().Current(), published);

        // An active keep-out area whose minimum is above its maximum is refused.
        std::filesystem::remove(m_parameterPath);
        Click(d->KeepoutFace(KeepoutArea::LowerX), true);
        Click(d->KeepoutActive(), true);
        ASSERT_TRUE(d->KeepoutActive()->GetValue());
        // Entered after the area was switched on. Switching on with an inverted pair is refused by
        // the page itself, so this order is what lets the pair reach the check on saving.
        d->KeepoutField(KeepoutArea::LowerX)->SetValue("600");
        Dialogs().Answer("Save Configuration", wxID_OK, [](wxDialog& box) {
            EXPECT_NE(MessageOf(box).find("Keepout"), std::string::npos) << MessageOf(box);
        });
        GuiAct::Press(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(m_io.GetInput(150), nullptr);

        // Put right, the same session saves everything.
        d->KeepoutField(KeepoutArea::LowerX)->SetValue("100");
        Dialogs().Answer("Important", wxID_OK);
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(d->ShowModal(), wxID_OK);
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->MachineDescr, "kept");
    EXPECT_EQ(m_io.GetInput(150), nullptr);
    // The removal of input 150 has become part of the mapping, as closing with Save does not
    // restore it.
    EXPECT_FALSE(IoSignalState::Capture(m_io) == before);
    EXPECT_NE(ReadText(m_parameterPath).find("MachineDescr=kept"), std::string::npos);
}

// Doubling Y gives that axis a slave. The slave's offset and direction are edited on the page of
// the master, so the gantry is chosen first and Y selected after it.
TEST_F(ConfigDialogTest, GantrySlaveOffsetAndDirectionAreSetOnTheDoubledAxis)
{
    using D = ConfigDialog;
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        const int doubleY = d.GantryChoice()->FindString("double Y");
        ASSERT_NE(doubleY, wxNOT_FOUND);
        Choose(d.GantryChoice(), doubleY);
        Choose(d.AxisSelector(), d.AxisSelector()->FindString("Y"));
        ASSERT_EQ(d.AxisSelector()->GetStringSelection(), "Y");
        EXPECT_TRUE(d.AxisField(D::SlaveOffsetField)->IsEnabled());
        EXPECT_TRUE(d.AxisBox(D::SlaveInvertedBox)->IsEnabled());
        Type(d.AxisField(D::SlaveOffsetField), "2.5");
        GuiAct::Check(*d.AxisBox(D::SlaveInvertedBox), true);
    }));
    const auto saved = Context().Settings().Current();
    const int y = saved->mapping->GetChannelOfLetter('Y');
    // Checked before the number is used as an index, as a letter without a channel would give a
    // negative one.
    ASSERT_GE(y, 0);
    EXPECT_NE(saved->mapping->GetSlaveAxis(y), -1);
    EXPECT_DOUBLE_EQ(saved->axes->Axis[y].SlaveOffset, 2.5);
    EXPECT_TRUE(saved->axes->Axis[y].SlaveInverted);
    // Inverting the slave must not spill over to the axis it follows.
    EXPECT_FALSE(saved->axes->Axis[y].DirInverted) << "the master keeps its direction";
}

// Where an arrow of the picture points, told from its ink: X is drawn black,
// Y grey. An arrow lies along the axis its ink spreads most on and points away
// from the other arrow, which stands at the origin.
struct Pointing {
    // One of the two is 1 or -1 and the other 0, with y growing downwards as on screen. {0, 0}
    // means that no arrow could be made out and equals none of the expected directions.
    int x, y;
    bool operator==(const Pointing&) const = default;
};

// Finds the direction from sums over the pixels of each colour. The arrow lies along the axis on
// which its pixels vary more, and its sign is that of its centre minus the other arrow's centre.
// Example: black at x 10 to 19 in one row has a variance of 8.25 along x and 0 along y, so it is
// horizontal; with the grey centre at x = 4 the difference is 14.5 - 4 = 10.5, which gives {1, 0}.
Pointing PointingOf(const wxImage& image, bool xArrow)
{
    struct Ink {
        // Count, sums and sums of squares, enough to get mean and variance in one pass over the
        // picture.
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    } black, grey;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            // Black has all three channels below 40; grey has equal channels within 6 of 0x90.
            // Anything else, such as the background or a softened edge, is left out.
            Ink* ink = r < 40 && g < 40 && b < 40                    ? &black
                       : std::abs(r - 0x90) <= 6 && g == r && b == r ? &grey
                                                                     : nullptr;
            if (!ink)
                continue;
            ink->n += 1;
            ink->sx += x;
            ink->sy += y;
            ink->sxx += double(x) * x;
            ink->syy += double(y) * y;
        }
    // Too few pixels of either colour. This also keeps the divisions below from dividing by zero,
    // for example when the image is empty.
    if (black.n < 10 || grey.n < 10)
        return {0, 0};
    const Ink& own = xArrow ? black : grey;
    const Ink& other = xArrow ? grey : black;
    const double mx = own.sx / own.n, my = own.sy / own.n;
    // Mean of the squares minus square of the mean, for x against y.
    const bool horizontal = own.sxx / own.n - mx * mx > own.syy / own.n - my * my;
    const double away = horizontal ? mx - other.sx / other.n : my - other.sy / other.n;
    const int sign = away > 0 ? 1 : -1;
    return horizontal ? Pointing{sign, 0} : Pointing{0, sign};
}

TEST_F(ConfigDialogTest, OriginCornerShowsWhereXAndYPoint)
{
    struct Case {
        const char* button;
        int orient;
        Pointing x, y; // screen directions, y down
    };
    // Up is {0, -1}. From one corner to the next both arrows turn by a quarter, so a picture that
    // is mirrored instead of turned fails for one of the two.
    const Case cases[] = {{"ID_RADIO_DL", 0, {1, 0}, {0, -1}},
                          {"ID_RADIO_DR", 1, {0, -1}, {-1, 0}},
                          {"ID_RADIO_UR", 2, {-1, 0}, {0, 1}},
                          {"ID_RADIO_UL", 3, {0, 1}, {1, 0}}};
    // The picture is looked up by its window name on each call, as choosing a corner replaces the
    // bitmap. A missing control gives an empty image instead of a crash.
    const auto shown = [](ConfigDialog* d) {
        auto* picture = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP1", d));
        return picture ? picture->GetBitmap().ConvertToImage() : wxImage();
    };
    // At open, the picture of the saved corner.
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.OrientXY = 1; });
    ConfigDialog* d = Open();
    d->Notebook()->SetSelection(ConfigDialog::AssignPage);
    FlushGui(d);
    ASSERT_TRUE(shown(d).IsOk());
    EXPECT_EQ(shown(d).GetSize(), wxSize(32, 32));
    // Row 1 of the table is the corner stored before opening. Starting from 0 could not tell the
    // saved corner from a default picture.
    EXPECT_EQ(PointingOf(shown(d), true), cases[1].x);
    EXPECT_EQ(PointingOf(shown(d), false), cases[1].y);
    // On each choice, the picture of the chosen corner.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName(c.button, d));
        ASSERT_NE(button, nullptr);
        Pick(button);
        const wxImage image = shown(d);
        EXPECT_EQ(PointingOf(image, true), c.x);
        EXPECT_EQ(PointingOf(image, false), c.y);
        // The choice goes into the model at once, ahead of any save.
        EXPECT_EQ(m_model->Axes().OrientXY, c.orient);
    }
    SaveScreenshot(d);
    d->Destroy();
}

// If Enter reached the dialog, it would press the default button and save. Here it has to end the
// entry and move on to the list, so the next variable can be picked with the keys.
TEST_F(ConfigDialogTest, EnterInTheVariableValueGoesBackToTheListWithTheRowKept)
{
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        d.Notebook()->SetSelection(ConfigDialog::VariablesPage);
        wxTextCtrl* field = d.VariableField();
        wxListCtrl* list = d.VariableListCtrl();
        // Enter is the field's own, not the dialog's default button (Save).
        EXPECT_TRUE(field->HasFlag(wxTE_PROCESS_ENTER));
        list->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        FlushGui(&d);
        // Puts the focus into the field first, so that finding it on the list afterwards means
        // that Enter moved it.
        field->SetFocus();
        Type(field, "7.25");
        GuiAct::Enter(*field);
        EXPECT_EQ(wxWindow::FindFocus(), list);
        // The row is still selected; without it the field would have lost its variable.
        EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);
        EXPECT_EQ(list->GetItemText(3, 2), "7.25");
    }));
    // Row 3 counted from #951 is #954.
    const std::vector<std::pair<int, double>> expected = {{954, 7.25}};
    EXPECT_EQ(m_typedVariables, expected);
}

// The mode is stored as a flag but offered as a list: entry 0 is false and entry 1 is true. Both
// directions are saved once, as a choice that ignored the stored flag would pass just one of them.
TEST_F(ConfigDialogTest, KnifePierceModeIsAChoiceNamingBothModes)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    general.MachineType = MachineKinds::KnifeCutter;
    general.TangentialMode = true;
    Context().Settings().PublishGeneralSettings(general);
    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        wxChoice* mode = d.TangentialModeChoice();
        ASSERT_EQ(mode->GetCount(), 2u);
        EXPECT_EQ(mode->GetString(0), "automatic (2D only)");
        EXPECT_EQ(mode->GetStringSelection(), "custom control (3D)");
        EXPECT_TRUE(mode->IsEnabled());
        Choose(mode, 0);
    }));
    EXPECT_FALSE(Context().Settings().Current()->general->TangentialMode);

    ASSERT_TRUE(EditAndSave([](ConfigDialog& d) {
        EXPECT_EQ(d.TangentialModeChoice()->GetSelection(), 0);
        Choose(d.TangentialModeChoice(), 1);
    }));
    EXPECT_TRUE(Context().Settings().Current()->general->TangentialMode);
}

// The lists end with a row that is not an entry of the table: "rapid" after the speeds, the
// continuous row after the steps. Delete must not be offered for it, since its row number is that
// of an empty place in the table.
TEST_F(ConfigDialogTest, JogDeleteIsOfferedOnlyForAChosenEntry)
{
    AxisParameters axes = *Context().Settings().Current()->axes;
    const double speeds[] = {10, 20, 0, 0, 0};
    std::copy(std::begin(speeds), std::end(speeds), axes.JogSpeed);
    // Adds the "rapid" row, so the speed list has two entries in rows 0 and 1 and the extra row at
    // 2.
    axes.JogRapid = true;
    axes.JogStep[0] = 0.1;
    Context().Settings().PublishAxisParameters(axes);
    ConfigDialog* d = Open();
    struct Case {
        wxListBox* list;
        wxButton* button;
        int row;
        bool offered;
    };
    // Rows: the entries, then "rapid" or "continuous", which are no entries.
    const Case cases[] = {
        {d->SpeedList(), d->DeleteSpeedButton(), wxNOT_FOUND, false},
        {d->SpeedList(), d->DeleteSpeedButton(), 1, true},
        {d->SpeedList(), d->DeleteSpeedButton(), 2, false},
        {d->StepList(), d->DeleteStepButton(), wxNOT_FOUND, false},
        {d->StepList(), d->DeleteStepButton(), 0, true},
        {d->StepList(), d->DeleteStepButton(), 1, false},
    };
    // The cases run in order on the same dialog, so a button enabled by one row has to be disabled
    // again by the next.
    for (const Case& c : cases) {
        ChooseRow(c.list, c.row);
        EXPECT_EQ(c.button->IsEnabled(), c.offered) << c.row;
    }
    // Deleting refills the list with no row chosen: Delete waits for the next.
    ChooseRow(d->SpeedList(), 0);
    GuiAct::Press(*d, d->DeleteSpeedButton()->GetId());
    // 10 is gone, 20 has moved up to row 0.
    EXPECT_EQ(d->SpeedList()->GetCount(), 2u); // 20 and "rapid"
    EXPECT_FALSE(d->DeleteSpeedButton()->IsEnabled());
    d->Destroy();
}

namespace {

// The text beside a field in its row, empty when the row has none.
std::string UnitBeside(wxWindow* field)
{
    wxSizer* row = field->GetContainingSizer();
    const wxSizerItemList& items = row->GetChildren();
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->GetWindow() == field) {
            // The neighbour counts when it is a static text. A spacer, another control or the end
            // of the row gives an empty text, which is also what a number without a unit is
            // expected to give.
            auto next = std::next(it);
            auto* text = next == items.end() ? nullptr : dynamic_cast<wxStaticText*>((*next)->GetWindow());
            return text == nullptr ? std::string() : text->GetLabel().utf8_string();
        }
    ADD_FAILURE() << "field not in its sizer";
    return {};
}

// The static text showing exactly `label` somewhere in the window, or none.
wxStaticText* LabelOf(wxWindow& window, const wxString& label)
{
    // Searches a child first and then its own children before going on to the next, and returns
    // the first match. A label that appears on two pages is therefore found on the earlier one.
    for (wxWindow* child : window.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == label)
            return text;
        if (wxStaticText* found = LabelOf(*child, label))
            return found;
    }
    return nullptr;
}

// The text of the cell two after the label in its grid (label, field, unit).
std::string UnitAfter(wxWindow& window, const char* label)
{
    wxStaticText* text = LabelOf(window, wxString::FromUTF8(label));
    // The two texts in brackets are no units, so they fail any comparison and tell in the message
    // whether the label or its unit was missing.
    if (text == nullptr || text->GetContainingSizer() == nullptr)
        return "(no label)";
    const wxSizerItemList& cells = text->GetContainingSizer()->GetChildren();
    auto at = std::find_if(cells.begin(), cells.end(), [text](const wxSizerItem* c) { return c->GetWindow() == text; });
    // Label, field and unit make three cells, so at least three must be left from the label on.
    // This has to be tested before the step of two, which would otherwise run past the end of the
    // grid.
    if (std::distance(at, cells.end()) < 3 || !(*std::next(at, 2))->GetWindow())
        return "(none)";
    return (*std::next(at, 2))->GetWindow()->GetLabel().utf8_string();
}

// Every number of the Safety and Extras pages has its unit after it; the
// Safety page's Safe Z says mm also while the display shows inch.
TEST_F(ConfigDialogTest, SafetyAndExtrasFieldsShowTheirUnits)
{
    // The labels must match the dialog's texts exactly, so rewording one there needs the same
    // change here.
    const struct {
        const char* label;
        const char* unit;
    } rows[] = {{"Safe Z level", "mm"},
                {"Holding brake delay", "s"},
                {"reduce Speed to", "mm/min"},
                {"Exact Stop Angle Limit", "\u00b0"},
                {"CV-Mode Angle Limit", "\u00b0"},
                {"CV-Mode Corner Tolerance", "mm"},
                {"CV-Mode Acceleration", "mm/s^2"},
                {"Circle Center Tolerance", "mm"},
                {"Default Feed rate", "mm/min"},
                {"Default Spindle Speed", "/min"},
                {"min. Spindle Speed", "/min"},
                {"max. Spindle Speed", "/min"},
                {"PWM frequency", "kHz"},
                {"Spindle Delay", "s"},
                {"Coolant Delay", "s"},
                {"Jog S-curve filter time", "ms"},
                {"Jog S-curve filter rate", "%"},
                {"Jog S-curve min. Speed", "mm/s"}};
    ConfigDialog* d = Open();
    for (const auto& r : rows)
        EXPECT_EQ(UnitAfter(*d, r.label), r.unit) << r.label;
    d->Destroy();

    SettingsStore& store = Context().Settings();
    // Copies the current settings and changes one flag, so the second dialog differs from the
    // first in the display unit alone.
    GeneralSettings inch = *store.Current()->general;
    inch.DisplayInch = true;
    store.PublishGeneralSettings(inch);
    ConfigDialog* inInch = Open();
    EXPECT_EQ(UnitAfter(*inInch, "Safe Z level"), "mm");
    inInch->Destroy();
}

// The General page names what its two flags do.
TEST_F(ConfigDialogTest, GeneralFlagsSayWhatTheyDo)
{
    ConfigDialog* d = Open();
    // The lookup by label returns null when no control carries the text.
    for (const char* label : {"Stop preview at first error", "Always measure tool length after manual toolchange"})
        EXPECT_NE(wxWindow::FindWindowByLabel(label, d), nullptr) << label;
    d->Destroy();
}

// The field beside a variable's description leaves the whole description in view.
TEST_F(ConfigDialogTest, AVariablesDescriptionIsNotCoveredByItsField)
{
    ConfigDialog* d = Open();
    // The page as the operator sees it, laid out before a row is chosen.
    wxWindow* page = d->VariableField()->GetParent();
    // The page has to sit directly in the notebook; its position is then found from the page
    // itself, with no page number assumed.
    auto* book = dynamic_cast<wxBookCtrlBase*>(page->GetParent());
    ASSERT_NE(book, nullptr);
    book->SetSelection(static_cast<size_t>(book->FindPage(page)));
    // Shown without ShowModal, so the test keeps control and can measure the controls after they
    // have been laid out.
    d->Show();
    FlushGui(d);
    wxListCtrl* list = d->VariableListCtrl();
    long longest = -1;
    // Looks the row up by its text, as its number would change with the list of variables.
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 1).StartsWith("tool length probe height"))
            longest = row;
    ASSERT_GE(longest, 0);
    list->SetItemState(longest, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FlushGui(d);
    wxStaticText* description = LabelOf(*d, list->GetItemText(longest, 1));
    ASSERT_NE(description, nullptr);
    // The control must be at least as wide as its text in the current font; the line after it
    // checks that the field starts no further left than where the description ends.
    EXPECT_GE(description->GetSize().x, description->GetTextExtent(description->GetLabel()).x);
    EXPECT_LE(description->GetRect().GetRight(), d->VariableField()->GetPosition().x)
        << "the field covers the description";
    d->Destroy();
}

} // namespace

// The unit is the neighbour of the field in its row, so the fields are found by key and not by
// label. ThcDivider is a plain ratio and expects an empty text.
TEST_F(ConfigDialogTest, SpecialFieldsNameTheirUnits)
{
    ConfigDialog* d = Open();
    const std::pair<const char*, const char*> cases[] = {
        {"DefaultRotDia", "mm"}, {"DrumPosX", "mm"},    {"DrumPosY", "mm"},   {"DrumPosZ", "mm"},
        {"LaserBias", "%"},      {"FoamWireLen", "mm"}, {"ThcDivider", ""},   {"ThcGain", "mm/Vs"},
        {"ThcMinVolt", "V"},     {"ThcMaxVolt", "V"},   {"ThcDeadband", "V"}, {"ThcJogSpeed", "mm/s"},
        {"TanStopAngle", "°"},   {"TanSkipAngle", "°"},
    };
    for (const auto& [key, unit] : cases) {
        wxTextCtrl* field = d->NumberFieldOf(key);
        ASSERT_NE(field, nullptr) << key;
        EXPECT_EQ(UnitBeside(field), unit) << key;
    }
    d->Destroy();
}
