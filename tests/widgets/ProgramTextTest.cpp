// Reading program files for the text display: decoding, line ends, and
// telling a missing file from one that cannot be read.

#include "widgets/ProgramText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(ProgramText, DecodesUtf8OrLatin1AndEndsLinesWithLf)
{
    struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"G1 X1\r\nG0 Y2\r\n", "G1 X1\nG0 Y2\n"},
        {"a\rb\n", "a\rb\n"},                             // a lone CR stays
        {"\xEF\xBB\xBF(\xC3\xA4)\r\n", "(\xC3\xA4)\n"},   // BOM dropped
        {"(\xE4ndern)", "(\xC3\xA4ndern)"},               // Latin-1
        {"(\xC3)", "(\xC3\x83)"},                         // cut UTF-8 sequence: Latin-1
        {"(\xED\xA0\x80)", "(\xC3\xAD\xC2\xA0\xC2\x80)"}, // surrogate: not UTF-8
        {"(\xF0\x9F\x94\xA7)", "(\xF0\x9F\x94\xA7)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramText::Decode(c.bytes), c.text) << c.bytes;
}

TEST(ProgramText, MissingIsEmptyButUnreadableIsNot)
{
    const auto dir = std::filesystem::temp_directory_path() / "programtext_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "p.nc";
    std::ofstream(file, std::ios::binary) << "N1 G0\r\nN2 M30\r\n";

    const ProgramText::File loaded = ProgramText::Read(file.string());
    EXPECT_EQ(loaded.status, ProgramText::Status::Loaded);
    EXPECT_EQ(loaded.text, "N1 G0\nN2 M30\n");
    EXPECT_EQ(ProgramText::Read((dir / "none.nc").string()).status, ProgramText::Status::Missing);
    EXPECT_EQ(ProgramText::Read(dir.string()).status, ProgramText::Status::Unreadable) << "a folder";
    EXPECT_EQ(ProgramText::Read((file / "x").string()).status, ProgramText::Status::Unreadable) << "not a folder";
    std::filesystem::remove_all(dir);
}

TEST(ProgramText, LocalStamp)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const ProgramText::Stamp s = ProgramText::LocalStamp(1709301909); // 2024-03-01 14:05:09 UTC
    EXPECT_EQ(s.time, "14:05:09");
    EXPECT_EQ(s.date, "2024-03-01");
    unsetenv("TZ");
    tzset();
}

} // namespace
