/*
 * Checks how tool rows are sorted and how a ToolRowList keeps its selection. The sort functions
 * run on a fixed set of six tools, and the list tests fill a ToolTable from the same set. A
 * changed sort column, filter or table is followed by Refill before the rows are read again. The
 * selection belongs to a tool's number and place, not to a row index, so it must be found again
 * after each Refill.
 */
#include "tools/ToolListRow.h"
#include "tools/ToolRowList.h"

#include "ToolFixtures.h"
#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ToolRecord RowTool(int t, int p, const std::string& name, int type = 1, double dia1 = 0)
{
    return MakeTool(t, p, name, type, dia1);
}

// "T/P" of each row in order.
std::string Order(const std::vector<ToolListRow>& rows)
{
    std::string s;
    for (const ToolListRow& r : rows)
        s += (s.empty() ? "" : " ") + std::to_string(r.tool.numT) + "/" + std::to_string(r.tool.numP);
    return s;
}

// The values are chosen to collide: type 3 occurs twice, number 3 twice, diameter 6 three times,
// and "alpha" and "Alpha" differ only in case. The expected orders and row indexes below depend on
// them, so a change here means working those out again.
const std::vector<ToolRecord> kTools = {
    RowTool(1, 0, "beta", 3, 6),  RowTool(2, 0, "Zeta", 0, 3),  RowTool(3, -1, "alpha", 19, 6),
    RowTool(3, 0, "Alpha", 2, 1), RowTool(5, 2, "gamma", 3, 6), RowTool(7, 1, "delta", 1, 0.5),
};

TEST(ToolListRow, SortsAscendingByColumnWithTiesByNumber)
{
    // As an example, column 4 sorts the diameters 0.5, 1 and 3 as 7/1, 3/0, 2/0; the three tools
    // of diameter 6 then follow by number as 1/0, 3/-1, 5/2.
    const struct {
        int column;
        const char* order;
    } cases[] = {
        {0, "2/0 7/1 3/0 1/0 5/2 3/-1"},  // type number, custom (0) first
        {1, "1/0 2/0 3/-1 3/0 5/2 7/1"},  // tool number, then table order
        {2, "3/-1 1/0 2/0 3/0 7/1 5/2"},  // place -1 before 0
        {3, "3/0 2/0 3/-1 1/0 7/1 5/2"},  // case-sensitive: upper case first
        {4, "7/1 3/0 2/0 1/0 3/-1 5/2"},  // dia1, equal values by tool number
        {99, "1/0 2/0 3/-1 3/0 5/2 7/1"}, // no such column: all equal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Order(SortedToolRows(kTools, c.column)), c.order) << "column " << c.column;
        // Sorting twice by the same column gives the same ascending order.
        EXPECT_EQ(Order(SortedToolRows(kTools, c.column)), c.order);
    }
}

// Column 3 is the name, which has no numeric value and gives 0, as do the columns 14 and -1 that
// lie outside the range.
TEST(ToolListRow, SortValueOfEachColumn)
{
    ToolRecord t = RowTool(9, 4, "x", 6);
    t.len2 = 2.5;
    t.useTime = 30;
    const struct {
        int column;
        double value;
    } cases[] = {{0, 6}, {1, 9}, {2, 4}, {3, 0}, {7, 2.5}, {13, 30}, {14, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ((ToolListRow{c.column, t}).GetSortValue(), c.value) << c.column;
}

TEST(ToolListRow, CompareIsStrict)
{
    const ToolListRow a{3, RowTool(1, 0, "same")};
    const ToolListRow b{3, RowTool(2, 0, "same")};
    // True means that the first argument belongs after the second: b has the higher number and the
    // names are equal. A row compared with itself must give false, since sorting needs a strict
    // order.
    EXPECT_TRUE(SortCompare(b, a));
    EXPECT_FALSE(SortCompare(a, b));
    EXPECT_FALSE(SortCompare(a, a));
}

class ToolRowListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const ToolRecord& t : kTools)
            m_table.AddTool(t);
    }
    ToolTable m_table;
};

TEST_F(ToolRowListTest, SelectionStaysOnTheToolAcrossResortAndRefill)
{
    ToolRowList list;
    list.Refill(m_table);
    // Index 4 counts from zero in the order 1/0 2/0 3/-1 3/0 5/2 7/1.
    list.SelectRow(4); // 5/2
    int t = 0, p = 0;
    ASSERT_TRUE(list.GetSelectedTool(t, p));
    EXPECT_EQ(t, 5);
    EXPECT_EQ(p, 2);
    // Sorting by name moves 5/2 from index 4 to 5 and puts 7/1 at index 4, so a selection kept by
    // index would now show the wrong tool.
    for (int column : {3, 0, 2, 4}) {
        list.SetSortColumn(column);
        list.Refill(m_table);
        // A fatal check, because a negative row must not reach ToolAt, whose result is
        // dereferenced next.
        ASSERT_GE(list.SelectedRow(), 0);
        EXPECT_EQ(list.ToolAt(list.SelectedRow())->numT, 5) << column;
        EXPECT_EQ(list.ToolAt(list.SelectedRow())->numP, 2) << column;
    }
    m_table.RemoveTool(1, 0);
    list.Refill(m_table);
    EXPECT_EQ(list.ToolAt(list.SelectedRow())->numT, 5);
}

TEST_F(ToolRowListTest, RemovedOrFilteredToolClearsTheSelection)
{
    ToolRowList list;
    list.Refill(m_table);
    list.SelectTool(7, 1);
    m_table.RemoveTool(7, 1);
    list.Refill(m_table);
    EXPECT_FALSE(list.HasSelection());
    // The start values of -5 show that a failed GetSelectedTool leaves its output alone.
    int t = -5, p = -5;
    EXPECT_FALSE(list.GetSelectedTool(t, p));
    EXPECT_EQ(t, -5);

    m_table.SetToolUsed(2);
    list.SelectTool(1, 0);
    // Only tool 2 is marked as used, so the filter hides the selected 1/0. The tool is still in
    // the table, yet the selection is cleared.
    list.SetUsedOnly(true);
    list.Refill(m_table);
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.ToolAt(0)->numT, 2);
    EXPECT_FALSE(list.HasSelection());
}

TEST_F(ToolRowListTest, UsedOnlyWithNoUsedToolIsEmpty)
{
    ToolRowList list;
    list.SetUsedOnly(true);
    list.Refill(m_table);
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(ToolRowListTest, NoToolRowLeadsAndStaysFirst)
{
    ToolRowList list(true);
    list.SetSortColumn(ToolListRow::NameColumn);
    list.Refill(m_table);
    EXPECT_EQ(list.RowCount(), 7);
    EXPECT_TRUE(list.IsNoToolRow(0));
    // The leading row has no record behind it, so callers must expect a null pointer for row 0.
    // The six tools start at row 1.
    EXPECT_EQ(list.ToolAt(0), nullptr);
    EXPECT_EQ(list.ToolAt(1)->name, "Alpha");

    // A current tool missing from the table selects the "no tool" row.
    list.SelectTool(42, 0);
    int t = -1, p = -1;
    ASSERT_TRUE(list.GetSelectedTool(t, p));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(p, 0);
    list.SelectTool(2, 0);
    // By name, row 1 is "Alpha" (3/0) and row 2 is "Zeta" (2/0).
    EXPECT_EQ(list.SelectedRow(), 2);
    list.SetSortColumn(ToolListRow::NumberColumn);
    list.Refill(m_table);
    EXPECT_EQ(list.SelectedRow(), 2) << "2/0 is the second tool by number";
    // By diameter 7/1 and 3/0 come before 2/0, which moves to row 3, so this step tells a
    // selection kept by tool from one kept by index.
    list.SetSortColumn(4);
    list.Refill(m_table);
    EXPECT_EQ(list.ToolAt(list.SelectedRow())->numT, 2);
}

TEST(ToolRowList, EmptyTableWithNoToolRow)
{
    ToolTable empty;
    ToolRowList list(true);
    list.Refill(empty);
    list.SelectTool(3, 0);
    EXPECT_EQ(list.RowCount(), 1);
    int t = -1, p = -1;
    ASSERT_TRUE(list.GetSelectedTool(t, p));
    EXPECT_EQ(t, 0);
    // Without the "no tool" row an empty table has no rows at all, so selecting row 0 must select
    // nothing.
    ToolRowList plain;
    plain.Refill(empty);
    plain.SelectRow(0);
    EXPECT_FALSE(plain.HasSelection());
}

} // namespace
