/*
 * Checks how the part count becomes text and how it is set back. PartCounter reads the count from
 * the parameters' system variable and passes text to its callback when that text differs from the
 * last one shown.
 */
#include "mainwindow/PartCounter.h"

#include "parameters/Parameters.h"
#include "parameters/SysVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Fractions are cut toward zero, NaN and infinity give 0, and counts too large for a 64-bit
// integer stop at its limits.
TEST(PartCounterText, WholePartsAsDecimal)
{
    const struct {
        double count;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {12.0, "12"},
        {12.9, "12"},
        {-3.7, "-3"},
        {1e6, "1000000"},
        {NAN, "0"},
        {INFINITY, "0"},
        {1e30, "9223372036854775807"},
        {-1e30, "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartCounter::Text(c.count), c.text) << c.count;
}

class PartCounterTest : public ::testing::Test {
protected:
    Parameters m_state;
    std::vector<std::string> m_shown;
    PartCounter m_counter{[this](const std::string& text) { m_shown.push_back(text); }};
};

TEST_F(PartCounterTest, ShowWritesOnlyWhenTheCountChanges)
{
    m_state.SetVar(SysVar::PartCount, 0.0);
    m_counter.Show(m_state);
    m_counter.Show(m_state);
    m_state.SetVar(SysVar::PartCount, 4.2);
    m_counter.Show(m_state);
    // 4.8 is cut to 4 like 4.2, so nothing new is shown.
    m_state.SetVar(SysVar::PartCount, 4.8);
    m_counter.Show(m_state);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"0", "4"}));
}

TEST_F(PartCounterTest, ResetNeedsItsRight)
{
    m_state.SetVar(SysVar::PartCount, 7.0);
    m_counter.Show(m_state);
    int asked = 0;
    EXPECT_FALSE(m_counter.Reset(m_state, [&](int right) {
        asked = right;
        return false;
    }));
    EXPECT_EQ(asked, PartCounter::ResetRight);
    EXPECT_EQ(m_state.GetVar(SysVar::PartCount), 7.0);
    // An empty permission function counts as a refusal.
    EXPECT_FALSE(m_counter.Reset(m_state, {}));

    EXPECT_TRUE(m_counter.Reset(m_state, [](int) { return true; }));
    EXPECT_EQ(m_state.GetVar(SysVar::PartCount), 0.0);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"7", "0"}));
}

} // namespace
