/*
 * Tests the editor for stored work offsets and the park position. An editor is built from a
 * parameter record and the number of the offset in use, works on its own entries, and writes them
 * to a record in Apply.
 */
#include "coordinates/WorkOffsetEditor.h"
#include "parameters/AxisParameters.h"

#include <gtest/gtest.h>

namespace {

// G54..G59 hold 100 + k on X; X travels 0..500.
AxisParameters Stored()
{
    AxisParameters p;
    for (int k = 0; k < AxisParameters::NumWorkNodes; ++k) {
        p.WorkOffset[k][0] = 100 + k;
        p.OffsetComment[k] = "c" + std::to_string(k);
    }
    p.Axis[0].MinPosition = 0;
    p.Axis[0].MaxPosition = 500;
    // Lies beyond the travel of 500 on purpose, so that clamping shows.
    p.ParkPos[0] = 700;
    return p;
}

AxisVector ValuesWithX(double x)
{
    AxisVector v;
    v[0] = x;
    return v;
}

TEST(WorkOffsetEditorTest, MarksTheOffsetInUseAndSaveSelectsTheOneUsed)
{
    const AxisParameters stored = Stored();
    // Offset numbers are one above entry indices: 0 means G53 with no entry in use, 3 is G56 at
    // entry 2, and selecting entry 4 gives offset 5.
    WorkOffsetEditor g53(stored, 0);
    EXPECT_EQ(g53.GetInUse(), -1);
    EXPECT_EQ(g53.GetSelected(), 0);
    for (int k = 0; k < WorkOffsetEditor::NumEntries; ++k)
        EXPECT_EQ(g53.ItemText(k).find('*'), std::string::npos);
    EXPECT_EQ(g53.OffsetToSelect(), 0);

    WorkOffsetEditor editor(stored, 3); // G56
    EXPECT_EQ(editor.ItemText(2), "G56 *");
    EXPECT_EQ(editor.GetSelected(), 2);
    editor.Select(4);
    editor.Use();
    EXPECT_EQ(editor.ItemText(2), "G56");
    EXPECT_EQ(editor.ItemText(4), "G58 *");
    EXPECT_EQ(editor.OffsetToSelect(), 5);
    editor.Select(WorkOffsetEditor::ParkEntry);
    EXPECT_FALSE(editor.CanUse());
    editor.Use();
    EXPECT_EQ(editor.GetInUse(), 4);
}

TEST(WorkOffsetEditorTest, CurrentOffsetCopiesTheStoredValueNotTheEdit)
{
    WorkOffsetEditor editor(Stored(), 3); // G56 in use, stored X 102
    editor.StoreFields(ValuesWithX(999), "edited");
    EXPECT_EQ(editor.GetEntry(2)[0], 999);
    editor.Select(1);
    editor.TakeCurrentOffset();
    EXPECT_EQ(editor.GetEntry(1)[0], 102);
    WorkOffsetEditor none(Stored(), 0);
    // With no offset in use the current offset is zero, so G54 loses its stored 100.
    none.TakeCurrentOffset();
    EXPECT_EQ(none.GetEntry(0)[0], 0);
}

TEST(WorkOffsetEditorTest, ParkPositionIsClampedToTheTravel)
{
    WorkOffsetEditor editor(Stored(), 1);
    editor.Select(WorkOffsetEditor::ParkEntry);
    EXPECT_EQ(editor.ShowFields()[0], "500.0");
    double min = 0, max = 0;
    editor.FieldRange(0, min, max);
    EXPECT_EQ(max, 500);
    editor.Select(0);
    editor.FieldRange(0, min, max);
    EXPECT_EQ(max, 1000000);

    AxisParameters target = Stored();
    editor.TakePosition(AxisVector());
    // The park entry is limited to the travel, so -20 is applied as 0. Work offsets have the much
    // wider range checked above.
    editor.Select(WorkOffsetEditor::ParkEntry);
    editor.StoreFields(ValuesWithX(-20), "");
    editor.Apply(target);
    EXPECT_EQ(target.ParkPos[0], 0);
    EXPECT_EQ(target.WorkOffset[0][0], 0);
    EXPECT_EQ(target.OffsetComment[1], "c1");
}

} // namespace
