// The field-to-integer reading, the lamp picture and the remaining-time
// estimate of the progress window.

#include "widgets/LedPicture.h"
#include "widgets/ProgressEstimate.h"
#include "widgets/StringToInt.h"

#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Checks three helpers that need no window: reading an integer from text, building the lamp
// picture as lines of text, and estimating the remaining time of a task. The first two are plain
// functions compared with fixed results. The estimate depends on time, so it gets a fake clock
// that moves only when a test advances it, which makes the rates exact.
TEST(StringToInt, ReadsTheLeadingNumberAndClampsBeyond32Bits)
{
    // Reading skips leading blanks, takes one sign and stops at the first character that is no
    // digit, so "\t 5 6" gives 5. Text without a leading number gives 0. The lowest int is written
    // as -2147483647 - 1 because 2147483648 does not fit an int.
    struct {
        const wchar_t* text;
        int value;
    } cases[] = {
        {L"  -42abc", -42},
        {L"17", 17},
        {L"+8", 8},
        {L"abc", 0},
        {L"", 0},
        {L"-", 0},
        {L"\t 5 6", 5},
        {L"2147483647", 2147483647},
        {L"2147483648", 2147483647},
        {L"99999999999999999999999", 2147483647},
        {L"-2147483648", -2147483647 - 1},
        {L"-2147483649", -2147483647 - 1},
        {L"-99999999999999999999999x", -2147483647 - 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(StringToInt(cases[i].text), cases[i].value) << "case " << i;
}

TEST(LedPicture, MatchesTheLampPictureLineForLine)
{
    // This is the XPM format: 17 by 17 pixels, 5 colours, 1 character per pixel, then five colour
    // lines and 17 rows, 23 lines in all. The first argument becomes the colour of the blank, the
    // second that of X.
    const std::vector<std::string> golden = {
        "17 17 5 1",         "  c #EFEFEF",       "- c #C0C0C0",       "_ c #F8F8F8",       "* c #FFFFFF",
        "X c #FF0000",       "      -----      ", "    ---------    ", "   -----------   ", "  -----XXX----_  ",
        " ----XX**XXX-___ ", " ---X***XXXXX___ ", "----X**XXXXXX____", "---X**XXXXXXXX___", "---XXXXXXXXXXX___",
        "---XXXXXXXXXXX___", "----XXXXXXXXX____", " ---XXXXXXXXX___ ", " ---_XXXXXXX____ ", "  _____XXX_____  ",
        "   ___________   ", "    _________    ", "      _____      ",
    };
    EXPECT_EQ(LedPicture::Lines("#EFEFEF", "#FF0000"), golden);
}

TEST(LedPicture, TakesOnlyEightCharactersOfTheColour)
{
    const auto lines = LedPicture::Lines("#EFEFEF", "#12345678AB");
    EXPECT_EQ(lines[5], "X c #1234567");
    for (size_t i = 6; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 17u);
}

TEST(ProgressEstimate, RemainingTimeFromTheRateSoFar)
{
    FakeClock clock;
    ProgressEstimate estimate(clock);
    estimate.SetRange(1000);

    EXPECT_FALSE(estimate.Update(100)) << "nothing is written within the first second";
    clock.AdvanceMicros(10'000'000);
    // After 10 seconds 500 of 1000 are done, a rate of 50 per second, so the other 500 need 10
    // seconds more. The next call comes without the clock moving and therefore gives nothing.
    EXPECT_EQ(estimate.Update(500), "00:00:10");
    EXPECT_FALSE(estimate.Update(600)) << "at most once per whole second";
    clock.AdvanceMicros(10'000'000);
    EXPECT_EQ(estimate.Update(1000), "00:00:00");
}

TEST(ProgressEstimate, UnknownWithoutProgressAndNeverNegative)
{
    FakeClock clock;
    ProgressEstimate estimate(clock);
    estimate.SetRange(1000);
    // The clock moves a full second before each update, since an earlier call would return no text
    // at all.
    clock.AdvanceMicros(1'000'000);
    EXPECT_EQ(estimate.Update(0), "--:--:--");
    clock.AdvanceMicros(1'000'000);
    EXPECT_EQ(estimate.Update(-5), "--:--:--");
    clock.AdvanceMicros(1'000'000);
    EXPECT_EQ(estimate.Update(2000), "00:00:00") << "a value past the range";
}

// Spans are in milliseconds. 59'999 is cut to 59 seconds, not rounded up; 3'723'000 is 3600 + 120
// + 3 seconds. Hours do not wrap at 24 and may take three digits.
TEST(ProgressEstimate, LongSpansShowTotalHours)
{
    EXPECT_EQ(ProgressEstimate::FormatSpan(0), "00:00:00");
    EXPECT_EQ(ProgressEstimate::FormatSpan(59'999), "00:00:59");
    EXPECT_EQ(ProgressEstimate::FormatSpan(3'723'000), "01:02:03");
    EXPECT_EQ(ProgressEstimate::FormatSpan(100LL * 3600 * 1000), "100:00:00");
}

} // namespace
