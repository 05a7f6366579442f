/*
 * Checks the text and number rules behind the coordinate read-out without any window: positions,
 * unit names, font sizes by axis count, and the spindle load. The inputs sit close to rounding and
 * range limits, where sign, text and gauge could disagree.
 */
#include "coordinates/CoordFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(CoordFormatTest, PositionsUnitsAndLoad)
{
    // The flags are inch, then rotary. Inch lengths get five decimals, while millimetres and
    // degrees get three.
    EXPECT_EQ(CoordFormat::Position(25.4, true, false), "1.00000");
    EXPECT_EQ(CoordFormat::Position(90, true, true), "90.000");
    EXPECT_EQ(CoordFormat::Position(-1.23456, false, false), "-1.235");
    // What rounds to zero reads without a sign.
    EXPECT_EQ(CoordFormat::Position(-0.0003, false, false), "0.000");
    // In inch this is about -0.0000039, which five decimals round to zero, so the sign is dropped.
    // The next value rounds to -0.001 and keeps its sign.
    EXPECT_EQ(CoordFormat::Position(-0.0001, true, false), "0.00000");
    EXPECT_EQ(CoordFormat::Position(-0.0006, false, false), "-0.001");
    EXPECT_EQ(CoordFormat::OneDecimal(-0.04), "0.0");
    EXPECT_EQ(CoordFormat::UnitText(true, false), "inch");
    EXPECT_EQ(CoordFormat::UnitText(false, false), "mm");
    // A rotary axis reads in degrees even when inch is set.
    EXPECT_EQ(CoordFormat::UnitText(true, true), "°");
    struct Size {
        int axes, name, unit;
    } sizes[] = {{3, 20, 13}, {4, 20, 13}, {5, 18, 12}, {7, 12, 8}, {9, 10, 6}};
    for (const Size& s : sizes) {
        EXPECT_EQ(CoordFormat::NameFontSize(s.axes), s.name) << s.axes;
        EXPECT_EQ(CoordFormat::UnitFontSize(s.axes), s.unit) << s.axes;
    }
    struct Load {
        double percent;
        int gauge;
        bool overload;
        const char* text;
    } loads[] = {{100.0, 100, false, "100%"}, {100.4, 100, true, "100%"}, {150.7, 150, true, "151%"}};
    // Overload is judged before rounding, so 100.4 is an overload that still reads "100%". The
    // gauge does not follow the rounding of the text either: 150.7 reads "151%" but gives 150.
    for (const Load& l : loads) {
        CoordFormat::Load load = CoordFormat::SpindleLoad(l.percent);
        EXPECT_EQ(load.gauge, l.gauge) << l.percent;
        EXPECT_EQ(load.overload, l.overload) << l.percent;
        EXPECT_EQ(load.text, l.text) << l.percent;
    }
}

} // namespace
