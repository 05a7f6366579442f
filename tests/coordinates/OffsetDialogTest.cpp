// The work offsets dialog.

#include "coordinates/gui/OffsetDialog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include "FakeMachine.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <string>

namespace {

// X, Y, Z in use; X travels 0..500; G54..G59 hold 100 + k on X; park X 700.
class OffsetDialogTest : public GuiTest {
protected:
    // GuiTest::SetUp runs first because the fixture's windows and dialog scripts build on it. Both
    // creations are asserted, and a fatal failure in SetUp makes the framework skip the test body.
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_tree.Create("dz_offsets_"));
        ASSERT_TRUE(m_table.Create(m_tree.Path() + "/ParameterTable.txt"));
        // TearDown passes nullptr here, so the fixture's store is not left registered once the
        // fixture is destroyed.
        UseSettingsStore(&m_store);
        AxisParameters axes;
        for (int k = 0; k < AxisParameters::NumWorkNodes; ++k) {
            // The index k counts from G54, while the machine's number counts from G53. G56 is
            // therefore k = 2 with X = 102, but number 3 on the machine.
            axes.WorkOffset[k][0] = 100 + k;
            axes.OffsetComment[k] = "c" + std::to_string(k);
        }
        axes.Axis[0].MinPosition = 0;
        axes.Axis[0].MaxPosition = 500;
        // 700 lies outside the travel of 0 to 500, so the clamp to 500 can be seen in the shown
        // field and in the stored value after a save.
        axes.ParkPos[0] = 700;
        AxisMapping mapping;
        // The array elements not listed are zero, which means a slot not in use. That is why
        // Field(5) is expected to be disabled.
        const int slots[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), FindAxisName("Z")};
        mapping.Assign(slots);
        m_store.PublishAxisMapping(mapping);
        m_store.PublishAxisParameters(axes);
    }
    void TearDown() override
    {
        UseSettingsStore(nullptr);
        GuiTest::TearDown();
    }
    // Looks up the current snapshot on each call, so a check after ApplyChanges sees the newly
    // published values.
    const AxisParameters& Stored() const { return *m_store.Current()->axes; }

    TempFolder m_tree;
    ParaFile m_table;
    SettingsStore m_store;
    FakeMachine m_machine;
};

TEST_F(OffsetDialogTest, UseMovesTheMarkAndSaveSelectsTheOffsetUsed)
{
    m_machine.current = 3; // G56
    OffsetDialog dialog(Frame(), m_store, m_machine);
    EXPECT_EQ(dialog.List()->GetSelection(), 2);
    EXPECT_EQ(dialog.List()->GetString(2), "G56 *");
    EXPECT_EQ(dialog.Field(0)->GetValue(), "102.0");
    EXPECT_FALSE(dialog.Field(5)->IsEnabled()) << "a channel not in use";
    // The script is registered before ShowModal, because ShowModal does not return until the
    // script has closed the dialog with a button.
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        dialog.SelectEntry(4);
        dialog.PressUse();
        // ChangeValue sends no text event, so the new value arrives only if the dialog reads the
        // field itself.
        dialog.Field(1)->ChangeValue("7.5");
        dialog.CommentField()->ChangeValue("fixture");
        SaveScreenshot(&d);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.List()->GetString(2), "G56");
    EXPECT_EQ(dialog.List()->GetString(4), "G58 *");
    ASSERT_TRUE(dialog.ApplyChanges(m_table));
    // List row 4 is G58, which is number 5 when counted from G53 = 0.
    EXPECT_EQ(m_machine.selected, 5);
    EXPECT_EQ(Stored().WorkOffset[4][1], 7.5);
    EXPECT_EQ(Stored().OffsetComment[4], "fixture");
    EXPECT_EQ(Stored().ParkPos[0], 500) << "park position clamped to the travel";
    // The file is opened again by its path, so the check sees what reached the disk and not what
    // m_table holds in memory.
    ParaFile written;
    ASSERT_TRUE(written.Open(m_tree.Path() + "/ParameterTable.txt"));
    EXPECT_NE(written.Serialize().find("=fixture"), std::string::npos) << "the table file is written";
}

TEST_F(OffsetDialogTest, CancelKeepsTheStoredOffsets)
{
    m_machine.current = 1;
    OffsetDialog dialog(Frame(), m_store, m_machine);
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        dialog.Field(0)->ChangeValue("55");
        dialog.PressCurrentPosition();
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Stored().WorkOffset[0][0], 100);
    // 0 would stand for G53, so -1 is what tells "nothing selected" apart from a real selection.
    EXPECT_EQ(m_machine.selected, -1);
}

TEST_F(OffsetDialogTest, ParkPositionIsShownClampedWithoutUseOrComment)
{
    m_machine.current = 0; // G53: nothing marked or selected
    OffsetDialog dialog(Frame(), m_store, m_machine);
    EXPECT_EQ(dialog.List()->GetSelection(), wxNOT_FOUND);
    for (unsigned k = 0; k < dialog.List()->GetCount(); ++k)
        EXPECT_FALSE(dialog.List()->GetString(k).EndsWith("*")) << k;
    dialog.SelectEntry(WorkOffsetEditor::ParkEntry);
    EXPECT_EQ(dialog.Field(0)->GetValue(), "500.0");
    EXPECT_FALSE(dialog.UseButton()->IsEnabled());
    EXPECT_FALSE(dialog.CommentField()->IsEnabled());
}

// The edit goes to G56, the entry shown at the start. Entry 1 is G55 with its own X of 101, so a
// result of 102.0 can come neither from the edit (999) nor from the entry itself.
TEST_F(OffsetDialogTest, CurrentOffsetCopiesTheStoredValueNotTheEdit)
{
    m_machine.current = 3; // G56, stored X 102
    OffsetDialog dialog(Frame(), m_store, m_machine);
    dialog.Field(0)->ChangeValue("999");
    dialog.SelectEntry(1);
    dialog.PressCurrentOffset();
    EXPECT_EQ(dialog.Field(0)->GetValue(), "102.0");
}

TEST_F(OffsetDialogTest, FieldThatIsNoNumberKeepsTheDialogOpen)
{
    m_machine.current = 1;
    OffsetDialog dialog(Frame(), m_store, m_machine);
    std::string told;
    Dialogs().Expect("Workpiece Offsets", [&](wxDialog& d) {
        GuiAct::TypeText(*dialog.Field(1), "abc");
        // The message box has the same title as the dialog and is modal, so its answer has to be
        // queued before OK is pressed.
        Dialogs().Answer("Workpiece Offsets", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        GuiAct::Press(d, wxID_OK);
        EXPECT_TRUE(d.IsShown()) << "refused";
        // OK was refused, so the script must still close the dialog, or ShowModal would not
        // return.
        GuiAct::Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // rfind with start 0 tests for a prefix: it returns 0 only if the message begins with this
    // text.
    EXPECT_EQ(told.rfind("\"Y\": \"abc\" is not a number", 0), 0u) << told;
    EXPECT_EQ(Stored().WorkOffset[0][1], 0);
}

} // namespace
