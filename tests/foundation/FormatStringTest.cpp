/*
 * Checks printf-style formatting into std::string: full length, cutting at a byte limit, and the
 * result of a failed conversion. FormatInto gives the tests access to the va_list variant, whose
 * success flag and limit FormatString does not expose.
 */
#include "foundation/FormatString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <string>

namespace {

// The attribute makes the compiler check the arguments from the fourth on against the third. It
// sits on a separate declaration because GCC rejects it there on a definition.
bool FormatInto(std::string& text, std::size_t maxBytes, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool FormatInto(std::string& text, std::size_t maxBytes, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = FormatStringV(text, format, args, maxBytes);
    va_end(args);
    return ok;
}

TEST(FormatStringTest, TextsOfEveryLengthComeThroughWhole)
{
    EXPECT_EQ(FormatString("%c%d", 'M', 6), "M6");
    EXPECT_EQ(FormatString("%s", ""), "");
    // Around the stack buffer and the sizes of the helpers this one replaced.
    for (size_t length : {510u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 5000u}) {
        const std::string body(length, 'x');
        const std::string text = FormatString("%s line %d", body.c_str(), 17);
        EXPECT_EQ(text.size(), length + 8) << length;
        EXPECT_EQ(text, body + " line 17") << length;
    }
}

TEST(FormatStringTest, LimitKeepsTheStartOfTheText)
{
    const std::string body(3000, 'q');
    std::string text;
    // The whole text has 3002 bytes: 2999 cuts inside the body, 3002 just fits. Cutting still
    // counts as success.
    for (std::size_t limit : {0u, 10u, 511u, 512u, 2999u, 3002u, 5000u}) {
        ASSERT_TRUE(FormatInto(text, limit, "%s|%d", body.c_str(), 7)) << limit;
        EXPECT_EQ(text, (body + "|7").substr(0, limit)) << limit;
    }
    ASSERT_TRUE(FormatInto(text, 3, "%d", 123456));
    EXPECT_EQ(text, "123");
}

TEST(FormatStringTest, RefusedFormatGivesEmptyTextAndFalse)
{
    // In the "C" locale a non-ASCII wide character cannot be converted.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    std::string text = "left over";
    EXPECT_FALSE(FormatInto(text, std::string::npos, "%ls", L"\u00e9"));
    EXPECT_EQ(text, "");
    EXPECT_EQ(FormatString("a%lsb", L"\u00e9"), "");

    const std::string body(2000, 'z');
    EXPECT_TRUE(FormatInto(text, std::string::npos, "<%s>", body.c_str()));
    EXPECT_EQ(text, "<" + body + ">");
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
