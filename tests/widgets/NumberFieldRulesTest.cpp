// Reading of the number fields' whole text, under the C locale and a locale
// with ',' as decimal separator.

#include "widgets/NumberFieldRules.h"

#include "support/LocaleScope.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = NumberFieldRules::Kind;

// Reads whole field texts as float, integer or hexadecimal numbers, mostly once per locale, to
// show that the result does not depend on the decimal separator in force. Read() sorts a text into
// number, out of range or not a number, while ParseStrict() just accepts or refuses it. The
// fixture switches the locale in SetUp() and keeps it for the whole test; where the locale is
// missing, the test body is skipped.
class NumberFieldRulesInLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_locale = std::make_unique<LocaleScope>(GetParam());
        if (!m_locale->Ok())
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    std::unique_ptr<LocaleScope> m_locale;
};

TEST_P(NumberFieldRulesInLocale, ReadTellsANumberInRangeFromTextThatIsNoneAndFromOneOutside)
{
    using R = NumberFieldRules::Reading;
    // A number outside the range still delivers its value, even one too large for a 32-bit integer
    // such as 99999999999. In contrast, 1e400 does not fit a double and counts as no number. Hex
    // text is read in base 16, so "100" is 256 and just misses the maximum of 255.
    struct Case {
        Kind kind;
        double min, max;
        const wchar_t* text;
        R reading;
        double value; // when it reads as a number
    } cases[] = {
        {Kind::Float, 0, 9999.9, L"40.5", R::Number, 40.5},
        {Kind::Float, 0, 9999.9, L" 40.5 ", R::Number, 40.5},
        {Kind::Float, 0, 9999.9, L"-6", R::OutOfRange, -6},
        {Kind::Float, 0, 9999.9, L"4O.5", R::NotANumber, 0},
        {Kind::Float, 0, 9999.9, L"99999999999", R::OutOfRange, 99999999999.0},
        {Kind::Float, 0, 9999.9, L"1e400", R::NotANumber, 0},
        {Kind::Float, 0, 9999.9, L"", R::NotANumber, 0},
        {Kind::Float, 0, 9999.9, L"1.5.2", R::NotANumber, 0},
        {Kind::Float, -1, 1, L"-1", R::Number, -1},
        {Kind::Int, 10, 100, L"5", R::OutOfRange, 5},
        {Kind::Int, 10, 100, L"12.5", R::NotANumber, 0},
        {Kind::Int, 0, 9999, L"99999999999", R::OutOfRange, 99999999999.0},
        {Kind::Int, -5, 5, L"-5", R::Number, -5},
        {Kind::Hex, 1, 255, L"ff", R::Number, 255},
        {Kind::Hex, 1, 255, L"100", R::OutOfRange, 256},
        {Kind::Hex, 1, 255, L"G", R::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        NumberFieldRules rules(c.kind);
        rules.SetRange(c.min, c.max);
        double v = -12345;
        EXPECT_EQ(rules.Read(c.text, &v), c.reading);
        // The value is compared only when the text was read as a number; for other texts the
        // table's 0 is a filler.
        if (c.reading != R::NotANumber) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST_P(NumberFieldRulesInLocale, StrictReadingRefusesWhatTheFieldCannotHold)
{
    NumberFieldRules f(Kind::Float);
    double v = -1;
    EXPECT_TRUE(f.ParseStrict(L"1.5", &v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(f.ParseStrict(L"OVFL", &v));
    EXPECT_FALSE(f.ParseStrict(L"", &v));
    EXPECT_FALSE(f.ParseStrict(L"1\u00e95", &v)) << "a non-ASCII character is never part of a number";

    NumberFieldRules i(Kind::Int);
    // One more than the largest 32-bit signed integer, 2147483647.
    EXPECT_FALSE(i.ParseStrict(L"2147483648", &v));
    NumberFieldRules h(Kind::Hex);
    EXPECT_TRUE(h.ParseStrict(L"ff", &v)) << "pasted lower case is read";
    EXPECT_EQ(v, 255);
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFieldRulesInLocale, ::testing::Values("C", "de_DE.UTF-8"));

TEST(NumberFieldRulesComma, CommaAndPointReadTheSame)
{
    LocaleScope de("de_DE.UTF-8");
    if (!de.Ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Makes sure the comma is really in force; otherwise the comparison below would prove nothing
    // about it.
    ASSERT_EQ(NumberFieldRules::DecimalSeparator(), L',');
    NumberFieldRules f(Kind::Float);
    f.SetRange(0, 10);
    double comma = 0, point = 0;
    EXPECT_EQ(f.Read(L"1,5", &comma), NumberFieldRules::Reading::Number);
    EXPECT_EQ(f.Read(L"1.5", &point), NumberFieldRules::Reading::Number);
    EXPECT_DOUBLE_EQ(comma, 1.5);
    EXPECT_DOUBLE_EQ(point, 1.5);
    // A second separator makes the text invalid, whichever sign is used.
    EXPECT_EQ(f.Read(L"1,5,", &comma), NumberFieldRules::Reading::NotANumber);
}

TEST(NumberFieldRulesHexDigits, FollowTheMaximum)
{
    // The width steps through 2, 4 and 8 digits: up to 255 takes two, up to 65535 four, and
    // anything above eight. A negative maximum gets the smallest width.
    struct {
        double max;
        int digits;
    } cases[] = {{255, 2}, {65535, 4}, {65536, 8}, {-1, 2}, {256, 4}};
    for (auto c : cases) {
        NumberFieldRules h(Kind::Hex);
        h.SetRange(0, c.max);
        EXPECT_EQ(h.GetDigits(), c.digits) << c.max;
    }
    NumberFieldRules fresh(Kind::Hex);
    // Without SetRange() the maximum is 2147483647, which is above 65535 and so gives eight
    // digits.
    EXPECT_EQ(fresh.GetDigits(), 8);
    EXPECT_EQ(fresh.GetMax(), 2147483647);
    EXPECT_EQ(NumberFieldRules(Kind::Float).GetMax(), std::numeric_limits<double>::max());
}

} // namespace
