// The drive calculator dialog: its opening hints and marked fields, and how
// motor type, drive type, spindle and gear choices enable and fill it.

#include "settings/gui/CalcDrive.h"

#include "SettingsGuiActions.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using F = DriveField;
using DriveDialog = GuiTest;

// Splits the hint box at each newline. BeforeFirst returns the whole rest when no newline is left
// and AfterFirst then returns an empty string, so the loop ends with or without a trailing
// newline: "a\nb" and "a\nb\n" both give two lines.
std::vector<wxString> HintLines(const CalcDrive& d)
{
    std::vector<wxString> lines;
    wxString text = d.Hints()->GetValue();
    while (!text.empty()) {
        lines.push_back(text.BeforeFirst('\n'));
        text = text.AfterFirst('\n');
    }
    return lines;
}

// Reads the mark from the control's background colour, so it tells what the last calculation left
// there, not whether the text now in the field is valid.
bool Marked(const CalcDrive& d, F f)
{
    return d.Field(f)->GetBackgroundColour() == CalcDrive::ErrorColour();
}

TEST_F(DriveDialog, OpensWithItsHintsAndTheWrongEntriesMarked)
{
    auto* d = new CalcDrive(Frame());
    d->Show();
    FlushGui(d);
    EXPECT_EQ(HintLines(*d), (std::vector<wxString>{"Wrong spindle length", "Wrong axis weight", "Wrong microsteps",
                                                    "Wrong supply voltage",
                                                    "You can choose a smaller motor without losing performance.",
                                                    "A higher supply voltage can improve the max. speed."}));
    for (F f : {F::Length, F::Weight, F::Steps, F::Voltage})
        EXPECT_TRUE(Marked(*d, f)) << static_cast<int>(f);
    // These fields are filled from the first spindle or motor, or, like the belt teeth, play no
    // part in a spindle drive, so they stay unmarked.
    for (F f : {F::Diameter, F::Detail1, F::BeltTeeth})
        EXPECT_FALSE(Marked(*d, f)) << static_cast<int>(f);
    EXPECT_EQ(d->MaxAcceleration()->GetValue(), "4622");
    EXPECT_EQ(d->CriticalRpm()->GetValue(), "---");
    EXPECT_EQ(d->Field(F::Detail2)->GetValue(), "1.100");
    EXPECT_EQ(d->Field(F::Diameter)->GetValue(), "6.00");
    EXPECT_FALSE(d->Field(F::Detail1)->IsEnabled()) << "a listed motor's data is not typed";
    EXPECT_FALSE(d->Field(F::GearPinion)->IsEnabled());
    EXPECT_FALSE(d->Field(F::BrakingDistance)->IsEnabled());
    EXPECT_FALSE(d->StepsPerMm()->IsEnabled()) << "results are display only";
    EXPECT_EQ(d->GearRatio()->GetValue(), "1");

    const wxImage shot = SaveScreenshot(d);
    // A background colour set on a control does not prove that it is painted, so the pixels are
    // measured too: more than 0.3 of the field must be near the error colour.
    const wxImage length = CaptureWindow(d->Field(F::Length));
    EXPECT_GT(ShareNear(length, wxRect(wxPoint(0, 0), length.GetSize()), CalcDrive::ErrorColour(), 40), 0.3);
    EXPECT_TRUE(IsPainted(shot, wxRect(wxPoint(0, 0), shot.GetSize())));
    d->Destroy();
}

TEST_F(DriveDialog, EnteringTheMissingValuesClearsTheMarks)
{
    auto* d = new CalcDrive(Frame());
    d->Show();
    // ChangeValue sends no text event, unlike SetValue, so the new entries take effect only
    // through the press of the Calculate button below.
    d->Field(F::Length)->ChangeValue("1000");
    d->Field(F::Weight)->ChangeValue("50");
    d->Field(F::Steps)->ChangeValue("8");
    d->Field(F::Voltage)->ChangeValue("48");
    GuiAct::Press(*d, d->CalculateButton()->GetId());
    for (F f : {F::Length, F::Weight, F::Steps, F::Voltage})
        EXPECT_FALSE(Marked(*d, f)) << static_cast<int>(f);
    EXPECT_NE(d->StepsPerMm()->GetValue(), "0.0000");
    d->Destroy();
}

TEST_F(DriveDialog, ServoMotorRelabelsHidesTheSixthRowAndSkipsTheVoltage)
{
    auto* d = new CalcDrive(Frame());
    d->Show();
    Choose(d->MotorType(), 1);
    EXPECT_FALSE(d->State().isStepper);
    EXPECT_EQ(d->StepsLabel()->GetLabel(), "effective steps/rev:");
    EXPECT_EQ(d->DetailLabel(0)->GetLabel(), "Speed rpm:");
    // A servo row has five details and a stepping row six, so the sixth field has nothing to show
    // here.
    EXPECT_FALSE(d->Field(F::Detail6)->IsShown());
    EXPECT_FALSE(d->Field(F::Voltage)->IsEnabled());
    // Nine entries are the custom row 0 and eight listed servos; the eleven stepping entries
    // further down are row 0 and ten motors.
    EXPECT_EQ(d->Motor()->GetCount(), 9u);
    EXPECT_EQ(d->Motor()->GetSelection(), 1);
    EXPECT_EQ(d->Field(F::Detail1)->GetValue(), "2000.0");
    EXPECT_EQ(d->Field(F::Detail3)->GetValue(), "7.20");
    EXPECT_EQ(d->Hints()->GetValue().Find("Wrong supply voltage"), wxNOT_FOUND);
    EXPECT_NE(d->Hints()->GetValue().Find("Wrong encoder pulses"), wxNOT_FOUND);
    SaveScreenshot(d);

    // Entry 0 stands for custom values: the details become editable and start empty instead of
    // keeping the numbers of the motor chosen before.
    Choose(d->Motor(), 0);
    EXPECT_TRUE(d->Field(F::Detail1)->IsEnabled());
    EXPECT_EQ(d->Field(F::Detail1)->GetValue(), "");

    // Going back must refill the details from the stepping table, or the emptied custom servo
    // values would remain.
    Choose(d->MotorType(), 0);
    EXPECT_TRUE(d->Field(F::Detail6)->IsShown());
    EXPECT_TRUE(d->Field(F::Voltage)->IsEnabled());
    EXPECT_EQ(d->Motor()->GetCount(), 11u);
    EXPECT_EQ(d->Field(F::Detail6)->GetValue(), "300");
    d->Destroy();
}

TEST_F(DriveDialog, BeltDriveDisablesTheSpindleAndKeepsTheCriticalSpeedText)
{
    auto* d = new CalcDrive(Frame());
    d->Show();
    d->Field(F::Length)->ChangeValue("1000");
    GuiAct::Press(*d, d->CalculateButton()->GetId());
    const wxString critical = d->CriticalRpm()->GetValue();
    // Bearing factor times core diameter over length squared: 220000000 * 4.7 / 1000^2 = 1034.
    EXPECT_EQ(critical, "1034");
    Choose(d->DriveType(), 2);
    EXPECT_FALSE(d->State().isSpindleDrive);
    EXPECT_FALSE(d->Bearing()->IsEnabled());
    EXPECT_FALSE(d->Spindle()->IsEnabled());
    EXPECT_FALSE(d->Field(F::Length)->IsEnabled());
    EXPECT_TRUE(d->Field(F::BeltTeeth)->IsEnabled());
    EXPECT_TRUE(d->Field(F::BeltPitch)->IsEnabled());
    // For a belt the calculation returns no critical speed at all, and the dialog then leaves the
    // old text standing, so 1034 is still shown.
    EXPECT_EQ(d->CriticalRpm()->GetValue(), critical);
    EXPECT_NE(d->Hints()->GetValue().Find("Wrong belt pinion teeth"), wxNOT_FOUND);
    d->Destroy();
}

TEST_F(DriveDialog, CustomSpindleEmptiesItsFieldsAndGearUsesFullEfficiencyUntilChosen)
{
    auto* d = new CalcDrive(Frame());
    d->Show();
    // Entry 0 is the custom spindle. Its three sizes are emptied and unlocked, and each one then
    // fails its check until it is typed in.
    Choose(d->Spindle(), 0);
    for (F f : {F::Diameter, F::Pitch, F::CoreDiameter}) {
        EXPECT_EQ(d->Field(f)->GetValue(), "") << static_cast<int>(f);
        EXPECT_TRUE(d->Field(f)->IsEnabled()) << static_cast<int>(f);
    }
    const wxString hints = d->Hints()->GetValue();
    for (const char* line : {"Wrong spindle diameter", "Wrong spindle core diameter", "Wrong spindle pitch"})
        EXPECT_NE(hints.Find(line), wxNOT_FOUND) << line;

    // Entry 2 is the listed spindle "8x2,5", so the pitch comes back from the table after the
    // custom choice had emptied it.
    Choose(d->Spindle(), 2);
    EXPECT_EQ(d->Field(F::Pitch)->GetValue(), "2.50");
    Tick(d->GearCheck(), true);
    EXPECT_TRUE(d->Field(F::GearPinion)->IsEnabled());
    EXPECT_TRUE(d->Transmission()->IsEnabled());
    // Ticking the gear box enables the transmission list but chooses nothing in it, so the
    // efficiency stays at 1.0 until an entry is picked.
    EXPECT_EQ(d->State().gearEfficiency, 1.0);
    d->Field(F::GearPinion)->ChangeValue("20");
    d->Field(F::GearWheel)->ChangeValue("40");
    GuiAct::Press(*d, d->CalculateButton()->GetId());
    // Wheel over pinion: 40 / 20 = 2.000. A calculated ratio has three decimals, while the dialog
    // without a gear box shows a plain "1".
    EXPECT_EQ(d->GearRatio()->GetValue(), "2.000");
    Choose(d->Transmission(), 3);
    EXPECT_EQ(d->State().gearEfficiency, 0.5);
    // Unticking takes effect without a press of Calculate: the ratio falls from 2.000 to "1" and
    // the efficiency from 0.5 to 1.0.
    Tick(d->GearCheck(), false);
    EXPECT_EQ(d->GearRatio()->GetValue(), "1");
    EXPECT_EQ(d->State().gearEfficiency, 1.0);
    EXPECT_FALSE(d->Field(F::GearPinion)->IsEnabled());
    d->Destroy();
}

} // namespace
