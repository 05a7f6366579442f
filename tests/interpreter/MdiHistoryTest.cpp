/*
 * Checks the list of entered lines without a window: Enter upper-cases a line and puts it at the
 * front, and Up and Down move a position through the list. Position 0 means that nothing is
 * recalled, 1 is the newest entry.
 */
#include "interpreter/MdiHistory.h"

#include <gtest/gtest.h>

namespace {

TEST(MdiHistoryTest, OnlyARepeatOfTheNewestIsLeftOut)
{
    MdiHistory h;
    EXPECT_EQ(h.Enter("g0 x1"), "G0 X1");
    h.Enter("B");
    h.Enter("G0 X1");
    h.Enter("G0 X1");
    EXPECT_EQ(h.Entries(), (std::deque<std::string>{"G0 X1", "B", "G0 X1"}));
    EXPECT_EQ(h.Enter(""), "") << "an empty line passes too";
    EXPECT_EQ(h.Entries().front(), "");
}

TEST(MdiHistoryTest, KeepsTheNewestTwenty)
{
    MdiHistory h;
    for (int i = 1; i <= 21; ++i)
        h.Enter("L" + std::to_string(i));
    ASSERT_EQ(h.Entries().size(), 20u);
    EXPECT_EQ(h.Entries().front(), "L21");
    EXPECT_EQ(h.Entries().back(), "L2");
}

TEST(MdiHistoryTest, UpAndDownWalkTheList)
{
    MdiHistory h;
    h.Enter("A");
    h.Enter("B");
    h.Enter("C");
    std::string text = "typed";
    struct Step {
        char key; // 'u' up, 'd' down
        const char* text;
        std::size_t position;
    };
    const Step steps[] = {{'u', "C", 1}, {'u', "B", 2}, {'u', "A", 3}, {'u', "A", 3},
                          {'d', "B", 2}, {'d', "C", 1}, {'d', "", 0},  {'d', "", 0}};
    for (const Step& s : steps) {
        if (s.key == 'u')
            h.Up(text);
        else
            text = h.Down();
        EXPECT_EQ(text, s.text) << s.key << " to " << s.position;
        EXPECT_EQ(h.Position(), s.position);
    }
    // The loop ended at position 0, so Up recalls C at position 1. Entering C again adds no entry,
    // as it repeats the newest, but it must still reset the position.
    h.Up(text);
    h.Enter(text);
    EXPECT_EQ(h.Position(), 0u) << "entering ends the recall";
}

} // namespace
