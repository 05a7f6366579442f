/*
 * Exercises the editing of a spindle pitch table on a copy. The tests fill a live SpindleMapping,
 * open a PitchTableEditor over it with a stroke of 0 to 500, and compare cell texts, point order
 * and the status line. Columns 0 to 3 hold nominal, forward, backward and backlash, the last being
 * backward minus forward. Edits, row removal and CSV import change the editor's own table, and
 * PublishTo carries the result to the live one. Rows stay sorted by nominal, so EditCell reports
 * through its last argument where the edited row ended up.
 */
#include "coordinates/PitchTableEditor.h"

#include <gtest/gtest.h>

namespace {

// Nominal positions of the table, in order.
std::vector<double> Nominals(const SpindleMapping& table)
{
    std::vector<double> out;
    for (int i = 0; i < table.GetNumPoints(); ++i) {
        SpindlePoint p;
        table.GetPoint(i, p);
        out.push_back(p.nominal);
    }
    return out;
}

// Adds to whatever the table already holds, so the caller passes an empty one.
void Fill(SpindleMapping& live, std::initializer_list<SpindlePoint> points)
{
    for (const auto& p : points)
        live.AddPoint(p);
}

// With no points to copy, the editor supplies two rows, 0 and 500. They already span the stroke,
// so Check passes without an edit.
TEST(PitchTableEditorTest, AnEmptyTableStartsWithTheStrokeEnds)
{
    SpindleMapping live;
    PitchTableEditor editor(live, 0, 500, "X");
    EXPECT_EQ(editor.RowCount(), 2);
    EXPECT_EQ(editor.CellText(1, 0), "500.000000");
    EXPECT_TRUE(editor.Check());
    EXPECT_EQ(editor.StatusLine(), "");
}

TEST(PitchTableEditorTest, PendingRowBecomesAPointOnceEveryRequiredCellIsEdited)
{
    // Without backlash columns a row needs nominal and forward; with them it needs backward too.
    for (const bool backlash : {false, true}) {
        SpindleMapping live;
        Fill(live, {{0, 0, 0}, {500, 500, 500}});
        PitchTableEditor editor(live, 0, 500, "X");
        editor.SetBacklashColumns(backlash);
        const int row = editor.AddRow();
        EXPECT_EQ(row, 2);
        EXPECT_EQ(editor.AddRow(), row) << "one pending row at a time";
        EXPECT_EQ(editor.RowCount(), 3);
        int cursor = -1;
        // Forward is entered before nominal, so the row has no place in the order yet. The
        // unedited nominal reads as empty text, not as 0.
        ASSERT_TRUE(editor.EditCell(row, 1, "250.01", cursor));
        EXPECT_EQ(editor.Table().GetNumPoints(), 2) << "not a point yet";
        EXPECT_EQ(editor.CellText(row, 0), "");
        ASSERT_TRUE(editor.EditCell(row, 0, "250", cursor));
        if (backlash) {
            EXPECT_EQ(editor.Table().GetNumPoints(), 2) << "backward still to edit";
            ASSERT_TRUE(editor.EditCell(row, 2, "250.03", cursor));
        }
        EXPECT_EQ(editor.GetPendingRow(), -1);
        // The pending row was row 2, after 0 and 500. With nominal 250 it moves between them to
        // row 1, and the cursor follows it.
        EXPECT_EQ(cursor, 1) << "sorted in";
        EXPECT_EQ(Nominals(editor.Table()), (std::vector<double>{0, 250, 500}));
        EXPECT_EQ(editor.CellText(1, 1), "250.010000");
        if (backlash) {
            // 250.03 backward minus 250.01 forward.
            EXPECT_EQ(editor.CellText(1, 3), "0.020000");
        }
    }
}

TEST(PitchTableEditorTest, NominalEditReordersAndOtherCellsStayInPlace)
{
    SpindleMapping live;
    Fill(live, {{0, 0, 0}, {100, 100.01, 100.01}, {200, 200.02, 200.02}, {500, 500, 500}});
    PitchTableEditor editor(live, 0, 500, "X");
    editor.SetBacklashColumns(true);
    int cursor = -1;
    // Nominal 100 becomes 300 and passes 200, so the point moves from row 1 to row 2. Its forward
    // value of 100.01 moves with it unchanged; the edit is accepted although the two are now far
    // apart.
    ASSERT_TRUE(editor.EditCell(1, 0, "300", cursor));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(Nominals(editor.Table()), (std::vector<double>{0, 200, 300, 500}));
    // Backlash is not stored by itself: 100.01 + 0.05 gives a backward value of 100.06, and a
    // backlash of 0 puts it back to 100.01.
    ASSERT_TRUE(editor.EditCell(2, 3, "0.05", cursor));
    EXPECT_EQ(editor.CellText(2, 2), "100.060000") << "backlash sets backward from forward";
    ASSERT_TRUE(editor.EditCell(2, 3, "-1", cursor));
    EXPECT_EQ(editor.CellText(2, 2), "100.010000") << "negative backlash counts as 0";
    EXPECT_FALSE(editor.EditCell(2, 1, "abc", cursor)) << "no number: refused";
    EXPECT_EQ(editor.CellText(2, 1), "100.010000");
    EXPECT_EQ(Nominals(live), (std::vector<double>{0, 100, 200, 500})) << "the live table is untouched";
}

TEST(PitchTableEditorTest, RemoveTakesPointsAndThePendingRow)
{
    SpindleMapping live;
    Fill(live, {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}, {500, 500, 500}});
    PitchTableEditor editor(live, 0, 500, "X");
    const int pending = editor.AddRow();
    // The rows are given unsorted and with 2 twice, and they count as positions before the
    // removal. A second removal at 2 straight after the first would hit the 500 point, which had
    // moved up there.
    editor.RemoveRows({2, pending, 1, 2});
    EXPECT_EQ(Nominals(editor.Table()), (std::vector<double>{0, 500}));
    EXPECT_EQ(editor.GetPendingRow(), -1);
}

TEST(PitchTableEditorTest, CsvImportReadsTwoOrThreeFieldsAndSkipsHeadings)
{
    SpindleMapping live;
    PitchTableEditor editor(live, 0, 500, "X");
    // The heading has no numbers and the blank line no fields, so both are passed over. Two fields
    // per row leave the backlash columns off.
    editor.ImportCsv({"Nominal;Forward", "0;0", "250;250.01", "", "500;500"});
    EXPECT_EQ(Nominals(editor.Table()), (std::vector<double>{0, 250, 500}));
    EXPECT_FALSE(editor.HasBacklashColumns());
    EXPECT_EQ(editor.ExportCsv(), (std::vector<std::string>{"0.0;0.0", "250.0;250.01", "500.0;500.0"}));

    // An import replaces the table instead of adding to it: row 1 is now the 100 point, not a
    // second 0.
    editor.ImportCsv({"0;0;0", "100;100.012;100.031", "500;500;500"});
    EXPECT_TRUE(editor.HasBacklashColumns());
    EXPECT_EQ(editor.ExportCsv()[1], "100.0;100.012;100.031");
    editor.ImportCsv({"0;0;0", "100;100.012;100.012", "500;500"});
    EXPECT_FALSE(editor.HasBacklashColumns()) << "a third field equal to forward is no backlash";
}

TEST(PitchTableEditorTest, StatusLineNamesTheReasonAxisAndPosition)
{
    SpindleMapping live;
    Fill(live, {{0, 0, 0}, {250, 250, 250}});
    PitchTableEditor editor(live, 0, 500, "X");
    EXPECT_FALSE(editor.Check());
    // The table ends at 250 while the stroke ends at 500, so the last point's nominal is the
    // position named.
    EXPECT_EQ(editor.StatusLine(), "Error: range does not match axis stroke at X=250.000");
    // The translator receives the line in three pieces, the last with axis and position already
    // filled in.
    EXPECT_EQ(editor.StatusLine([](const std::string& s) { return "[" + s + "]"; }),
              "[Error: ][range does not match axis stroke][ at X=250.000]");
}

TEST(PitchTableEditorTest, SavePublishesTheEditsToTheLiveTable)
{
    SpindleMapping live;
    Fill(live, {{0, 0, 0}, {500, 500, 500}});
    PitchTableEditor editor(live, 0, 500, "X");
    editor.ImportCsv({"0;0", "250;250.01", "500;500"});
    EXPECT_EQ(live.GetNumPoints(), 2);
    editor.PublishTo(live);
    EXPECT_EQ(Nominals(live), (std::vector<double>{0, 250, 500}));
    // IsValid needs built conversion tables, not just points, so PublishTo has to build them as
    // well.
    EXPECT_TRUE(live.IsValid());
}

} // namespace
