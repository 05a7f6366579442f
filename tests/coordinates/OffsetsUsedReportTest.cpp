/*
 * Checks the line that OffsetsUsedReport::Format builds from a bit mask of used offsets, the
 * current offset's number and an optional translator.
 */
#include "coordinates/OffsetsUsedReport.h"

#include <gtest/gtest.h>

namespace {

TEST(OffsetsUsedReportTest, ListsEveryOffsetOnce)
{
    struct Case {
        int mask;
        int current;
        const char* text;
    };
    // Bit 0 is G53, bits 1 to 6 are G54 to G59 and bit 7 is the temporary offset. Bit 15 adds the
    // current offset, so 0x8004 with current 2 names G55 twice but lists it once.
    const Case cases[] = {
        {0, 1, "Offsets used: none"},
        {0x02, 0, "Offsets used: G54"},
        {0x81, 0, "Offsets used: G53, temp. Offset"},
        {0x80, 0, "Offsets used: temp. Offset"},
        {0x8000, 2, "Offsets used: G55"},
        {0x8004, 2, "Offsets used: G55"},
        {0x8001, 6, "Offsets used: G53, G59"},
        {0x7f, 0, "Offsets used: G53, G54, G55, G56, G57, G58, G59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OffsetsUsedReport::Format(c.mask, c.current, nullptr), c.text) << c.mask;
}

TEST(OffsetsUsedReportTest, TextsGoThroughTheCatalogue)
{
    const auto upper = [](const std::string& s) { return "<" + s + ">"; };
    EXPECT_EQ(OffsetsUsedReport::Format(0, 0, upper), "<Offsets used: <none>>");
    EXPECT_EQ(OffsetsUsedReport::Format(0x82, 0, upper), "<Offsets used: G54, <temp. Offset>>");
}

} // namespace
