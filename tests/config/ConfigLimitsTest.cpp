// The ranges of the configuration's numbers: what is refused, and that the
// refusal names the field.

#include "config/ConfigLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of key and text pairs through Refusal with no context given, so the limits are
// those for unit 1 with the inside switch off: MaxVelocity stops at 100000 and a negative
// RefOffset is refused. An empty result means the text was accepted; a refusal has to quote the
// label it was given.
TEST(ConfigLimits, OutOfRangeValuesAreRefusedWithTheFieldNamed)
{
    struct Case {
        const char* key;
        // Kept as text, not a double, so that rows can also hold empty input, trailing letters and
        // blanks.
        const char* text;
        bool refused;
    };
    // Many rows sit right at a limit, and the limits themselves are allowed: for Resolution 0.5 is
    // refused and 1 passes, for PwmFreq 0.01 is refused and 0.04 passes. Changing a range means
    // changing the rows on both sides of it.
    const Case cases[] = {
        // axis page
        {"Resolution", "0.5", true},
        {"Resolution", "1", false},
        {"Resolution", "10000001", true},
        {"MaxVelocity", "0", true},
        {"MaxVelocity", "0.05", true}, // the store would raise it to 0.1
        {"MaxVelocity", "0.1", false},
        {"RefVelocity", "0.005", true},
        {"RefVelocity", "0.01", false},
        {"MaxVelocity", "100000", false},
        {"MaxVelocity", "100001", true},
        {"RefVelocity", "1001", true},
        {"RefInching", "0", true},
        {"StopAcceler", "0.5", true},
        {"WorkAcceler", "-10", true},
        {"MaxJumpVel", "-0.1", true},
        {"MaxJumpVel", "100", false},
        {"MinPosition", "-10000001", true},
        {"MaxPosition", "10000000", false},
        {"HomePosition", "1000001", true},
        {"RefTolerance", "0", true},
        {"RefTolerance", "0.01", false},
        {"Backlash", "1.5", true},
        {"Backlash", "-0.01", true},
        {"RefOffset", "-5", true},
        {"SlaveOffset", "1000.5", true},
        // extras page
        {"MaxStopAngle", "120", true},
        {"MaxBendAngle", "180", false},
        {"TrajectTol", "-1", true},
        {"CvAcceler", "0", true},
        {"CenterTolerance", "101", true},
        {"PwmFreq", "0.01", true},
        {"PwmFreq", "0.04", false},
        {"MinS", "-1", true},
        {"MaxS", "1000001", true},
        {"SpindleDelay", "31", true},
        {"SpindleRamp", "10.5", true},
        {"SpindleRamp", "2.5", false},
        {"CoolantDelay", "-1", true},
        {"DefaultFeed", "0", true},
        {"DefaultRPM", "100001", true},
        {"SCurveTime", "101", true},
        // special page
        {"DefaultRotDia", "2500", true},
        {"DefaultRotDia", "0", true},
        {"DrumPosX", "-10000", true},
        {"LaserBias", "101", true},
        {"FoamWireLen", "0", true},
        {"ThcDivider", "0", true},
        {"ThcGain", "101", true},
        {"ThcMaxVolt", "301", true},
        {"ThcDeadband", "11", true},
        {"ThcJogSpeed", "0.5", true},
        {"TanSkipAngle", "181", true},
        // safety page
        {"SafeZLevel", "-999.999", false},
        {"SafeZLevel", "1000", true},
        {"ReducedSpeed", "2001", true},
        {"BrakeDelay", "2.5", true},
        // jog table entries
        {"JogSpeed", "0", true},
        {"JogStep", "1001", true},
        // maintenance page
        {"MaintOpHours", "1000000", true},
        {"MaintTotDays", "10000", true},
        {"LubeOpMins", "-1", true},
        {"LubeDistM", "9999.99", false},
        {"LubePulsSecs", "100", true},
        // text that is no number is refused everywhere
        {"LubePulsSecs", "", true},
        {"Backlash", "abc", true},
        {"Resolution", "12x", true},
        {"Resolution", "4 0", true},
        {"Resolution", "+", true},
        // blanks around a number are no part of it
        {"Resolution", "400 ", false},
        {"Backlash", "\t0.5\t", false},
        {"LubeDistM", " 9999.99", false},
    };
    for (const Case& c : cases) {
        // The label differs from the key on purpose: a message quoting "Backlash" instead of
        // "Field Backlash" would fail the search below.
        const std::string refusal = ConfigLimits::Refusal(c.key, "Field " + std::string(c.key), c.text);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.key << " " << c.text << ": " << refusal;
        if (c.refused) {
            // Checked for refused rows only, since an accepted value gives an empty string with no
            // label to find.
            EXPECT_NE(refusal.find("\"Field " + std::string(c.key) + "\""), std::string::npos) << refusal;
        }
    }
}

// Pins the exact wording, so any change to the message text has to be made here too. The number is
// printed from its parsed value, 120 becoming 120.0, while text that can't be parsed is quoted as
// it was given.
TEST(ConfigLimits, RefusalTellsTheRange)
{
    EXPECT_EQ(ConfigLimits::Refusal("MaxStopAngle", "Exact Stop Angle Limit", "120"),
              "\"Exact Stop Angle Limit\": 120.0 is outside the range 0.0 to 90.0.");
    EXPECT_EQ(ConfigLimits::Refusal("Backlash", "Backlash", "abc"), "\"Backlash\": \"abc\" is not a number.");
    // A key without a range refuses no number on account of its size.
    EXPECT_EQ(ConfigLimits::Refusal("UnknownKey", "Any", "-1e9"), "") << "no range: any number";
}

// What the checks accept is the value the configuration stores.
TEST(ConfigLimits, ReadTakesTheNumberWithBlanksAroundIt)
{
    // 41.5 and -2.25 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(ConfigLimits::Read("41.5 "), 41.5);
    EXPECT_EQ(ConfigLimits::Read(" \t-2.25\t"), -2.25);
    // Each of these must give no value at all, not the part that could be read: "4O.5" holds a
    // letter O, "4 1" must not become 4, and 1e400 is too large for a double.
    for (const char* text : {"", " ", "+", "4O.5", "4 1", "1e400"})
        EXPECT_FALSE(ConfigLimits::Read(text)) << '"' << text << '"';
}

// The context's first value multiplies the velocity limits, and its second lets the offsets go
// negative.
TEST(ConfigLimits, VelocityUnitAndInsideSwitchMoveTheirRanges)
{
    struct Case {
        const char* key;
        ConfigLimits::Context context;
        double min, max;
    };
    // With unit 60, RefVelocity's 0.01 to 1000 becomes 0.6 to 60000, while MaxJumpVel's lower
    // limit stays 0. Resolution and Backlash show that other keys keep their ranges.
    const Case cases[] = {
        {"MaxVelocity", {1, false}, 0.1, 100000}, {"MaxVelocity", {60, false}, 6, 6000000},
        {"RefVelocity", {60, false}, 0.6, 60000}, {"MaxJumpVel", {60, false}, 0, 6000},
        {"Resolution", {60, false}, 1, 10000000}, // not a velocity
        {"RefOffset", {1, false}, 0, 1000},       {"RefOffset", {1, true}, -1000, 1000},
        {"SlaveOffset", {1, true}, -1000, 1000},  {"Backlash", {1, true}, 0, 1},
    };
    for (const Case& c : cases) {
        const auto range = ConfigLimits::Of(c.key, c.context);
        // ASSERT rather than EXPECT, because the range is dereferenced next and a missing one must
        // end the test.
        ASSERT_TRUE(range) << c.key;
        // Scaled limits such as 0.01 * 60 may differ in the last bits, hence the comparison with
        // tolerance.
        EXPECT_DOUBLE_EQ(range->min, c.min) << c.key;
        EXPECT_DOUBLE_EQ(range->max, c.max) << c.key;
    }
    EXPECT_TRUE(ConfigLimits::Refusal("MaxVelocity", "max. Velocity", "6000", {60, false}).empty());
    // The same -5 is refused against 0 to 1000 and accepted against -1000 to 1000, which shows
    // that Refusal follows the context as Of does.
    EXPECT_FALSE(ConfigLimits::Refusal("RefOffset", "Home Offset (master)", "-5", {1, false}).empty());
    EXPECT_TRUE(ConfigLimits::Refusal("RefOffset", "Home Offset (master)", "-5", {1, true}).empty());
}

} // namespace
