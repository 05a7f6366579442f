// The tool changer's keep-out box: following and explicit faces, the check
// when it is switched on and again when it is stored.

#include "config/KeepoutArea.h"

#include "parameters/GeneralSettings.h"

#include <gtest/gtest.h>

namespace {

using Face = KeepoutArea::Face;
const KeepoutArea::Limits kLimits = {0, 50, -10, 400, -80, 0};

TEST(KeepoutArea, FacesFollowTheTravelLimitsUntilSet)
{
    GeneralSettings s;
    KeepoutArea area(s, kLimits);
    EXPECT_FALSE(area.IsActive());
    EXPECT_EQ(area.Text(Face::UpperX), "50.0");
    EXPECT_EQ(area.Text(Face::LowerZ), "-80.0");
    area.SetText(Face::UpperX, "7"); // a following face takes no typing
    EXPECT_EQ(area.Text(Face::UpperX), "50.0");

    area.SetExplicit(Face::UpperX, true);
    EXPECT_EQ(area.Text(Face::UpperX), "0.0"); // its remembered value
    area.SetText(Face::UpperX, "30");
    area.SetExplicit(Face::UpperX, false);
    EXPECT_EQ(area.Text(Face::UpperX), "50.0");
    area.SetExplicit(Face::UpperX, true);
    EXPECT_EQ(area.Text(Face::UpperX), "30.0");

    ASSERT_TRUE(area.SetActive(true));
    ASSERT_TRUE(area.Store(s));
    EXPECT_TRUE(s.AtcHasKeepout);
    EXPECT_EQ(s.AtcKeepoutMask, 2);
    EXPECT_DOUBLE_EQ(s.AtcKeepoutMax.x, 30);
    EXPECT_DOUBLE_EQ(s.AtcKeepoutMax.y, 400); // following faces store their limits
    EXPECT_DOUBLE_EQ(s.AtcKeepoutMin.z, -80);
}

TEST(KeepoutArea, StoredMaskSetsTheFaces)
{
    GeneralSettings s;
    s.AtcKeepoutMask = 1 | 32;
    s.AtcKeepoutMin = {5, 6, 7};
    s.AtcKeepoutMax = {8, 9, -1};
    KeepoutArea area(s, kLimits);
    EXPECT_TRUE(area.IsExplicit(Face::LowerX));
    EXPECT_TRUE(area.IsExplicit(Face::UpperZ));
    EXPECT_FALSE(area.IsExplicit(Face::LowerY));
    EXPECT_EQ(area.Text(Face::LowerX), "5.0");
    EXPECT_EQ(area.Text(Face::UpperZ), "-1.0");
    EXPECT_EQ(area.Text(Face::LowerY), "-10.0");
}

TEST(KeepoutArea, SwitchingOnRefusesAnInvertedPair)
{
    GeneralSettings s;
    KeepoutArea area(s, kLimits);
    area.SetExplicit(Face::LowerX, true);
    area.SetText(Face::LowerX, "100");
    EXPECT_EQ(area.InvertedAxis(), 0);
    EXPECT_FALSE(area.SetActive(true));
    EXPECT_FALSE(area.IsActive());
    EXPECT_FALSE(area.IsExplicit(Face::LowerX));
    EXPECT_EQ(area.Text(Face::LowerX), "0.0");
    EXPECT_EQ(area.Text(Face::UpperX), "50.0");
    area.SetExplicit(Face::LowerX, true);
    EXPECT_EQ(area.Text(Face::LowerX), "100.0"); // the typed value comes back

    area.SetText(Face::LowerX, "50"); // equal passes
    EXPECT_TRUE(area.SetActive(true));
}

TEST(KeepoutArea, StoreRefusesAnInvertedPairWhileActive)
{
    GeneralSettings s;
    KeepoutArea area(s, kLimits);
    ASSERT_TRUE(area.SetActive(true));
    area.SetExplicit(Face::UpperY, true);
    area.SetText(Face::UpperY, "-20");
    GeneralSettings out;
    out.AtcKeepoutMask = 99;
    EXPECT_FALSE(area.Store(out));
    EXPECT_EQ(out.AtcKeepoutMask, 99);
    EXPECT_FALSE(out.AtcHasKeepout);

    // Switched off, the box protects nothing and is stored as typed.
    area.SetActive(false);
    EXPECT_TRUE(area.Store(out));
    EXPECT_DOUBLE_EQ(out.AtcKeepoutMax.y, -20);
}

} // namespace
