// Reading program files for the text display: decoding, line ends, and
// telling a missing file from one that cannot be read.

#include "widgets/ProgramText.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/TextControl.h"
#include "widgets/ProgramLoad.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each row gives the raw bytes of a file and the UTF-8 text expected from them. Bytes that do not
// form valid UTF-8 are converted one by one: ED A0 80 comes out as three separate characters of
// two bytes each.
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

// The mark at the start decides the width and byte order. The UTF-32 LE mark FF FE 00 00 begins
// with the UTF-16 LE mark FF FE, so the longer one has to be tried first. In the pair row, D83D
// and DD27 join to U+1F527, which is F0 9F 94 A7 in UTF-8. A lone surrogate or a cut unit becomes
// the replacement character EF BF BD.
TEST(ProgramText, ConvertsWideTextsWholeByTheirMark)
{
    using namespace std::string_literals;
    struct {
        // A std::string built with the s suffix keeps its length; as a plain char pointer the
        // input would end at the first zero byte.
        std::string bytes;
        const char* text;
    } cases[] = {
        {"\xFF\xFEG\0\x31\0\r\0\n\0(\0\xE4\0)\0"s, "G1\n(\xC3\xA4)"}, // UTF-16 LE, CR LF
        {"\xFE\xFF\0G\0\n\xD8\x3D\xDD\x27"s, "G\n\xF0\x9F\x94\xA7"},  // UTF-16 BE, a pair
        {"\xFF\xFE\0\0G\0\0\0\x27\xF5\x01\0"s, "G\xF0\x9F\x94\xA7"},  // UTF-32 LE
        {"\0\0\xFE\xFF\0\0\0G\0\0\0\n"s, "G\n"},                      // UTF-32 BE
        {"\xFF\xFE\x00\xDCG\0"s, "\xEF\xBF\xBDG"},                    // lone low surrogate
        {"\xFF\xFEG\0X"s, "G\xEF\xBF\xBD"},                           // cut last unit
        {"\xFF\xFE"s, ""},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ProgramText::HasWideMark(c.bytes));
        EXPECT_EQ(ProgramText::Decode(c.bytes), c.text) << testing::PrintToString(c.bytes);
    }
    // The UTF-8 mark is not a wide one, and a single FF is half a mark; the test must not read
    // past the end of so short a text.
    EXPECT_FALSE(ProgramText::HasWideMark("\xEF\xBB\xBFG1"));
    EXPECT_FALSE(ProgramText::HasWideMark("\xFF"));
}

// Breaks the load at the first poll.
class BreakingHook : public CallBackHook {
public:
    int CheckBreak(int progress) override
    {
        // Recorded before the throw, so the caller can count the polls after the exception has
        // passed.
        polls.push_back(progress);
        throw Error_t(ErrorCode::UserBreak);
    }
    std::vector<int> polls;
};

TEST(ProgramText, LoadKeepsSmallProgramsAsTextAndLargeOnesAsRows)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("programload_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "p.nc";
    {
        // UTF-16 LE: the line index must see the converted text.
        std::ofstream out(file, std::ios::binary);
        // Each byte of the lines is followed by a zero byte, which makes it a UTF-16 LE unit; this
        // works for E4 too, since Latin-1 codes equal the Unicode ones. The block closes the
        // stream, so the file is complete on disk before it is loaded.
        out << "\xFF\xFE";
        for (const char* line : {"N1 G0 X1\r\n", "N2 (\xE4)\r\n", "N3 M30\r\n"})
            for (const char* c = line; *c; ++c)
                out << *c << '\0';
    }
    // Three lines against a limit of 3: a program exactly at the limit still comes as text. With
    // the limit of 2 below, the same file comes as rows and the text stays empty.
    const ProgramLoad::Result small = ProgramLoad::Run(file.string(), 3, nullptr);
    EXPECT_EQ(small.status, ProgramText::Status::Loaded);
    EXPECT_EQ(small.rows, nullptr);
    EXPECT_EQ(small.lineCount, 3);
    EXPECT_EQ(small.text, "N1 G0 X1\nN2 (\xC3\xA4)\nN3 M30\n");

    const ProgramLoad::Result large = ProgramLoad::Run(file.string(), 2, nullptr);
    EXPECT_EQ(large.status, ProgramText::Status::Loaded);
    ASSERT_NE(large.rows, nullptr);
    EXPECT_EQ(large.lineCount, 3);
    EXPECT_TRUE(large.text.empty()) << "the editor's copy is never made";
    EXPECT_EQ(large.rows->GetLine(large.firstLine), "N1 G0 X1");
    // GetLine returns an optional. A line that is not there turns into an empty string and fails
    // the comparison instead of throwing.
    EXPECT_EQ(ProgramText::Decode(large.rows->GetLine(large.firstLine + 1).value_or("")), "N2 (\xC3\xA4)");

    EXPECT_EQ(ProgramLoad::Run((dir / "none.nc").string(), 2, nullptr).status, ProgramText::Status::Missing);
    EXPECT_EQ(ProgramLoad::Run(dir.string(), 2, nullptr).status, ProgramText::Status::Unreadable);

    // A big plain file polls the hook while it is read, and a break goes on to the caller.
    const auto big = dir / "big.nc";
    {
        std::ofstream out(big, std::ios::binary);
        // 99 letters and a line feed make 100 bytes, so the file has 5,000,000 bytes.
        const std::string line(99, 'X');
        for (int i = 0; i < 50000; ++i)
            out << line << '\n';
    }
    BreakingHook hook;
    EXPECT_THROW(ProgramLoad::Run(big.string(), 10, &hook), Error_t);
    // One poll means that reading stopped at the first throw and did not go on to ask again.
    EXPECT_EQ(hook.polls.size(), 1u);
    std::filesystem::remove_all(dir);
}

TEST(ProgramText, MissingIsEmptyButUnreadableIsNot)
{
    const auto dir = std::filesystem::temp_directory_path() / ("programtext_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "p.nc";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Read opens it.
    std::ofstream(file, std::ios::binary) << "N1 G0\r\nN2 M30\r\n";

    const ProgramText::File loaded = ProgramText::Read(file.string());
    EXPECT_EQ(loaded.status, ProgramText::Status::Loaded);
    EXPECT_EQ(loaded.text, "N1 G0\nN2 M30\n");
    EXPECT_EQ(ProgramText::Read((dir / "none.nc").string()).status, ProgramText::Status::Missing);
    EXPECT_EQ(ProgramText::Read(dir.string()).status, ProgramText::Status::Unreadable) << "a folder";
    // The path goes on below a regular file. That must not count as missing, since a missing file
    // is treated as a new, empty program.
    EXPECT_EQ(ProgramText::Read((file / "x").string()).status, ProgramText::Status::Unreadable) << "not a folder";
    std::filesystem::remove_all(dir);
}

TEST(ProgramText, LocalStamp)
{
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ for certain only after tzset, so setting and unsetting
    // the variable are each followed by it.
    tzset();
    const ProgramText::Stamp s = ProgramText::LocalStamp(1709301909); // 2024-03-01 14:05:09 UTC
    EXPECT_EQ(s.time, "14:05:09");
    EXPECT_EQ(s.date, "2024-03-01");
    unsetenv("TZ");
    tzset();
}

} // namespace
