// The plausibility rules that take the axis page back into a channel record.

#include "config/AxisCheck.h"

#include "parameters/AxisParams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Message = AxisCheck::Message;

// Runs AxisCheck::Apply on one axis page at a time and checks both the record it fills and the
// messages it passes to its callback. The tests start from the values returned here, change the
// few fields they are about and compare the outcome. Check answers each message of a run with the
// same yes or no and logs it; tests that do not look at messages call Apply directly. The expected
// numbers rest on these base values, above all the maximum velocity of 100 and the work
// acceleration of 500, so changing one here moves results in several tests.
AxisCheck::Fields Typical()
{
    AxisCheck::Fields f;
    f.resolution = 100;
    f.maxVelocity = 100;
    f.refVelocity = 50;
    f.stopAcceler = 1000;
    f.workAcceler = 500;
    f.minPosition = 0;
    f.maxPosition = 500;
    f.homePosition = 10;
    return f;
}

// The list keeps order and repeats, so comparing it whole also catches an extra or doubled
// question.
struct Outcome {
    AxisParams record;
    std::vector<Message> asked;
};

Outcome Check(const AxisCheck::Fields& f, bool yes)
{
    Outcome run;
    AxisCheck::Apply(run.record, f, [&](Message m) {
        run.asked.push_back(m);
        return yes;
    });
    return run;
}

TEST(AxisCheck, QuestionsCorrectOnlyOnYes)
{
    struct Case {
        const char* name;
        void (*edit)(AxisCheck::Fields&);
        Message question;
        // A pointer to member lets one loop read a different record field for each case.
        double AxisParams::*field;
        double yesValue, noValue;
    };
    const Case cases[] = {
        {"homing above max", [](AxisCheck::Fields& f) { f.refVelocity = 120; }, Message::HomingAboveMax,
         &AxisParams::RefVelocity, 100, 120},
        {"inching above homing",
         [](AxisCheck::Fields& f) {
             f.inchingEnabled = true;
             f.refInching = 80;
         },
         Message::InchingAboveHoming, &AxisParams::RefInching, 50, 80},
        {"min above max",
         [](AxisCheck::Fields& f) {
             f.minPosition = 500;
             f.maxPosition = 0;
         },
         Message::MinAboveMax, &AxisParams::MinPosition, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisCheck::Fields f = Typical();
        c.edit(f);
        const Outcome yes = Check(f, true);
        ASSERT_EQ(yes.asked, std::vector<Message>{c.question});
        EXPECT_DOUBLE_EQ(yes.record.*c.field, c.yesValue);
        const Outcome no = Check(f, false);
        ASSERT_EQ(no.asked, std::vector<Message>{c.question});
        EXPECT_DOUBLE_EQ(no.record.*c.field, c.noValue);
    }
    AxisCheck::Fields swapped = Typical();
    swapped.minPosition = 500;
    swapped.maxPosition = 0;
    // The table looks at the minimum alone; this shows that yes swaps the pair, 500/0 becoming
    // 0/500.
    EXPECT_DOUBLE_EQ(Check(swapped, true).record.MaxPosition, 500);
}

TEST(AxisCheck, EqualValuesAskNothing)
{
    AxisCheck::Fields f = Typical();
    // Equal to the maximum of 100, as is the inching velocity below: the comparisons must be
    // strict.
    f.refVelocity = 100;
    f.inchingEnabled = true;
    f.refInching = 100;
    f.minPosition = f.maxPosition = 200;
    f.resolution = 320;
    f.maxVelocity = 5000;       // exactly 1600000 steps/s
    f.workAcceler = 5000 / 1.5; // exactly 1.5 s
    const Outcome run = Check(f, true);
    EXPECT_TRUE(run.asked.empty());
    EXPECT_DOUBLE_EQ(run.record.MaxVelocity, 5000);
}

TEST(AxisCheck, HardwareLimitsCapTheMaxVelocity)
{
    AxisCheck::Fields steps = Typical();
    // 400 steps at 5000 make 2000000 steps/s; the limit of 1600000 allows 1600000 / 400 = 4000.
    // The work acceleration of 10000 keeps the ramp short, so one message comes.
    steps.resolution = 400;
    steps.maxVelocity = 5000;
    steps.refVelocity = 10;
    steps.workAcceler = 10000;
    // The answer is no, yet the cap applies: this message tells, it does not ask.
    const Outcome a = Check(steps, false);
    EXPECT_EQ(a.asked, std::vector<Message>{Message::StepRateCapped});
    EXPECT_DOUBLE_EQ(a.record.MaxVelocity, 4000);

    AxisCheck::Fields ramp = Typical();
    // 300 at an acceleration of 100 would take 3 s; 1.5 s of ramp allows 100 * 1.5 = 150.
    ramp.maxVelocity = 300;
    ramp.workAcceler = 100;
    const Outcome b = Check(ramp, false);
    EXPECT_EQ(b.asked, std::vector<Message>{Message::RampTimeCapped});
    EXPECT_DOUBLE_EQ(b.record.MaxVelocity, 150);

    AxisCheck::Fields still = Typical();
    // Without acceleration the ramp limit is 0 * 1.5, so the velocity becomes 0.
    still.workAcceler = 0;
    EXPECT_DOUBLE_EQ(Check(still, false).record.MaxVelocity, 0);
}

TEST(AxisCheck, PerMinuteValuesAreStoredPerSecond)
{
    AxisCheck::Fields f = Typical();
    f.velocityFactor = 60;
    f.maxVelocity = 6000;
    f.refVelocity = 7200;
    f.inchingEnabled = true;
    f.refInching = 600;
    f.maxJump = 120;
    const Outcome run = Check(f, true);
    // The limits work on the values per second: 6000 taken against the acceleration of 500 would
    // read as a ramp of 12 s and add a second message.
    EXPECT_EQ(run.asked, std::vector<Message>{Message::HomingAboveMax});
    EXPECT_DOUBLE_EQ(run.record.MaxVelocity, 100);
    EXPECT_DOUBLE_EQ(run.record.RefVelocity, 100);
    EXPECT_DOUBLE_EQ(run.record.RefInching, 10);
    EXPECT_DOUBLE_EQ(run.record.MaxJumpVel, 2);
    EXPECT_DOUBLE_EQ(AxisCheck::Show(run.record, 60).refVelocity, 6000);
}

TEST(AxisCheck, HomePositionFollowsTheSwitchAndTheFlagsTheBoxes)
{
    // The home switch position by "Home Switch at": none takes the empty
    // field into the travel, outside sits at the limit, inside keeps what
    // was typed (the save refuses it outside the travel).
    struct Case {
        int mode;
        double typed;
        double stored;
    };
    const Case cases[] = {
        {0, 0, 10}, {0, 900, 500}, {1, 0, 10}, {2, 0, 500}, {3, 900, 900}, {4, -5, -5}, {4, 250, 250},
    };
    for (const Case& c : cases) {
        AxisCheck::Fields f = Typical();
        // Raised from 0, so that an empty field lies below the travel and has to be moved.
        f.minPosition = 10;
        f.homeSwitchMode = c.mode;
        f.homePosition = c.typed;
        AxisParams record;
        AxisCheck::Apply(record, f, [](Message) { return true; });
        EXPECT_DOUBLE_EQ(record.HomePosition, c.stored) << "mode " << c.mode << " typed " << c.typed;
        EXPECT_EQ(record.HomeSwitchMode, c.mode);
    }

    AxisCheck::Fields f = Typical();
    f.inchingEnabled = false;
    f.refInching = 999;
    f.slaveInvertedEnabled = false;
    f.slaveInverted = true;
    AxisParams record;
    // Set by hand, because a disabled box must leave the record's own value alone, whatever the
    // page holds.
    record.SlaveInverted = false;
    AxisCheck::Apply(record, f, [](Message) { return true; });
    EXPECT_DOUBLE_EQ(record.RefInching, 0);
    EXPECT_FALSE(record.SlaveInverted);
    f.slaveInvertedEnabled = true;
    AxisCheck::Apply(record, f, [](Message) { return true; });
    EXPECT_TRUE(record.SlaveInverted);
}

} // namespace
