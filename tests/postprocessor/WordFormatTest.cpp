/*
 * Checks how numbers become text and how words and lines are put together from them. The NcNumber
 * tests compare with literal texts and with std::to_chars, which serves as the reference for
 * random values. The Words tests drive an NcProgramWriter, which remembers the last values it
 * wrote; their calls therefore build on each other and cannot be reordered.
 */
#include "postprocessor/NcNumber.h"
#include "postprocessor/NcProgramWriter.h"

#include "support/LocaleScope.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

namespace {

using PP = PostProcessor;

TEST(NcNumber, FixedAndFeedTexts)
{
    // Fixed4 always shows four decimals and drops the minus of a value that rounds to zero. Feed
    // keeps six significant digits, drops trailing zeros and uses no exponent: 1234567 becomes
    // 1234570.
    struct {
        double v;
        const char* fixed;
        const char* feed;
    } cases[] = {
        {10, "10.0000", "10"},          {1500, "1500.0000", "1500"},         {1234.5, "1234.5000", "1234.5"},
        {0.00001, "0.0000", "0.00001"}, {-0.00001, "0.0000", "-0.00001"},    {1234567, "1234567.0000", "1234570"},
        {-2.5, "-2.5000", "-2.5"},      {0.123456789, "0.1235", "0.123457"}, {1e-7, "0.0000", "0.0000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NcNumber::Fixed4(c.v), c.fixed) << c.v;
        EXPECT_EQ(NcNumber::Feed(c.v), c.feed) << c.v;
    }
    LocaleScope de("de_DE.UTF-8");
    if (de.Ok()) {
        EXPECT_EQ(NcNumber::Fixed4(10.5), "10.5000");
        EXPECT_EQ(NcNumber::Feed(1234.5), "1234.5");
    }
}

// The library's fixed text, without the sign of a value that rounds to zero.
std::string LibraryFixed(double v, int decimals)
{
    // Room for the longest finite text used here: a sign, 309 digits, a point and 10 decimals make
    // 321 characters.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // Turns -0.0000 into 0.0000 but leaves -0.0312 alone, and -inf as well, since its letters are
    // found.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

TEST(NcNumber, FixedRoundsAsTheLibraryOnTiesAndAtEveryScale)
{
    struct {
        double v;
        int decimals;
        const char* text;
    } ties[] = {
        {0.03125, 4, "0.0312"}, {0.09375, 4, "0.0938"}, {-0.03125, 4, "-0.0312"}, {2.5, 0, "2"},
        {3.5, 0, "4"},          {-0.5, 0, "0"},         {0.125, 2, "0.12"},       {1.00005, 4, "1.0001"},
        {-0.0, 4, "0.0000"},    {0.00004, 4, "0.0000"}, {1e300, 2, nullptr},      {5e-324, 4, "0.0000"},
    };
    for (const auto& c : ties) {
        const std::string expected = c.text != nullptr ? c.text : LibraryFixed(c.v, c.decimals);
        EXPECT_EQ(NcNumber::Fixed(c.v, c.decimals), expected) << c.v << " " << c.decimals;
    }
    std::mt19937_64 rng(65);
    std::uniform_int_distribution<int> places(0, 12), scale(-30, 70), ticks(-100000, 100000);
    for (int i = 0; i < 200000; ++i) {
        // Gives 0 to 10 decimals.
        const int decimals = places(rng) % 11;
        double v = 0;
        switch (i % 3) {
        case 0: // any bits: huge, tiny, subnormal, infinite, not a number
            v = std::bit_cast<double>(rng());
            break;
        case 1:
            // The shift leaves 53 bits, which a double holds exactly. Scaling by 2^-30 to 2^70
            // then gives anything from many binary places to numbers just below 2^123.
            v = std::ldexp(static_cast<double>(static_cast<int64_t>(rng() >> 11)), scale(rng)) * (rng() % 2 ? 1 : -1);
            break;
        default: // halves of the last decimal and the numbers round them
            // With 2 decimals, 12 ticks give 0.12 or, with the half added, 0.125.
            v = ticks(rng) / std::pow(10.0, decimals) + (rng() % 2 ? 0.5 : 0.0) / std::pow(10.0, decimals);
        }
        // The text already there must survive, as the function appends.
        std::string appended = "X";
        NcNumber::AppendFixed(appended, v, decimals);
        ASSERT_EQ(appended, "X" + LibraryFixed(v, decimals)) << std::hexfloat << v << " " << decimals;
    }
}

TEST(NcNumber, CommentCleaning)
{
    EXPECT_EQ(NcNumber::CleanComment("a(b)c\n\td\x7f"), "a[b]c  d ");
    EXPECT_EQ(NcNumber::CleanComment("Kühlung"), "Kühlung");
}

// The tests change pp.m_settings after w is built and expect w to follow, so pp must be declared
// before w and live as long.
class Words : public ::testing::Test {
protected:
    PP pp;
    std::vector<PP::tLayer> layers;
    NcProgramWriter w{pp, layers, XyzVector(0, 0, 0), 0};
};

TEST_F(Words, RepeatedValuesAreLeftOut)
{
    EXPECT_EQ(w.XWord(10), " X10.0000");
    EXPECT_EQ(w.XWord(10), "");
    EXPECT_EQ(w.FeedWord(1500), " F1500");
    EXPECT_EQ(w.FeedWord(1500), "");
    EXPECT_EQ(w.FeedWord(1234.5), " F1234.5");
    EXPECT_EQ(w.ZWord(3, true), " Z3.0000");
    EXPECT_EQ(w.ZWord(3, true), "");
    // With false the height is written even when it repeats the last one.
    EXPECT_EQ(w.ZWord(3, false), " Z3.0000");
    // R is always written and becomes the last Z.
    EXPECT_EQ(w.RWord(2), " R2.0000");
    EXPECT_EQ(w.RWord(2), " R2.0000");
    EXPECT_EQ(w.RapidZWords(2, true), "");
    // A rapid to the point already reached gives nothing at all.
    EXPECT_EQ(w.RapidXYWords(10, 4), " G0  Y4.0000");
    EXPECT_EQ(w.RapidXYWords(10, 4), "");
    EXPECT_EQ(w.FinishLine(""), "");
}

TEST_F(Words, GWordSuppressionOnlyWhenSwitchedOn)
{
    EXPECT_EQ(w.GWord("G1"), " G1");
    EXPECT_EQ(w.GWord("G1"), " G1");
    pp.m_settings.m_modalG = true;
    EXPECT_EQ(w.GWord("G1"), "");
    w.ForgetLastG();
    EXPECT_EQ(w.GWord("G1"), " G1");
}

TEST_F(Words, LineNumbersAndBlanks)
{
    // The two blanks before Z become one. Numbers go up by 10 per finished line.
    EXPECT_EQ(w.FinishLine(" G0  Z5.0000"), "N10 G0 Z5.0000\n");
    EXPECT_EQ(w.FinishLine("M30"), "N20 M30\n");
    // Blanks go by pairs, the one after the number with the first of the line.
    const std::pair<const char*, const char*> pairs[] = {
        {"  X1", "N30  X1\n"}, {"A   B", "N40 A  B\n"},     {"A    B ", "N50 A  B \n"},
        {" ", "N60 \n"},       {"G1 X1  ", "N70 G1 X1 \n"},
    };
    for (const auto& [fragment, line] : pairs)
        EXPECT_EQ(w.FinishLine(fragment), line) << '"' << fragment << '"';
    pp.m_settings.m_lineNumbers = false;
    // Without line numbers the blanks stay as they are.
    EXPECT_EQ(w.FinishLine(" G0  Z5.0000"), " G0  Z5.0000\n");
}

TEST_F(Words, ZeroOffsetAndArcCentres)
{
    NcProgramWriter shifted(pp, layers, XyzVector(100, 200, -10), 0);
    EXPECT_EQ(shifted.XWord(1), " X101.0000");
    EXPECT_EQ(shifted.ZWord(1, true), " Z-9.0000");
    EXPECT_EQ(shifted.RWord(2), " R-8.0000");
    shifted.YWord(0);
    PP::tElement arc;
    arc.m_kind = PP::ELEM_ARC;
    arc.m_centre = {6, 0, 0};
    arc.m_end = {11, 0, 0};
    arc.m_clockwise = true;
    // Relative centres are measured from the last point, without the offset.
    EXPECT_EQ(shifted.ArcWords(arc, 500), " G2 X111.0000 Y200.0000 I5.0000 J0.0000 F500");
    pp.m_settings.m_arcCentreAbsolute = true;
    // Absolute centres do include the offset: 6 + 100 = 106. F500 repeats and is left out.
    EXPECT_EQ(shifted.ArcWords(arc, 500), " G2 X111.0000 Y200.0000 I106.0000 J200.0000");
}

TEST_F(Words, KnifeWordsRepeatOnlyChangedValues)
{
    EXPECT_EQ(w.KnifeDownWords(100, -2), "M14 P100.0000 Q-2.0000");
    EXPECT_EQ(w.KnifeDownWords(100, -3), "M14 Q-3.0000");
    EXPECT_EQ(w.KnifeUpWords(5), "M15 R5.0000");
    EXPECT_EQ(w.KnifeUpWords(5), "M15");
}

} // namespace
