// Key filter, clamp and strict reading of the number fields, under the C
// locale and a locale with ',' as decimal separator.

#include "widgets/NumberFieldRules.h"

#include "support/LocaleScope.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = NumberFieldRules::Kind;

struct KeyCase {
    const char* what;
    Kind kind;
    double min, max;
    const wchar_t* text;
    long pos, from, to; // caret and selection before the key
    wchar_t key;
    bool accepted;
};

const KeyCase kKeys[] = {
    {"10..100: a 5 may start 50", Kind::Int, 10, 100, L"", 0, 0, 0, L'5', true},
    {"10..100: 500 is too big", Kind::Int, 10, 100, L"50", 2, 2, 2, L'0', false},
    {"10..100: 100 fits", Kind::Int, 10, 100, L"10", 2, 2, 2, L'0', true},
    {"min 0: no minus", Kind::Int, 0, 100, L"", 0, 0, 0, L'-', false},
    {"-5..5: minus at the start", Kind::Int, -5, 5, L"", 0, 0, 0, L'-', true},
    {"-5..5: minus not after a digit", Kind::Int, -5, 5, L"3", 1, 1, 1, L'-', false},
    {"-5..5: no second minus", Kind::Int, -5, 5, L"-", 0, 0, 0, L'-', false},
    {"-5..5: -6 refused", Kind::Int, -5, 5, L"-", 1, 1, 1, L'6', false},
    {"-5..5: -5 accepted", Kind::Int, -5, 5, L"-", 1, 1, 1, L'5', true},
    {"-100..-10: -5 on the way", Kind::Int, -100, -10, L"-", 1, 1, 1, L'5', true},
    {"-100..-10: -500 refused", Kind::Int, -100, -10, L"-50", 3, 3, 3, L'0', false},
    {"int: letters refused", Kind::Int, 0, 100, L"1", 1, 1, 1, L'a', false},
    {"int: beyond 32 bits", Kind::Int, -2147483648.0, 2147483647, L"214748364", 9, 9, 9, L'8', false},
    {"hex: upper case digit", Kind::Hex, 0, 255, L"F", 1, 1, 1, L'A', true},
    {"hex: lower case refused", Kind::Hex, 0, 255, L"F", 1, 1, 1, L'a', false},
    {"hex: 0x100 above 255", Kind::Hex, 0, 255, L"10", 2, 2, 2, L'0', false},
    {"float: separator '.'", Kind::Float, 0, 10, L"1", 1, 1, 1, L'.', true},
    {"float: one separator only", Kind::Float, 0, 10, L"1.5", 3, 3, 3, L'.', false},
    {"float: not before a minus", Kind::Float, -10, 10, L"-1", 0, 0, 0, L'.', false},
    {"float: digits after the point", Kind::Float, 0, 10, L"1.", 2, 2, 2, L'7', true},
    {"float: 12 above 10", Kind::Float, 0, 10, L"1", 1, 1, 1, L'2', false},
    {"selection 123 replaced by 9", Kind::Int, 0, 100, L"123", 3, 0, 3, L'9', true},
    {"selection 23 replaced: 19 ok", Kind::Int, 0, 100, L"123", 3, 1, 3, L'9', true},
    {"selection 1 replaced: 923 too big", Kind::Int, 0, 100, L"123", 0, 0, 1, L'9', false},
    {"OVFL text takes no digit", Kind::Float, -1e12, 1e12, L"OVFL", 4, 4, 4, L'1', false},
};

bool Accepts(const KeyCase& c)
{
    NumberFieldRules rules(c.kind);
    rules.SetRange(c.min, c.max);
    std::wstring text = c.text;
    long pos = c.pos;
    NumberFieldRules::RemoveSelection(text, pos, c.from, c.to);
    return rules.IsCharAcceptable(text, pos, c.key);
}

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

TEST_P(NumberFieldRulesInLocale, KeyTable)
{
    for (const KeyCase& c : kKeys)
        EXPECT_EQ(Accepts(c), c.accepted) << c.what;
}

TEST_P(NumberFieldRulesInLocale, ClampTable)
{
    struct Case {
        Kind kind;
        double min, max;
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {Kind::Int, 10, 100, L"5", L"10"},
        {Kind::Int, 10, 100, L"", L"10"},
        {Kind::Int, 0, 100, L"", L"0"},
        {Kind::Int, 0, 100, L"250", L"100"},
        {Kind::Int, -100, -10, L"-5", L"-10"},
        {Kind::Int, -5, 5, L"abc", L"0"},
        {Kind::Hex, 0, 255, L"a", L"0A"},
        {Kind::Hex, 0, 65535, L"a", L"000A"},
        {Kind::Hex, 0, 0x7FFFFFFF, L"A", L"0000000A"},
        {Kind::Hex, 0, 255, L"1FF", L"FF"},
        {Kind::Float, 0, 100, L"", L"0.0"},
        {Kind::Float, 0.5, 100, L"", L"0.5"},
        {Kind::Float, 0, 100, L"12.50", L"12.5"},
        {Kind::Float, 0, 100, L"3", L"3.0"},
        {Kind::Float, 0, 100, L"1000", L"100.0"},
        {Kind::Float, -1e12, 1e12, L"5000000000", L"OVFL"},
        {Kind::Float, -1e12, 1e12, L"-5000000000", L"-OVFL"},
    };
    for (const Case& c : cases) {
        NumberFieldRules rules(c.kind);
        rules.SetRange(c.min, c.max);
        EXPECT_EQ(rules.Clamped(c.text), c.shown) << "text \"" << std::string(c.text, c.text + wcslen(c.text)) << '"';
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
    EXPECT_FALSE(i.ParseStrict(L"2147483648", &v));
    NumberFieldRules h(Kind::Hex);
    EXPECT_TRUE(h.ParseStrict(L"ff", &v)) << "pasted lower case is read";
    EXPECT_EQ(v, 255);
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFieldRulesInLocale, ::testing::Values("C", "de_DE.UTF-8"));

TEST(NumberFieldRulesComma, CommaAndPointBothTypeOnceAndReadTheSame)
{
    LocaleScope de("de_DE.UTF-8");
    if (!de.Ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_EQ(NumberFieldRules::DecimalSeparator(), L',');
    NumberFieldRules f(Kind::Float);
    f.SetRange(0, 10);
    EXPECT_TRUE(f.IsCharAcceptable(L"1", 1, L','));
    EXPECT_TRUE(f.IsCharAcceptable(L"1", 1, L'.'));
    EXPECT_FALSE(f.IsCharAcceptable(L"1,", 2, L'.'));
    EXPECT_FALSE(f.IsCharAcceptable(L"1.", 2, L','));
    EXPECT_EQ(f.Clamped(L"1,5"), L"1.5");
    EXPECT_EQ(f.Clamped(L"1.5"), L"1.5");
}

TEST(NumberFieldRulesHexDigits, FollowTheMaximum)
{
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
    EXPECT_EQ(fresh.GetDigits(), 8);
    EXPECT_EQ(fresh.GetMax(), 2147483647);
    EXPECT_EQ(NumberFieldRules(Kind::Float).GetMax(), std::numeric_limits<double>::max());
}

} // namespace
