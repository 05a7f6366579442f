// The corrected resolution from a test move and when it may be handed back.

#include "settings/StepCalculator.h"

#include <gtest/gtest.h>

namespace {

// The result is old * commanded / measured with up to nine decimals, and a whole number keeps one,
// as in "400.0". A zero distance, or a negative commanded one, leaves the old resolution as it is,
// which also avoids dividing by zero.
TEST(StepCalculator, CorrectsTheResolutionFromTheMeasuredMove)
{
    const struct {
        double old;
        double commanded;
        double measured;
        const char* result;
    } cases[] = {
        {400, 100, 99.5, "402.010050251"},
        {320, 50, 50.5, "316.831683168"},
        {400, 100, 100, "400.0"},
        {400, 100, 0, "400.0"},
        {400, 0, 100, "400.0"},
        {400, -5, 100, "400.0"},
        {0, 100, 99, "0.0"},
        {4000000000, 200, 100, "OVFL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepCalculator::NewResolution(c.old, c.commanded, c.measured), c.result)
            << c.old << " " << c.commanded << " " << c.measured;
}

// The overflow text is refused with either sign, and so is an empty text.
TEST(StepCalculator, OnlyANumberMayBeSaved)
{
    EXPECT_TRUE(StepCalculator::CanSave("402.010050251"));
    EXPECT_TRUE(StepCalculator::CanSave("400")) << "the caller's text, unchanged";
    EXPECT_FALSE(StepCalculator::CanSave("OVFL"));
    EXPECT_FALSE(StepCalculator::CanSave("-OVFL"));
    EXPECT_FALSE(StepCalculator::CanSave(""));
}

} // namespace
