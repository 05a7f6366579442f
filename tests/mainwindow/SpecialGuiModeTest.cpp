// The hole-job display mode and its record in the users file.

#include "mainwindow/SpecialGuiMode.h"

#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Replaces the users file by a map and counts the writes, so a test can tell a recorded mode from
// one that was only switched.
class SpecialGuiModeTest : public ::testing::Test {
protected:
    SpecialGuiMode::UsersFile File()
    {
        // A missing key reads as an empty string, and asking count first keeps the lookup from
        // adding it to the map.
        return {[this](const std::string& key) { return m_file.count(key) ? m_file[key] : std::string(); },
                [this](const std::string& key, const std::string& value) {
                    m_file[key] = value;
                    ++m_writes;
                    return true;
                },
                [this] { return m_level; }};
    }

    // Declared before the handler, which takes it in its initializer.
    RecordingWidgets m_widgets;
    GUI_Handler m_handler{m_widgets, [](int) { return true; }, [] { return 0; }};
    std::map<std::string, std::string> m_file;
    int m_writes = 0;
    // The operator's level; the superuser test uses 1 and 2.
    int m_level = 4;
};

// Only the exact text counts: other case or the mode's number "2" gives mode 0, and loading writes
// nothing back.
TEST_F(SpecialGuiModeTest, TheRecordedValueSetsTheModeAtStart)
{
    const struct {
        const char* stored;
        int mode;
    } cases[] = {{"HorseShoe", 2}, {"", 0}, {"horseshoe", 0}, {"2", 0}};
    for (const auto& c : cases) {
        // Clears the mode, so that a case expecting 0 cannot inherit the 2 of the first.
        m_handler.SetSpecialGuiMode(0);
        m_file = {{"SpecialGUIMode", c.stored}};
        SpecialGuiMode(m_handler, File()).Load();
        EXPECT_EQ(c.mode, m_handler.GetSpecialGuiMode(4)) << c.stored;
    }
    EXPECT_EQ(0, m_writes);
}

TEST_F(SpecialGuiModeTest, AHoleJobSwitchesTheModeOnceForAnOperator)
{
    SpecialGuiMode mode(m_handler, File());
    EXPECT_TRUE(mode.EnterHoleJobMode());
    EXPECT_EQ(2, m_handler.GetSpecialGuiMode(4));
    EXPECT_EQ("HorseShoe", m_file["SpecialGUIMode"]);
    EXPECT_EQ(1, m_writes);
    // Already on: no write, the window keeps its geometry.
    EXPECT_FALSE(mode.EnterHoleJobMode());
    EXPECT_EQ(1, m_writes);
}

TEST_F(SpecialGuiModeTest, SuperusersAndAdministratorsRecordItAtEveryHoleJob)
{
    for (int level : {1, 2}) {
        m_level = level;
        m_writes = 0;
        // The handler keeps its mode between the levels, so level 2 starts with the mode already
        // on and still has to write twice.
        SpecialGuiMode mode(m_handler, File());
        EXPECT_TRUE(mode.EnterHoleJobMode()) << level;
        EXPECT_TRUE(mode.EnterHoleJobMode()) << level;
        EXPECT_EQ(2, m_writes) << level;
        EXPECT_EQ(1, m_handler.GetSpecialGuiMode(level));
        EXPECT_EQ(2, m_handler.GetSpecialGuiMode(4));
    }
}

} // namespace
