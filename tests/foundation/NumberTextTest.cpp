/*
 * Checks the conversions between numbers and text: decimal, integer and hexadecimal, plus the
 * reader for comma-separated fields. The floating point tests run once in the C locale and once in
 * a German one, because formatting must give a point in both while parsing also has to cope with a
 * decimal comma. The locale is a setting of the whole process, so the fixture saves and restores
 * it. Most parse tests preset the output, which shows whether a failed call left it alone.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

using namespace Utils;

namespace {

// Without an installed German locale, builds one into a private folder from the
// system's locale sources and points LOCPATH there (once per process).
bool BuildLocaleInPrivateFolder(const char* name)
{
    // As a static object it lives until the process ends, and its destructor then deletes the
    // built locale.
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
    };
    static Folder built;
    std::string& folder = built.path;
    // The path is filled before the build starts, so a failed localedef run is not repeated; later
    // calls only try setlocale again.
    if (folder.empty()) {
        char tmpl[] = "/tmp/dz_locale_XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return false;
        folder = tmpl;
        // The target is fixed to de_DE.UTF-8, so the parameter name has to match it for setlocale
        // to find the result.
        const std::string cmd = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        // -1 only means that no process could be started. If localedef itself fails, that shows in
        // the setlocale call at the end.
        if (std::system(cmd.c_str()) == -1)
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
    }
    return std::setlocale(LC_ALL, name) != nullptr;
}

// Runs every case under a locale; the German one has ',' as decimal separator.
class NumberTextLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        // Copied, because the next setlocale call may overwrite the text behind the pointer.
        m_saved = old ? old : "C";
        if (std::setlocale(LC_ALL, GetParam()) == nullptr && !BuildLocaleInPrivateFolder(GetParam()))
            GTEST_SKIP() << "locale " << GetParam()
                         << " is missing and cannot be built (needs localedef and the locales package)";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }
    // Asks the active locale and not the test parameter, so the two can be compared.
    bool CommaLocale() const { return std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string m_saved;
};

struct FormatCase {
    double value;
    int decimals;
    bool trim;
    const char* text;
};

// Trimming removes trailing zeros but leaves one digit after the point: 2.0 gives "2.0". From
// 4294967296 (2 to the power 32) on, the text is OVFL. A small negative value keeps its sign
// ("-0.0"), a true negative zero does not. Halves round away from zero, so 2.5 without decimals
// gives "3"; 1.005 gives "1.00" because the nearest double lies just below it.
const FormatCase kFormatCases[] = {
    {0.1, 9, true, "0.1"},
    {2.0, 9, true, "2.0"},
    {-1.25, 9, true, "-1.25"},
    {12.5, 9, true, "12.5"},
    {1e-10, 9, true, "0.0"},
    {-1e-10, 9, true, "-0.0"},
    {-0.0, 9, true, "0.0"},
    {4294967295.0, 9, true, "4294967295.0"},
    {4294967296.0, 9, true, "OVFL"},
    {-4294967296.0, 9, true, "-OVFL"},
    {std::numeric_limits<double>::infinity(), 9, true, "OVFL"},
    {std::numeric_limits<double>::quiet_NaN(), 9, true, "NAN"},
    {2.0, 3, false, "2.000"},
    {0.0005, 3, false, "0.001"},
    {0.0000000004, 9, true, "0.0"},
    {0.0000000005, 9, true, "0.000000001"},
    {1.5, 2, false, "1.50"},
    {1.005, 2, false, "1.00"},
    {99.99, 1, true, "100.0"},
    {2.0 / 3.0, 9, true, "0.666666667"},
    {0.9999999999, 9, true, "1.0"},
    {123456.789, 9, false, "123456.789000000"},
    {2.5, 0, true, "3"},
    {-7.25, 12, true, "-7.25"},
};

TEST_P(NumberTextLocale, FormatNumberIsFixedAndLocaleFree)
{
    for (const FormatCase& c : kFormatCases)
        EXPECT_EQ(FormatNumber(c.value, c.decimals, c.trim), c.text)
            << c.value << " with " << c.decimals << " decimals";
}

TEST_P(NumberTextLocale, FormattedValuesParseBack)
{
    for (double v : {0.1, -1.25, 12345.678901234, 1e-9, 4294967295.0}) {
        std::string text = FormatNumber(v, 9, true);
        double out = 0.0;
        ASSERT_TRUE(ParseDouble(text, &out)) << text;
        EXPECT_NEAR(out, v, 1e-9);
    }
}

struct ParseCase {
    const char* text;
    bool ok;      // result of ParseDouble
    bool outSet;  // whether *out changes from the sentinel
    double value; // expected *out when set
};

TEST_P(NumberTextLocale, ParseDoubleAcceptsOnlyWholeFiniteNumbers)
{
    // Leading blanks are accepted, trailing ones are not. When a number is followed by something
    // else, as in "1.5mm", the call fails but still delivers 1.5; text without a usable number,
    // and 1e999, which is too large, leave the output untouched.
    const ParseCase cases[] = {
        {"", false, false, 0},      {".", false, false, 0},         {"  2.5", true, true, 2.5},
        {"1.5", true, true, 1.5},   {"-3e2", true, true, -300},     {"1.5mm", false, true, 1.5},
        {"1.5 ", false, true, 1.5}, {"abc", false, false, 0},       {"nan", false, false, 0},
        {"inf", false, false, 0},   {"-infinity", false, false, 0}, {"OVFL", false, false, 0},
        {"1e999", false, false, 0},
    };
    const double sentinel = 42.0;
    for (const ParseCase& c : cases) {
        std::string text = c.text;
        double out = sentinel;
        EXPECT_EQ(ParseDouble(text, &out), c.ok) << '"' << c.text << '"';
        if (c.outSet)
            EXPECT_DOUBLE_EQ(out, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(out, sentinel) << '"' << c.text << '"';
    }
}

TEST_P(NumberTextLocale, CommaIsReadOnlyWhereTheLocaleUsesIt)
{
    EXPECT_EQ(CommaLocale(), std::string(GetParam()) != "C");
    std::string text = "1,5";
    double out = 0.0;
    if (CommaLocale()) {
        EXPECT_TRUE(ParseDouble(text, &out));
        EXPECT_DOUBLE_EQ(out, 1.5);
        std::string dotted = "2.25";
        EXPECT_TRUE(ParseDouble(dotted, &out));
        EXPECT_EQ(dotted, "2,25"); // the caller's text is rewritten
    } else {
        EXPECT_FALSE(ParseDouble(text, &out));
        // In the C locale reading stops at the comma, so the call fails with the 1 already
        // delivered.
        EXPECT_DOUBLE_EQ(out, 1.0);
    }
    // TextToDouble does not pass on such a partial value; any failure gives 0.
    EXPECT_EQ(TextToDouble("1.5mm"), 0.0);
    EXPECT_EQ(TextToDouble("nan"), 0.0);
    EXPECT_EQ(TextToDouble("-0.125"), -0.125);
}

// Test names may contain only letters, digits and underscores, so the locale name cannot be used
// as it is.
INSTANTIATE_TEST_SUITE_P(Locales, NumberTextLocale, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& tc) { return std::string(tc.param[0] == 'C' ? "C" : "German"); });

TEST(NumberText, ParseIntChecksTheWhole32BitRange)
{
    // Failure has two forms. A number that fits 64 bits but not 32 delivers the nearest limit, so
    // 2147483648 gives 2147483647; text that is no number, or is too long even for 64 bits, leaves
    // the preset 7.
    struct Case {
        const char* text;
        bool ok;
        int32_t out;
    } cases[] = {
        {"42", true, 42},
        {"  -17", true, -17},
        {"+8", true, 8},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 2147483647},
        {"-2147483649", false, INT32_MIN},
        {"99999999999", false, 2147483647},
        {"12abc", false, 7},
        {"", false, 7},
        {"  ", false, 7},
        {"99999999999999999999999", false, 7}, // beyond the 64-bit conversion
    };
    for (const Case& c : cases) {
        int32_t out = 7;
        EXPECT_EQ(ParseInt(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    EXPECT_EQ(TextToInt("12abc"), 0);
    // No limit value here: TextToInt turns every failure into 0, which the caller cannot tell from
    // a real zero.
    EXPECT_EQ(TextToInt("2147483648"), 0);
    EXPECT_EQ(TextToInt("-5"), -5);
}

TEST(NumberText, HexTextBothWays)
{
    // Eight digits are taken as a 32-bit pattern, so FFFFFFFF is -1. A ninth digit does not fit,
    // and the call fails without touching the output.
    struct Case {
        const char* text;
        bool ok;
        int32_t out;
    } cases[] = {
        {"ff", true, 255}, {"0x1F", true, 31}, {"FFFFFFFF", true, -1},  {"-10", true, -16},
        {"g1", false, 9},  {"", false, 9},     {"100000000", false, 9}, {"1f ", false, 9},
    };
    for (const Case& c : cases) {
        int32_t out = 9;
        EXPECT_EQ(ParseHex(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    EXPECT_EQ(HexTextToInt("g1"), 0);
    EXPECT_EQ(IntToHexText(255, 4), "00FF");
    // The width is exact: longer values lose their leading digits, shorter ones are filled up with
    // zeros, and width 0 gives an empty text.
    EXPECT_EQ(IntToHexText(0x12345, 4), "2345");
    EXPECT_EQ(IntToHexText(-1, 2), "FF");
    EXPECT_EQ(IntToHexText(-1, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHexText(0xABC, 10), "0000000ABC");
    EXPECT_EQ(IntToHexText(0, 0), "");
    EXPECT_EQ(HexTextToInt(IntToHexText(INT32_MIN, 8)), INT32_MIN);
    EXPECT_EQ(IntToText(-123), "-123");
    EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
    EXPECT_DOUBLE_EQ(MmToInch(25.4), 1.0);
}

TEST(NumberText, NextListFieldReadsFieldsAndComments)
{
    // Each call removes the field it returns from the front of the string. Blanks around a field
    // are stripped, and after "!#I2" the comment goes as well, which leaves the string empty.
    std::string line = "AND,#O1 ,!#I2 ; comment";
    EXPECT_EQ(NextListField(line), "AND");
    EXPECT_EQ(NextListField(line), "#O1");
    EXPECT_EQ(NextListField(line), "!#I2");
    EXPECT_EQ(line, "");
    EXPECT_EQ(NextListField(line), "");

    std::string comment = "   ; only a comment, with a comma";
    // A comment at the start is not consumed; only the blanks before it go. Waiting for the string
    // to become empty would therefore miss this end.
    EXPECT_EQ(NextListField(comment), "");
    EXPECT_EQ(comment, "; only a comment, with a comma");

    // Text after a ';' up to the next ',' is dropped, later fields are still read.
    std::string cut = "A;x,B";
    EXPECT_EQ(NextListField(cut), "A");
    EXPECT_EQ(NextListField(cut), "B");
    std::string empty = "A,,C";
    EXPECT_EQ(NextListField(empty), "A");
    // An empty field alone does not mean the end either: "C" is still to come.
    EXPECT_EQ(NextListField(empty), "");
    EXPECT_EQ(empty, "C");
}

} // namespace
