/*
 * Exercises the logging path from the code filter, through the installed sink, to the file on
 * disk. The filter tests set mask and level, send messages and read what arrives in a MemorySink;
 * the cut and time stamp tests call plain functions and need no sink; the file tests write into a
 * private folder and compare the bytes read back. Mask, level and installed sink are shared by the
 * whole process, so the filter fixture saves them before a test and puts them back afterwards.
 */
#include "foundation/LogFile.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/LogSink.h"
#include "foundation/Print.h"

#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

namespace {

// Starts every filter test from mask 0x10 and level 7. Without the restore in TearDown, one test's
// settings would decide which messages pass in the next.
class FilterState : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        LogFilter::SetMask(0x10);
        LogFilter::SetLevel(7);
        // Install hands back the sink that was active before, which is the only record of what
        // TearDown has to reinstate.
        m_previous = LogSink::Install(&m_sink);
    }
    void TearDown() override
    {
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
        // Must happen before the fixture is destroyed: m_sink dies with it, and the logger would
        // be left pointing at a dead object.
        LogSink::Install(m_previous);
    }
    int m_mask = 0;
    int m_level = 0;
    LogSink* m_previous = nullptr;
    MemorySink m_sink;
};

// One filter setting, one message code and the verdict expected for that pair.
struct PassCase {
    int mask;
    int level;
    int code;
    bool pass;
};

class LogFilterPass : public FilterState, public ::testing::WithParamInterface<PassCase> {};

TEST_P(LogFilterPass, Rule)
{
    const PassCase& c = GetParam();
    LogFilter::SetMask(c.mask);
    LogFilter::SetLevel(c.level);
    EXPECT_EQ(LogFilter::Pass(c.code), c.pass);
    // Checks the verdict a second time from the outside: a code that Pass refuses must not reach
    // the sink, and one it accepts must arrive exactly once.
    LogMessage(c.code, "x");
    EXPECT_EQ(m_sink.lines.size(), c.pass ? 1u : 0u);
}

// The rows fit this rule: the low four bits of a code are its level and may not exceed the set
// level, the higher bits must share a bit with the mask. With mask 0x10 and level 7, 0x17 passes
// (7 <= 7), 0x18 fails (8 > 7) and 0x44 fails (0x40 & 0x10 is 0). Bit 0x8000 overrides both tests,
// so 0x800F passes even at level 0.
INSTANTIATE_TEST_SUITE_P(Codes, LogFilterPass,
                         ::testing::Values(PassCase{0x10, 7, 0x13, true}, PassCase{0x10, 7, 0x44, false},
                                           PassCase{0x10, 7, 0x8006, true}, PassCase{0x10, 7, 0x17, true},
                                           PassCase{0x10, 7, 0x18, false}, PassCase{0x10, 7, 2, false},
                                           PassCase{0xFFF0, 7, 7, false}, PassCase{0x10, 0, 0x10, true},
                                           PassCase{0x10, 0, 0x11, false}, PassCase{0x10, 0, 0x800F, true},
                                           PassCase{0x240, 1, 0x201, true}, PassCase{0x240, 1, 0x202, false},
                                           PassCase{0x240, 6, 0x46, true}, PassCase{0x240, 6, 0x86, false}));

TEST_F(FilterState, SettersKeepTheirBits)
{
    // The setters split a value the same way: the mask drops the low four bits (0x13 becomes
    // 0x10), the level keeps only those (0x23 becomes 3).
    LogFilter::SetMask(0x13);
    EXPECT_EQ(LogFilter::GetMask(), 0x10);
    LogFilter::SetLevel(0x23);
    EXPECT_EQ(LogFilter::GetLevel(), 3);
}

TEST_F(FilterState, LineFormAndFormatArguments)
{
    LogMessage(0x13, "UserAction: %s %d", "Start", 42);
    // An ASSERT, because lines[0] below would be out of range if nothing had arrived.
    ASSERT_EQ(m_sink.lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(m_sink.lines[0], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d UserAction: Start 42)")))
        << m_sink.lines[0];
    // A text longer than the internal buffer arrives whole.
    const std::string big(3000, 'y');
    // Code 0x8001 passes whatever the mask is. The closing '|' shows that text after the long
    // argument survives too; substr(13) below skips the 12 characters of the time stamp and its
    // space.
    LogMessage(0x8001, "%s|", big.c_str());
    ASSERT_EQ(m_sink.lines.size(), 2u);
    EXPECT_EQ(m_sink.lines[1].substr(13), big + "|");
}

// A huge value (say a corrupt parameter file) must not turn into a huge log.
// A sink that drops everything is skipped before the line is built; once it
// keeps lines again they arrive whole.
TEST_F(FilterState, SinkThatKeepsNothingIsSkipped)
{
    // Gives the test a public way to switch SetKeeps on and off.
    struct Switchable : MemorySink {
        void Keep(bool keeps) { SetKeeps(keeps); }
    } sink;
    sink.Keep(false);
    LogSink::Install(&sink);
    LogMessage(0x8001, "dropped %d", 1);
    EXPECT_FALSE(LogSink::Wanted());
    EXPECT_TRUE(sink.lines.empty());
    Switchable other; // not installed: its keeping does not count
    other.Keep(true);
    EXPECT_FALSE(LogSink::Wanted());
    sink.Keep(true);
    LogMessage(0x8001, "kept %d", 2);
    // Goes back to the fixture's sink before the ASSERT, which may leave the function early, and
    // before the local sink goes out of scope.
    LogSink::Install(&m_sink);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("kept 2"), std::string::npos);
}

TEST_F(FilterState, OverlongLinesAreCutWithAMark)
{
    const std::string huge(5'000'000, 'v');
    LogMessage(0x8002, "key: \"%s\" is not a number", huge.c_str());
    // Print adds no time stamp, so this line begins directly with the text, as the last check
    // shows.
    Print(huge); // operator messages reach the log through the same sink
    ASSERT_EQ(m_sink.lines.size(), 2u);
    for (const std::string& line : m_sink.lines) {
        // The mark is added on top of the limit, not fitted inside it. The stamp of the first line
        // counts towards the limit, so both lines end up equally long.
        EXPECT_EQ(line.size(), LogSink::MaxLineBytes + LogSink::CutMark.size());
        EXPECT_EQ(line.substr(line.size() - LogSink::CutMark.size()), LogSink::CutMark);
    }
    EXPECT_EQ(m_sink.lines[0].substr(13, 7), "key: \"v");
    EXPECT_EQ(m_sink.lines[1].substr(0, 3), "vvv");
}

struct CutCase {
    const char* name;
    std::string line;
    std::string expected;
};

class LogCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LogCut, KeepsWholeCharacters)
{
    EXPECT_EQ(LogSink::Cut(GetParam().line), GetParam().expected);
}

// Exactly as long as the limit, in one-byte characters, so substr(n) leaves room for n bytes. With
// substr(1) a two-byte character has only one byte of room and is dropped whole; the result is one
// byte short of the limit plus the mark. With substr(2) it ends exactly at the limit and stays,
// and only the 'z' goes.
const std::string Limit(LogSink::MaxLineBytes, 'a');
const std::string Mark(LogSink::CutMark);
// "\u00e9" is two bytes, "\u20ac" three.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogCut,
    ::testing::Values(CutCase{"AtTheLimitUnchanged", Limit, Limit}, CutCase{"OneByteOver", Limit + "b", Limit + Mark},
                      CutCase{"TwoByteCharacterAcrossTheLimit", Limit.substr(1) + "\u00e9z", Limit.substr(1) + Mark},
                      CutCase{"ThreeByteCharacterAcrossTheLimit", Limit.substr(2) + "\u20ac", Limit.substr(2) + Mark},
                      CutCase{"CharacterEndingAtTheLimit", Limit.substr(2) + "\u00e9z",
                              Limit.substr(2) + "\u00e9" + Mark}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

TEST(LogLineTest, TimeStamp)
{
    // The last millisecond of day 19000, in milliseconds; one more must roll over to midnight. The
    // expected hours contain no time zone offset.
    const int64_t dayEnd = (19000LL * 86400 + 86399) * 1000 + 999;
    EXPECT_EQ(FormatLogLine(dayEnd, "a"), "23:59:59.999 a");
    EXPECT_EQ(FormatLogLine(dayEnd + 1, "b"), "00:00:00.000 b");
    EXPECT_EQ(FormatLogLine(14 * 3600000LL + 3 * 60000 + 7042, "c"), "14:03:07.042 c");
    // This one takes seconds, not milliseconds: three whole days fall away and 3661 is 1 h, 1 min,
    // 1 s.
    EXPECT_EQ(FormatTimeOfDay(86400 * 3 + 3661), "01:01:01");
}

// Gives each test a folder named after it, so that tests do not meet each other's log.txt. m_path
// is only a name at first; no file is made there.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("logfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left, since TearDown did not run then.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "log.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static std::string Read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The temporary stream closes at the end of the statement, so the content is on disk when the
    // function returns.
    static void WriteFile(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(LogFileTest, OpenKeepsLastHundredThousandBytesAndAppends)
{
    std::string content;
    for (int i = 0; content.size() < 150000; ++i)
        content += "line " + std::to_string(i) + "\n";
    WriteFile(m_path, content);
    LogFile log;
    ASSERT_TRUE(log.Open(m_path));
    log.Write("new line");
    log.Close();
    const std::string after = Read(m_path);
    // The cut is made at a byte count, not at a line start, so the first kept line may be a
    // fragment. Only the old content is trimmed; the new line comes on top of the 100000 bytes.
    EXPECT_EQ(after, content.substr(content.size() - 100000) + "new line\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "log.tmp"));
}

TEST_F(LogFileTest, SmallOrMissingFileIsKept)
{
    const std::string exact(100000, 'a');
    WriteFile(m_path, exact);
    EXPECT_TRUE(LogFile::Trim(m_path, LogFile::KeepBytes));
    EXPECT_EQ(Read(m_path), exact);

    const std::string other = (m_dir / "none.txt").string();
    // A missing file counts as success, because there is nothing to trim, and it must not be
    // created on the way.
    EXPECT_TRUE(LogFile::Trim(other, 10));
    EXPECT_FALSE(std::filesystem::exists(other));
}

// A link in place of the log, to a short or a long file: the log replaces
// the link, and the file it pointed to is neither cut nor appended to.
TEST_F(LogFileTest, ALinkInPlaceOfTheLogIsReplacedNotFollowed)
{
    // 10 bytes need no trimming and 150000 do, so Open meets the link in both situations.
    for (const size_t size : {size_t{10}, size_t{150000}}) {
        SCOPED_TRACE(size);
        const std::string victim = (m_dir / "victim.txt").string();
        const std::string content(size, 'v');
        WriteFile(victim, content);
        // On the second pass the log of the first is still here, and create_symlink fails on a
        // name that exists.
        std::filesystem::remove(m_path);
        std::filesystem::create_symlink(victim, m_path);
        LogFile log;
        ASSERT_TRUE(log.Open(m_path));
        log.Write("new line");
        log.Close();
        EXPECT_EQ(Read(victim), content);
        // symlink_status looks at the entry itself; plain status would follow a link and hide it.
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(m_path)));
        const std::string text = Read(m_path);
        EXPECT_NE(text.find("was a symbolic link"), std::string::npos) << text;
        EXPECT_NE(text.find("new line\n"), std::string::npos) << text;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 2) << "a temporary file was left";
    }
}

TEST_F(LogFileTest, WritesThroughSinkAndFailsCleanly)
{
    LogFile log;
    ASSERT_TRUE(log.Open(m_path));
    LogSink* previous = LogSink::Install(&log);
    // The percent signs arrive as an argument. If the finished line were used as a format again,
    // %n and %s would be interpreted.
    LogMessage(0x8001, "%s", "%n%s file name with percent");
    LogSink::Install(previous);
    log.Close();
    log.Write("after close is dropped");
    const std::string text = Read(m_path);
    EXPECT_NE(text.find(" %n%s file name with percent\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after close"), std::string::npos);

    // Open does not create a missing parent folder; it fails and leaves the object closed.
    LogFile bad;
    EXPECT_FALSE(bad.Open((m_dir / "missing" / "log.txt").string()));
    EXPECT_FALSE(bad.IsOpen());
}

} // namespace
