/*
 * Checks the debouncing of an emergency stop test step: BeginStep chooses the contact state to
 * wait for, and Tick passes once four matching input words have come in without a contrary one
 * between them. Polls without an answer leave that count alone.
 */
#include "realmachine/EstopStepCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBit = 5;
constexpr uint32_t kReleased = 1u << kBit; // contact closed
// The contact opens when pressed, so a cleared bit means pressed.
constexpr uint32_t kPressed = 0;

// Ticks until the step passes; -1 when it never does.
int TicksToPass(EstopStepCounter& counter, const std::vector<uint32_t>& words)
{
    // Stops at the first pass, so later words never reach the counter; the result counts ticks
    // from 1.
    for (size_t i = 0; i < words.size(); ++i)
        if (counter.Tick(words[i], kBit))
            return static_cast<int>(i) + 1;
    return -1;
}

} // namespace

TEST(EstopStepCounter, PassesAfterFourMatchingTicksAndBounceResets)
{
    // In the bounce case the released word at tick 4 wipes out three matches, so four new ones end
    // at tick 8.
    struct Case {
        const char* what;
        bool press;
        std::vector<uint32_t> words;
        int passesAt;
    } cases[] = {
        {"held pressed", true, {kPressed, kPressed, kPressed, kPressed, kPressed}, 4},
        {"not pressed", true, {kReleased, kReleased, kReleased, kReleased, kReleased}, -1},
        {"bounce", true, {kPressed, kPressed, kPressed, kReleased, kPressed, kPressed, kPressed, kPressed}, 8},
        {"released", false, {kPressed, kReleased, kReleased, kReleased, kReleased}, 5},
        {"other bits ignored", false, {kReleased | 0xFF00u, kReleased | 1u, kReleased, kReleased}, 4},
    };
    for (const Case& c : cases) {
        EstopStepCounter counter;
        counter.BeginStep(c.press);
        EXPECT_EQ(TicksToPass(counter, c.words), c.passesAt) << c.what;
    }
}

TEST(EstopStepCounter, ReleaseStepStartsFromZero)
{
    EstopStepCounter counter;
    counter.BeginStep(true);
    ASSERT_EQ(TicksToPass(counter, {kPressed, kPressed, kPressed, kPressed, kPressed, kPressed}), 4);
    counter.BeginStep(false);
    // Without this reset the four matches of the press step would let the release step pass at
    // once.
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_FALSE(counter.Tick(kReleased, kBit)) << "one tick of the release step must not pass it";
    // The tick above was the first match, so three more make four.
    EXPECT_EQ(TicksToPass(counter, {kReleased, kReleased, kReleased}), 3);
}

TEST(EstopStepCounter, PinByKindAndMissingPin)
{
    EXPECT_EQ(EstopStepCounter::EstopPin(7), 20);
    for (int kind : {2, 3, 4, 8})
        EXPECT_EQ(EstopStepCounter::EstopPin(kind), 11) << kind;
    EstopStepCounter counter;
    // A bit of -1 stands for no pin. Six matching words would be more than enough with a real bit,
    // yet the step must not pass.
    counter.BeginStep(true);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(counter.Tick(kPressed, -1));
}

// A silent module neither passes nor resets the step; the first answer ends the silence.
TEST(EstopStepCounter, UnansweredPollsKeepTheCountAndMarkTheModuleSilent)
{
    EstopStepCounter counter;
    counter.BeginStep(true);
    EXPECT_FALSE(counter.ModuleSilent());
    EXPECT_FALSE(counter.Tick(kPressed, kBit));
    EXPECT_FALSE(counter.Tick(kPressed, kBit));
    EXPECT_TRUE(counter.Unanswered()) << "fell silent";
    EXPECT_FALSE(counter.Unanswered()) << "still silent";
    EXPECT_TRUE(counter.ModuleSilent());
    EXPECT_EQ(counter.Count(), 2);
    EXPECT_FALSE(counter.Tick(kPressed, kBit));
    EXPECT_FALSE(counter.ModuleSilent());
    // Two matches before the silence and two after it make the four.
    EXPECT_TRUE(counter.Tick(kPressed, kBit)) << "the polls before the silence still count";
}
