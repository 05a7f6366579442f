/*
 * Checks that LinkLog hands a formatted line to the installed sink uncut and returns its length,
 * and that a line above the level returns 0 and never reaches the sink.
 */
#include "driver/LinkLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CapturedLine {
    int code;
    std::string text;
};

class LinkLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLinkLogSink([this](int code, const char* text) { m_lines.push_back({code, text}); }, LINK_INFO & 0xF);
    }
    // The sink captures this, so it has to be removed before the fixture and its m_lines are
    // destroyed.
    void TearDown() override { SetLinkLogSink(nullptr); }

    std::vector<CapturedLine> m_lines;
};

TEST_F(LinkLogTest, LongLinesReachTheSinkWholeAndTheLengthIsWhatWasWritten)
{
    for (const size_t length : {10u, 511u, 512u, 600u, 5000u}) {
        const std::string text(length, 'x');
        m_lines.clear();
        EXPECT_EQ(LinkLog(LINK_WARN, "%s", text.c_str()), static_cast<int>(length));
        ASSERT_EQ(m_lines.size(), 1u);
        EXPECT_EQ(m_lines[0].code, LINK_WARN);
        EXPECT_EQ(m_lines[0].text, text) << "length " << length;
    }
}

TEST_F(LinkLogTest, LinesAboveTheLevelAreNotFormatted)
{
    EXPECT_EQ(LinkLog(LINK_DEBUG, "%d", 7), 0);
    EXPECT_TRUE(m_lines.empty());
}

} // namespace
