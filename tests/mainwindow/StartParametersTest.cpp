#include "mainwindow/StartParameters.h"

#include "interpreter/MachineState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double None = -std::numeric_limits<double>::infinity();

AxisVector Position()
{
    AxisVector p;
    for (int i = 0; i < AxisVector::Size; ++i)
        p[i] = 10.0 * (i + 1) + 0.5;
    return p;
}

TEST(StartParametersTest, PlainStartHasNoLineModeAndNoApproachFlags)
{
    auto in = StartParameters::PlainStart(Position(), 0x205u, 25.0, 12.5);
    auto v = StartParameters::Values(in);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], double(0x205));
    EXPECT_EQ(v[2], 0.0);
    for (int i = 0; i < AxisVector::Size; ++i)
        EXPECT_EQ(v[3 + i], Position()[i]) << "axis " << i;
    EXPECT_EQ(v[12], 25.0);
    EXPECT_EQ(v[13], 12.5) << "where the tool stands";
}

TEST(StartParametersTest, RunFromFlagsAddUp)
{
    struct Row {
        bool immediate, rapidXY;
        double expected;
    };
    for (const Row& r : {Row{false, false, 0}, Row{true, false, 1}, Row{false, true, 2}, Row{true, true, 3}}) {
        StartParameters::Input in;
        in.modeAtLine = 0x800u;
        in.modeBefore = 0x1u;
        in.immediate = r.immediate;
        in.rapidXY = r.rapidXY;
        auto v = StartParameters::Values(in);
        EXPECT_EQ(v[2], r.expected) << r.immediate << r.rapidXY;
        EXPECT_EQ(v[0], double(0x800));
        EXPECT_EQ(v[1], 1.0);
    }
}

TEST(StartParametersTest, WriteFillsTheLocalsOfTheState)
{
    MachineState state("Sim");
    state.SetVar(14, 7.0);
    StartParameters::Input in = StartParameters::PlainStart(Position(), 3u, -4.0, 1.0);
    in.modeAtLine = 9u;
    in.immediate = true;
    StartParameters::Write(state, in);
    const auto v = StartParameters::Values(in);
    for (int i = 0; i < StartParameters::Count; ++i)
        EXPECT_EQ(state.GetVar(i), v[i]) << "#" << i;
    EXPECT_EQ(state.GetVar(14), 7.0) << "only #0 to #13 are written";
}

// The approach from above never goes down before the plunge: a safe Z level
// below where the tool stands or below where the line starts is refused,
// naming the field and the lowest level it takes, as the field shows it.
TEST(StartParametersTest, ASafeZLevelBelowTheToolOrTheLineStartIsRefused)
{
    struct Row {
        double safeZ, toolZ, lineZ;
        const char* refusal; // null: taken
        bool inch = false;   // the display's unit
    };
    const Row rows[] = {
        {-5, 10, -1,
         "\"Safe Z level\": -5.000 is below where the tool stands or the line starts; the lowest level "
         "it takes is 10.000."},
        {5, 10, -1,
         "\"Safe Z level\": 5.000 is below where the tool stands or the line starts; the lowest level it "
         "takes is 10.000."},
        {-2, -3, -1,
         "\"Safe Z level\": -2.000 is below where the tool stands or the line starts; the lowest level "
         "it takes is -1.000."},
        // A lowest level past the field's last digit is shown rounded up, so that it is taken.
        {2.1, 0, 2.1004,
         "\"Safe Z level\": 2.100 is below where the tool stands or the line starts; the lowest "
         "level it takes is 2.101."},
        {-0.001, -0.0000004, -3,
         "\"Safe Z level\": -0.001 is below where the tool stands or the line starts; the "
         "lowest level it takes is 0.000."},
        {10, 10, -1, nullptr},
        {15, 10, 12, nullptr},
        {-1, -3, -1, nullptr},
        // What a work offset's arithmetic leaves off the last digit is no reason to refuse.
        {-1, -3, -0.9999999, nullptr},
        // In inch both numbers read as the field shows them, the lowest one
        // rounded up to the field's fifth decimal; that one is taken.
        {0.39 * 25.4, 10, -1,
         "\"Safe Z level\": 0.39000 is below where the tool stands or the line starts; the lowest level it "
         "takes is 0.39371.",
         true},
        {0.39371 * 25.4, 10, -1, nullptr, true},
        {1.0 * 25.4, 25.4, -1, nullptr, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.safeZ << " tool " << r.toolZ << " line " << r.lineZ << " inch " << r.inch);
        const StartParameters::Lowest lowest = StartParameters::LowestSafeZ(r.toolZ, r.lineZ, None);
        EXPECT_EQ(lowest.z, std::max(r.toolZ, r.lineZ));
        EXPECT_EQ(StartParameters::SafeZRefusal(r.safeZ, lowest, r.inch), r.refusal ? r.refusal : "");
    }
}

// The move across clears the work: a safe Z level below the highest Z the
// program reaches before the line is refused naming that bound. The stored
// level is no bound, only what the dialog offers, or the lowest level as its
// field takes it where the stored one lies below.
TEST(StartParametersTest, ASafeZLevelBelowTheProgramsHighestZIsRefusedAndTheStoredLevelBindsNothing)
{
    struct Row {
        double toolZ, lineZ, reachedZ, storedZ;
        double safeZ;
        const char* refusal; // null: taken
        double offered;      // what the dialog offers
    };
    const Row rows[] = {
        // The tool stands in the work at the line's depth; the program went up to 5 before.
        {-1, -1, 5, 3, -1,
         "\"Safe Z level\": -1.000 is below the highest Z the program reaches before the line; the lowest level it "
         "takes is 5.000.",
         5},
        {-1, -1, 5, 2, 4.999,
         "\"Safe Z level\": 4.999 is below the highest Z the program reaches before the line; the lowest level it "
         "takes is 5.000.",
         5},
        // 50 was typed once to clear a clamp: 10 is taken the next time.
        {-1, -1, 5, 50, 10, nullptr, 50},
        {12, -1, 5, 2, 11,
         "\"Safe Z level\": 11.000 is below where the tool stands or the line starts; the lowest level it takes "
         "is 12.000.",
         12},
        {-1, -1, 5.0004, -1, 6, nullptr, 5.001},
        {-1, -1, 5, 20, 20, nullptr, 20},
        {-1, -1, None, -1, -1, nullptr, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.safeZ << " tool " << r.toolZ << " line " << r.lineZ << " reached "
                                        << r.reachedZ << " stored " << r.storedZ);
        const StartParameters::Lowest lowest = StartParameters::LowestSafeZ(r.toolZ, r.lineZ, r.reachedZ);
        EXPECT_EQ(StartParameters::SafeZRefusal(r.safeZ, lowest, false), r.refusal ? r.refusal : "");
        EXPECT_NEAR(StartParameters::OfferedSafeZ(r.storedZ, lowest, false), r.offered, 1e-9);
    }
}

} // namespace
