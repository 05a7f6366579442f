// The # variables of the configuration dialog: views, selection and which
// values are written back.

#include "config/VariableList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

VariableList Loaded()
{
    VariableList list;
    list.Load([](int n) { return n == 999 ? 1234.5 : n == 960 ? 5e10 : n / 10.0; });
    return list;
}

TEST(VariableList, ViewsAndDescriptions)
{
    VariableList list = Loaded();
    EXPECT_EQ(list.RowCount(), 32);
    EXPECT_EQ(list.VariableOfRow(0), 951);
    EXPECT_STREQ(VariableList::Description(951), "tool length probe lower Z-limit");
    EXPECT_STREQ(VariableList::Description(982), "3D probe Z offset");
    EXPECT_STREQ(VariableList::Description(983), "-");
    list.ShowAll(true);
    EXPECT_EQ(list.RowCount(), 900);
    EXPECT_EQ(list.VariableOfRow(899), 999);
    EXPECT_EQ(list.ValueText(120), "12.0");
    EXPECT_EQ(list.ValueText(960), "OVFL");
}

TEST(VariableList, SelectingWritesNothing)
{
    VariableList list = Loaded();
    list.Select(9); // #960, shown as "OVFL"
    EXPECT_EQ(list.SelectedRow(), 9);
    list.Select(-1);
    EXPECT_DOUBLE_EQ(list.Value(960), 5e10);
    EXPECT_TRUE(list.Changes().empty());
}

TEST(VariableList, TypedTextIsKeptAndOneOutsideTheFieldRangeIsRefused)
{
    VariableList list = Loaded();
    EXPECT_FALSE(list.Type("3")); // no row selected
    list.Select(0);
    ASSERT_TRUE(list.Type("1.5"));
    list.Select(1);
    ASSERT_TRUE(list.Type("1-2"));
    list.Select(2);
    ASSERT_TRUE(list.Type("123456"));
    // Neither cut to the range nor read as 0: refused, the first first.
    EXPECT_EQ(list.FirstRefused(), 952);
    EXPECT_EQ(list.TypedText(953), "123456");
    list.Select(1);
    ASSERT_TRUE(list.Type("2"));
    EXPECT_EQ(list.FirstRefused(), 953);
    list.Select(2);
    ASSERT_TRUE(list.Type("-9999.999"));
    EXPECT_EQ(list.FirstRefused(), -1);
    const std::vector<std::pair<int, double>> expected = {{951, 1.5}, {952, 2.0}, {953, -9999.999}};
    EXPECT_EQ(list.Changes(), expected);
}

TEST(VariableList, TheStopwatchIsNeverWritten)
{
    VariableList list = Loaded();
    list.ShowAll(true);
    list.Select(899);
    ASSERT_TRUE(list.Type("0"));
    list.Select(0);
    ASSERT_TRUE(list.Type("8"));
    // A value typed in the full view is still the operator's after switching back.
    list.ShowAll(false);
    const std::vector<std::pair<int, double>> expected = {{100, 8.0}};
    EXPECT_EQ(list.Changes(), expected);
}

} // namespace
