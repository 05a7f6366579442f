// The step calculator on screen: recalculation on typing, the caller's text
// handed back untouched, and no Save for a result that is not a number.

#include "settings/gui/StepCalcDlg.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace {

using StepCalculatorDialog = GuiTest;

// SetResolution alone must not run the calculation, which would turn "400.00" into "400.0".
TEST_F(StepCalculatorDialog, SaveHandsBackTheCallersTextUntilADistanceIsEdited)
{
    auto* d = new StepCalcDlg(Frame(), wxID_ANY);
    d->SetResolution("400.00");
    EXPECT_EQ(d->OldResolution()->GetValue(), "400.00");
    // The answer has to be queued before ShowModal, which does not return until the dialog is
    // closed.
    Dialogs().Expect("Simple Step Calculator", [](wxDialog& dialog) {
        SaveScreenshot(&dialog);
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(d->ShowModal(), wxID_OK);
    EXPECT_EQ(d->GetNewResolution(), "400.00") << "no reformatting";
    d->Destroy();
}

// With 100 commanded, a measured 99.5 gives 400 * 100 / 99.5 = 402.010050251. An emptied distance
// gives the old resolution back, now in the calculator's format, and Save stays enabled.
TEST_F(StepCalculatorDialog, TypingADistanceRecalculates)
{
    auto* d = new StepCalcDlg(Frame(), wxID_ANY);
    d->SetResolution("400");
    d->Show();
    GuiAct::SetText(*d, d->MeasuredDistance()->GetId(), "99.5");
    EXPECT_EQ(d->GetNewResolution(), "402.010050251");
    GuiAct::SetText(*d, d->MeasuredDistance()->GetId(), "");
    EXPECT_EQ(d->GetNewResolution(), "400.0");
    EXPECT_TRUE(d->SaveButton()->IsEnabled());

    d->OldResolution()->SetValue("320"); // the caller's edits start no calculation
    EXPECT_EQ(d->GetNewResolution(), "400.0");
    // This edit starts the next calculation, which picks up the 320 set above: 320 * 50 / 50.5 =
    // 316.831683168.
    GuiAct::SetText(*d, d->CommandedDistance()->GetId(), "50");
    GuiAct::SetText(*d, d->MeasuredDistance()->GetId(), "50.5");
    EXPECT_EQ(d->GetNewResolution(), "316.831683168");
    d->Destroy();
}

// A distance typed with blanks around it is that distance.
TEST_F(StepCalculatorDialog, ADistanceTypedWithBlanksAroundItCounts)
{
    auto* d = new StepCalcDlg(Frame(), wxID_ANY);
    d->SetResolution("400");
    d->Show();
    for (const char* typed : {" 99.5", "99.5 ", " 99.5 "}) {
        wxTextCtrl& measured = *d->MeasuredDistance();
        measured.Clear();
        // Typing key by key also sends the dialog through unfinished texts such as a lone blank or
        // "99."; only the result after the last key is checked.
        for (const char* k = typed; *k; ++k)
            GuiAct::Type(measured, static_cast<wchar_t>(*k));
        EXPECT_EQ(d->GetNewResolution(), "402.010050251") << '"' << typed << '"';
    }
    d->Destroy();
}

// Doubling the commanded distance doubles 4000000000, which the calculator reports as OVFL. Going
// back to 100 must enable Save again, so the button follows each new result.
TEST_F(StepCalculatorDialog, AnOverflowCannotBeSaved)
{
    auto* d = new StepCalcDlg(Frame(), wxID_ANY);
    d->SetResolution("4000000000");
    d->Show();
    GuiAct::SetText(*d, d->CommandedDistance()->GetId(), "200");
    EXPECT_EQ(d->GetNewResolution(), "OVFL");
    EXPECT_FALSE(d->SaveButton()->IsEnabled());
    GuiAct::SetText(*d, d->CommandedDistance()->GetId(), "100");
    EXPECT_TRUE(d->SaveButton()->IsEnabled());
    d->Destroy();
}

} // namespace
