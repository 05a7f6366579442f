// The rotate-workpiece dialog.

#include "coordinates/gui/RotateDialog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "widgets/gui/kwxAngularMeter.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/choice.h>

namespace {

// The values are the indexes passed to RotationButton and AxisButton, so their order must match
// the dialog's button order.
enum { Plus90, Minus90, Plus15, Minus15, Reset };

// X, Y, Z, A and C in use; A at 10, C at 350.
class RotateDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), FindAxisName("Z"),
                                                  FindAxisName("A"), FindAxisName("C")};
        m_mapping.Assign(slots);
        // GetChannelOfName takes a name number, 4 for A and 6 for C. The two sit in slots 3 and 4,
        // so the name number cannot serve as the index itself.
        m_work[m_mapping.GetChannelOfName(4)] = 10;
        m_work[m_mapping.GetChannelOfName(6)] = 350;
    }
    static void Click(wxDialog& d, wxButton* button) { GuiAct::Press(d, button->GetId()); }

    AxisMapping m_mapping;
    AxisVector m_work;
    // Handed to the dialog, which writes the chosen axis back into it, so a later dialog can open
    // on the same axis.
    int m_lastAxis = 0;
};

TEST_F(RotateDialogTest, ExecuteReturnsTheStepsAndCancelDiscardsThem)
{
    RotateDialog dialog(Frame(), m_mapping, 300, m_work, m_lastAxis);
    EXPECT_TRUE(dialog.HasPreview()) << "the picture file or the program's own workpiece";
    EXPECT_EQ(dialog.AxisChoice()->GetCount(), 2u);
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        Click(d, dialog.RotationButton(Plus90));
        // 300 + 90 = 390, which wraps to 30.
        EXPECT_EQ(dialog.AngleMeter()->GetValue(), 30);
        dialog.AxisChoice()->SetSelection(1);
        // SetSelection sends no event, so the choice event is sent by hand to make the dialog
        // switch to C.
        wxCommandEvent choice(wxEVT_CHOICE, dialog.AxisChoice()->GetId());
        dialog.AxisChoice()->ProcessWindowEvent(choice);
        Click(d, dialog.AxisButton(Plus90));
        // C starts at 350, and 350 + 90 = 440 wraps to 80.
        EXPECT_EQ(dialog.AxisMeter()->GetValue(), 80);
        SaveScreenshot(&d);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.RotationLine(), "G17 G68 R30.0");
    EXPECT_TRUE(dialog.IsAxisChanged(6));
    // Targets are asked for by name number. A was not stepped, so it still reports its start value
    // of 10 and counts as unchanged.
    EXPECT_EQ(dialog.GetAxisTarget(6), 80);
    EXPECT_FALSE(dialog.IsAxisChanged(4));
    EXPECT_EQ(dialog.GetAxisTarget(4), 10);
    EXPECT_EQ(m_lastAxis, 2) << "C is remembered";

    RotateDialog again(Frame(), m_mapping, 0, m_work, m_lastAxis);
    EXPECT_EQ(again.AxisChoice()->GetStringSelection(), "C");
    Dialogs().Expect("Rotation", [&](wxDialog& d) {
        Click(d, again.RotationButton(Minus15));
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(again.ShowModal(), wxID_CANCEL);
}

// From 30 the reset has to cancel an active rotation, which gives G69. From 0 there is nothing to
// cancel, so OK yields an empty line.
TEST_F(RotateDialogTest, ResetIsAChangeOnlyOffZero)
{
    for (const double start : {30.0, 0.0}) {
        RotateDialog dialog(Frame(), m_mapping, start, m_work, m_lastAxis);
        Dialogs().Expect("Rotation", [&](wxDialog& d) {
            Click(d, dialog.RotationButton(Reset));
            GuiAct::Press(d, wxID_OK);
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.RotationLine(), start == 0 ? "" : "G69") << start;
    }
}

TEST_F(RotateDialogTest, WithoutRotaryAxesOnlyTheRotationCanChange)
{
    AxisMapping xyz;
    const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), FindAxisName("Z")};
    xyz.Assign(slots);
    // A remembered choice from a machine with rotary axes. This mapping offers none, so the dialog
    // must put the value back to 0 instead of keeping a choice that does not exist.
    m_lastAxis = 2;
    RotateDialog dialog(Frame(), xyz, 0, m_work, m_lastAxis);
    EXPECT_FALSE(dialog.AxisChoice()->IsEnabled());
    // The axis has four step buttons; the Reset index is used only for the rotation.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(dialog.AxisButton(i)->IsEnabled()) << i;
    EXPECT_EQ(m_lastAxis, 0);
}

} // namespace
