// The main timer's pace: fast while anything is live or changes, quiet after
// a run of ticks that saw nothing, fast again at once when woken.

#include "mainwindow/MainTickPace.h"

#include <gtest/gtest.h>

namespace {

// Feeds a tick pace runs of ticks and checks the interval it answers with. Each tick reports
// whether work is live and whether something changed; only QuietTicks ticks in a row with neither
// bring the quiet interval. A change, live work or a wake brings back the fast one and restarts
// the count.
TEST(MainTickPaceTest, QuietOnlyAfterAFullRunOfTicksThatSawNothing)
{
    MainTickPace pace;
    EXPECT_EQ(pace.Interval(), MainTickPace::FastMs) << "a new window is fast";
    // All steps run on the same pace, so their order matters: after the change, QuietTicks - 1
    // empty ticks stay fast and the single tick of the next step completes the run.
    const struct {
        const char* what;
        bool live, changed;
        int ticks;
        int interval;
    } steps[] = {
        {"nothing, one tick short", false, false, MainTickPace::QuietTicks - 1, MainTickPace::FastMs},
        {"a position changed", false, true, 1, MainTickPace::FastMs},
        {"the count starts anew", false, false, MainTickPace::QuietTicks - 1, MainTickPace::FastMs},
        {"the last quiet tick", false, false, 1, MainTickPace::QuietMs},
        {"still quiet", false, false, 20, MainTickPace::QuietMs},
        {"a change seen by a quiet tick", false, true, 1, MainTickPace::FastMs},
        {"live work never turns quiet", true, false, 3 * MainTickPace::QuietTicks, MainTickPace::FastMs},
        {"the work ended", false, false, MainTickPace::QuietTicks, MainTickPace::QuietMs},
    };
    for (const auto& s : steps) {
        int interval = 0;
        for (int i = 0; i < s.ticks; ++i)
            interval = pace.AfterTick(s.live, s.changed);
        EXPECT_EQ(interval, s.interval) << s.what;
        EXPECT_EQ(pace.Interval(), s.interval) << s.what;
        EXPECT_EQ(pace.Quiet(), s.interval == MainTickPace::QuietMs) << s.what;
    }
}

TEST(MainTickPaceTest, AWakeIsFastAtOnceAndTheQuietCountStartsAnew)
{
    MainTickPace pace;
    for (int i = 0; i < MainTickPace::QuietTicks; ++i)
        pace.AfterTick(false, false);
    ASSERT_TRUE(pace.Quiet());
    EXPECT_EQ(pace.Wake(), MainTickPace::FastMs);
    EXPECT_FALSE(pace.Quiet());
    // Had the wake kept the old count, the first of these ticks would already turn quiet.
    for (int i = 0; i < MainTickPace::QuietTicks - 1; ++i)
        EXPECT_EQ(pace.AfterTick(false, false), MainTickPace::FastMs) << "tick " << i;
    EXPECT_EQ(pace.AfterTick(false, false), MainTickPace::QuietMs);
    // A wake while fast changes nothing but the count.
    pace.Wake();
    // The first wake ended the quiet pace, so this one meets a fast pace.
    pace.Wake();
    EXPECT_EQ(pace.AfterTick(false, false), MainTickPace::FastMs);
}

} // namespace
