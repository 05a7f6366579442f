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
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <fstream>
#include <memory>

#include "widgets/gui/DontAnoyMsgBox.h"

namespace {

void Click(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->ProcessWindowEvent(event);
}

void Pick(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::string MessageOf(wxDialog& box)
{
    auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
    return message ? message->GetMessage().utf8_string() : std::string();
}

class ConfigDialogTest : public GuiTest {
protected:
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

    ConfigDialog* Open()
    {
        m_model = std::make_unique<ConfigModel>(*Context().Settings().Current());
        return new ConfigDialog(Frame(), *m_model, Context().Gui());
    }

    // With the I/O page on m_io, the assignment dialog scripted.
    ConfigDialog* OpenWithIo()
    {
        ConfigDialog* d = Open();
        d->BindIo(IoAssignDialog::Services{m_io, nullptr, nullptr, nullptr, {}}, m_script.Opener());
        return d;
    }

    // The list row showing `signal` ("I150", "O160"), its first when several.
    static long RowOf(wxListCtrl* list, const wxString& signal)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row) == signal)
                return row;
        ADD_FAILURE() << "no row " << signal;
        return -1;
    }
    static void Select(wxListCtrl* list, long row)
    {
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    static void Press(ConfigDialog* d, IoSignalsPage::ButtonId id)
    {
        GuiAct::Press(*d, d->IoSignals()->Button(id)->GetId());
    }
    IoPin FreeIn(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeInputPin(after)); }
    IoPin FreeOut(int after = 0) const { return IoPin::ModulePin(m_controller->NextFreeOutputPin(after)); }

    std::unique_ptr<ConfigSaver> Saver()
    {
        return std::make_unique<ConfigSaver>(
            Context().Settings(), m_parameters, m_mapping,
            [this](ParaFile& file, const GeneralSettings&) {
                file.SetValue("NumInputs", "0");
                return m_mappingLive;
            },
            [this](const std::vector<std::pair<int, double>>& typed) { m_typedVariables = typed; });
    }

    // Saves with the backup advice answered; `dontShow` ticks its box.
    void SaveAnswering(ConfigDialog* d, bool dontShow)
    {
        Dialogs().Expect("Important", [dontShow](wxDialog& advice) {
            static_cast<DontAnoyMsgBox&>(advice).m_dontShow->SetValue(dontShow);
            GuiAct::Press(advice, wxID_OK);
        });
        EXPECT_TRUE(d->SaveSettings(*m_saver));
    }

    TempFolder m_folder;
    std::string m_parameterPath, m_mappingPath;
    ParaFile m_parameters, m_mapping;
    std::unique_ptr<ConfigModel> m_model;
    std::unique_ptr<ConfigSaver> m_saver;
    std::vector<std::pair<int, double>> m_typedVariables;
    bool m_mappingLive = true; // the mapping writer had hardware
    IoMapping m_io;
    CorvaneModule* m_controller = AddController(m_io);
    AssignScript m_script;
};

TEST_F(ConfigDialogTest, OpenAndCancelAsksNothing)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    EXPECT_NE(title.find("Configuration"), std::string::npos);
    EXPECT_EQ(d->Notebook()->GetPageCount(), static_cast<size_t>(ConfigDialog::NumPages));
    Dialogs().Expect(title, [](wxDialog& dialog) { GuiAct::Press(dialog, wxID_CANCEL); });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{title});
    d->Destroy();
}

TEST_F(ConfigDialogTest, TrackedEditAsksOnceAndNoKeepsTheDialog)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        Click(d->SafetyBox(0), !d->SafetyBox(0)->GetValue());
        Dialogs().Answer("Save Configuration", wxID_NO);
        GuiAct::Press(dialog, wxID_CANCEL);
        EXPECT_TRUE(dialog.IsModal()); // still open with the edit
        Dialogs().Answer("Save Configuration", wxID_YES);
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{title, "Save Configuration", "Save Configuration"}));
    d->Destroy();
}

TEST_F(ConfigDialogTest, CloseBoxAsksOnce)
{
    ConfigDialog* d = Open();
    const std::string title = d->GetTitle().utf8_string();
    Dialogs().Expect(title, [&](wxDialog& dialog) {
        d->DescriptionField()->ChangeValue("typed");
        d->DescriptionField()->MarkDirty();
        Dialogs().Answer("Save Configuration", wxID_YES);
        dialog.Close();
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{title, "Save Configuration"}));
    d->Destroy();
}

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
        Publish(c.kind);
        ConfigDialog* d = Open();
        for (int group = 0; group < ConfigDialog::NumSpecialGroups; ++group)
            for (wxWindow* w : d->SpecialGroup(group))
                EXPECT_EQ(w->IsEnabled(), c.enabled[group]) << "kind " << c.kind << " group " << group;
        Dialogs().Expect(d->GetTitle().utf8_string(), [&](wxDialog& dialog) {
            for (int page = 0; page < ConfigDialog::NumPages; ++page) {
                d->Notebook()->SetSelection(static_cast<size_t>(page));
                FlushGui(&dialog);
                const wxImage shot = SaveScreenshot(&dialog, "ConfigDialog_kind" + std::to_string(c.kind) + "_page" +
                                                                 std::to_string(page));
                EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight() / 2))) << page;
            }
            GuiAct::Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
        d->Destroy();
    }
}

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
    d->DescriptionField()->ChangeValue("portal router");
    d->SafetyBox(1)->SetValue(true); // spindle off
    d->AxisField(ConfigDialog::MaxVelocityField)->ChangeValue("80");
    SaveAnswering(d, false);
    d->Destroy();
    const auto saved = Context().Settings().Current();
    EXPECT_EQ(saved->general->MachineDescr, "portal router");
    EXPECT_TRUE(saved->general->SpindleOff);
    EXPECT_DOUBLE_EQ(saved->axes->Axis[0].MaxVelocity, 80);
    const std::string file = ReadText(m_parameterPath);
    EXPECT_NE(file.find("MachineDescr=portal router"), std::string::npos);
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
    EXPECT_EQ(Context().Settings().Current(), saved);
    EXPECT_EQ(ReadText(m_parameterPath), file);
}

TEST_F(ConfigDialogTest, BackupAdviceStaysAwayOnlyAfterAFullBackup)
{
    for (bool fullBackup : {false, true}) {
        Context().Gui().fullBackupDone = fullBackup;
        Context().Gui().ClearDontAnoyFlags();
        ConfigDialog* first = Open();
        SaveAnswering(first, true);
        first->Destroy();
        ConfigDialog* second = Open();
        if (!fullBackup)
            SaveAnswering(second, false); // asked again
        else
            EXPECT_TRUE(second->SaveSettings(*m_saver)); // no advice queued: none may open
        second->Destroy();
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }
}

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
    EXPECT_EQ(d->SpeedList()->GetCount(), 3u);
    EXPECT_EQ(d->WheelCombo(2)->GetValue(), "100.0 mm/min"); // still slow
    SaveAnswering(d, false);
    d->Destroy();
    const AxisParameters& saved = *Context().Settings().Current()->axes;
    EXPECT_DOUBLE_EQ(saved.JogSpeed[0], 10);
    EXPECT_EQ(saved.WheelLevels[AxisParameters::WheelLin2].SpeedIndex, 1);
}

TEST_F(ConfigDialogTest, VariablesAreWrittenOnlyWhenTyped)
{
    ConfigDialog* d = Open();
    wxListCtrl* list = d->VariableListCtrl();
    EXPECT_EQ(list->GetItemCount(), 32);
    EXPECT_EQ(list->GetItemText(0), "#951");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FlushGui(d);
    EXPECT_TRUE(d->VariableField()->IsEnabled());
    SaveAnswering(d, false);
    d->Destroy();
    EXPECT_TRUE(m_typedVariables.empty()); // looking at a value changes nothing

    ConfigDialog* typed = Open();
    typed->VariableListCtrl()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FlushGui(typed);
    typed->VariableField()->SetValue("12.5");
    EXPECT_EQ(typed->VariableListCtrl()->GetItemText(2, 2), "12.5");
    SaveAnswering(typed, false);
    typed->Destroy();
    const std::vector<std::pair<int, double>> expected = {{953, 12.5}};
    EXPECT_EQ(m_typedVariables, expected);
}

TEST_F(ConfigDialogTest, KeepoutWithAnInvertedPairStaysOff)
{
    ConfigDialog* d = Open();
    Click(d->KeepoutFace(KeepoutArea::LowerX), true);
    EXPECT_TRUE(d->KeepoutField(KeepoutArea::LowerX)->IsEnabled());
    d->KeepoutField(KeepoutArea::LowerX)->SetValue("600"); // above the X maximum of 500
    Dialogs().Answer("ATC Keepout Area", wxID_OK);
    Click(d->KeepoutActive(), true);
    EXPECT_FALSE(d->KeepoutActive()->GetValue());
    EXPECT_FALSE(d->KeepoutFace(KeepoutArea::LowerX)->GetValue());
    EXPECT_EQ(d->KeepoutField(KeepoutArea::LowerX)->GetValue(), "0.0");
    EXPECT_EQ(d->KeepoutField(KeepoutArea::UpperX)->GetValue(), "500.0");
    d->Destroy();
}

TEST_F(ConfigDialogTest, AdvancedOptionsHandTheirHomingPolicyToTheSave)
{
    ConfigDialog* d = Open();
    EXPECT_FALSE(d->RowAdvancedButton(0)->IsEnabled());
    std::vector<std::string> labels;
    std::optional<int> answer;
    d->BindAxisOptions([&](wxWindow*, int, const wxString& label) {
        labels.push_back(label.utf8_string());
        return answer;
    });
    ASSERT_TRUE(d->RowAdvancedButton(3)->IsEnabled());
    GuiAct::Press(*d, d->RowAdvancedButton(3)->GetId()); // cancelled
    GuiAct::Press(*d, d->RowAdvancedButton(0)->GetId());
    EXPECT_EQ(labels, (std::vector<std::string>{"4: -", "1: X"}));
    EXPECT_EQ(d->Model().Axes().AbsEncType, 0);
    answer = 2;
    GuiAct::Press(*d, d->RowAdvancedButton(0)->GetId());
    EXPECT_EQ(d->Model().Axes().AbsEncType, 2);
    SaveAnswering(d, false);
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->axes->AbsEncType, 2);
}

TEST_F(ConfigDialogTest, RestoreChoicesKeepTheirOwnKeys)
{
    GeneralSettings general = *Context().Settings().Current()->general;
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
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(d->ShowModal(), wxID_OK);
    SaveAnswering(d, false);
    d->Destroy();
    const std::string file = ReadText(m_parameterPath);
    EXPECT_NE(file.find("RestoreTransformation2=1"), std::string::npos);
    EXPECT_NE(file.find("RestoreTransformation=2"), std::string::npos);
    EXPECT_NE(file.find("UpdateType=2"), std::string::npos);
}

} // namespace

TEST_F(ConfigDialogTest, IoAddRefusesAnInputNumberInUseButAddsToAnOutputNumber)
{
    const IoPin door = FreeIn();
    const IoPin lamp = FreeOut();
    ASSERT_TRUE(m_io.AssignInput(150, door, false, "door"));
    ASSERT_TRUE(m_io.AssignOutput(160, lamp, "lamp"));
    ConfigDialog* d = OpenWithIo();
    IoSignalsPage* page = d->IoSignals();
    EXPECT_FALSE(page->Button(IoSignalsPage::InputEdit)->IsEnabled());
    EXPECT_FALSE(page->Button(IoSignalsPage::OutputDuplicate)->IsEnabled());

    const IoPin clamp = FreeIn(door.GetPin());
    m_script.Queue(AssignScript::Ok(clamp, 150));
    m_script.Queue(AssignScript::Ok(clamp, 151, "clamp"));
    Dialogs().Answer("Add Input", wxID_OK, [](wxDialog& box) {
        EXPECT_NE(MessageOf(box).find("same number already exists"), std::string::npos);
    });
    Press(d, IoSignalsPage::InputAdd);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_NE(m_io.GetInput(151), nullptr);
    EXPECT_EQ(page->Inputs()->GetItemText(RowOf(page->Inputs(), "I151"), 3), "clamp");

    const IoPin second = FreeOut(lamp.GetPin());
    m_script.Queue(AssignScript::Ok(second, 160));
    Press(d, IoSignalsPage::OutputAdd);
    EXPECT_EQ(m_io.GetOutput(160)->m_pins[1], second) << "an output number in use gets one more pin";
    int rows = 0;
    for (long row = 0; row < page->Outputs()->GetItemCount(); ++row)
        rows += page->Outputs()->GetItemText(row) == "O160" ? 1 : 0;
    EXPECT_EQ(rows, 2);
    d->Destroy();
}

TEST_F(ConfigDialogTest, IoEstopInputCannotBeRemovedNorEditedOnThisController)
{
    ASSERT_TRUE(m_io.AssignInput(1, FreeIn(), true, ""));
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
    EXPECT_EQ(m_script.Openings(), 0);
    EXPECT_EQ(Dialogs().Seen(), (std::vector<std::string>{d->GetTitle().utf8_string(), "Edit Input"}));
    EXPECT_TRUE(IoSignalState::Capture(m_io) == before);
    d->Destroy();

    // Any other input may go.
    ASSERT_TRUE(m_io.AssignInput(150, FreeIn(m_io.GetInput(1)->m_pin.GetPin()), false, "door"));
    ConfigDialog* again = OpenWithIo();
    Select(again->IoSignals()->Inputs(), RowOf(again->IoSignals()->Inputs(), "I150"));
    EXPECT_TRUE(again->IoSignals()->Button(IoSignalsPage::InputRemove)->IsEnabled());
    again->Destroy();
}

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
    EXPECT_EQ(m_script.Openings(), 1);
    d->Destroy();
}

TEST_F(ConfigDialogTest, IoCancelRestoresTheMappingExactlySavePublishesIt)
{
    ASSERT_TRUE(m_io.AssignInput(150, FreeIn(), true, "door"));
    ASSERT_TRUE(m_io.AssignOutput(160, FreeOut(), "pump"));
    ASSERT_TRUE(m_io.SetSafetyLevel(160, 1));
    m_io.Publish();
    const IoSignalState before = IoSignalState::Capture(m_io);
    const auto published = m_io.Snapshot();

    // Remove an input, move the pump to another pin, add an output.
    auto edit = [&](ConfigDialog* d) {
        IoSignalsPage* page = d->IoSignals();
        Select(page->Inputs(), RowOf(page->Inputs(), "I150"));
        Press(d, IoSignalsPage::InputRemove);
        Select(page->Outputs(), RowOf(page->Outputs(), "O160"));
        const IoPin moved = FreeOut(m_io.GetOutput(160)->m_pins[0].GetPin());
        m_script.Queue(AssignScript::Ok(moved));
        Press(d, IoSignalsPage::OutputEdit);
        m_script.Queue(AssignScript::Ok(FreeOut(moved.GetPin()), -1, "fan"));
        Press(d, IoSignalsPage::OutputAdd);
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
    EXPECT_TRUE(IoSignalState::Capture(m_io) == before);
    EXPECT_EQ(m_io.Snapshot(), published) << "the worker never saw the edits";

    // Without hardware the file keeps its records; the edits still take effect.
    m_mappingLive = false;
    ConfigDialog* saved = OpenWithIo();
    edit(saved);
    Dialogs().Answer("Save Configuration", wxID_OK,
                     [](wxDialog& box) { EXPECT_NE(MessageOf(box).find("not stored"), std::string::npos); });
    SaveAnswering(saved, false);
    saved->Destroy();
    EXPECT_NE(m_io.Snapshot(), published);
    EXPECT_EQ(m_io.GetInput(150), nullptr);
    EXPECT_NE(m_io.GetOutput(100), nullptr);
}

TEST_F(ConfigDialogTest, LanguageLoadsAtOnceAndSaveTellsOpenWindowsKeepTheirTexts)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    general.Language = "english";
    Context().Settings().PublishGeneralSettings(general);

    ConfigDialog* unbound = Open();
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
    EXPECT_EQ(loaded, std::vector<std::string>{"Deutsch"});
    Dialogs().Answer("Language selection", wxID_OK);
    SaveAnswering(d, false);
    const std::vector<std::string> seen(Dialogs().Seen().end() - 2, Dialogs().Seen().end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Language selection", "Important"}));
    d->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->Language, "Deutsch");

    // A stored language that is not listed shows no choice and stays as stored.
    ConfigDialog* missing = Open();
    missing->BindLanguages({"Francais"}, [&](const std::string& name) { loaded.push_back(name); });
    EXPECT_EQ(missing->LanguageChoice()->GetSelection(), wxNOT_FOUND);
    SaveAnswering(missing, false);
    missing->Destroy();
    EXPECT_EQ(Context().Settings().Current()->general->Language, "Deutsch");
}

TEST_F(ConfigDialogTest, DoorModeWithSlowJoggingNeedsASpeed)
{
    GeneralSettings general = *Context().Settings().Current()->general;
    general.SafetyDoorMode = 1;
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
    Pick(again->DoorModeButton(3));
    EXPECT_EQ(again->ReducedSpeedField()->GetValue(), "1000.0");
    again->ReducedSpeedField()->ChangeValue("250");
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
        d->SCurveField(0)->MarkDirty();
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(d->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{title});
    d->Destroy();

    ConfigDialog* saved = Open();
    Click(saved->ExtrasBox(ConfigDialog::ShowM4Box), true);
    Click(saved->ExtrasBox(ConfigDialog::ShowM7Box), true);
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

TEST_F(ConfigDialogTest, IoPageOpensTheAssignmentDialogWhenNothingIsScripted)
{
    ConfigDialog* d = Open();
    d->BindIo(IoAssignDialog::Services{m_io, nullptr, nullptr, nullptr, {}});
    IoSignalsPage* page = d->IoSignals();
    Dialogs().Expect("Add new input signal", [d](wxDialog& shown) {
        auto& io = dynamic_cast<IoAssignDialog&>(shown);
        EXPECT_EQ(io.GetParent(), d);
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
    page->Outputs()->Fill();
    const long row = RowOf(page->Outputs(), "O160");
    Select(page->Outputs(), row);
    EXPECT_TRUE(page->Button(IoSignalsPage::OutputRemove)->IsEnabled());
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, page->Outputs()->GetId());
    right.SetEventObject(page->Outputs());
    page->Outputs()->ProcessWindowEvent(right);
    EXPECT_EQ(page->Outputs()->GetItemState(row, wxLIST_STATE_SELECTED), 0);
    for (auto id : {IoSignalsPage::OutputEdit, IoSignalsPage::OutputDuplicate, IoSignalsPage::OutputRemove})
        EXPECT_FALSE(page->Button(id)->IsEnabled());
    EXPECT_TRUE(page->Button(IoSignalsPage::OutputAdd)->IsEnabled());
    d->Destroy();
}
