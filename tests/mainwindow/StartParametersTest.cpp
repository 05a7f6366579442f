#include "mainwindow/StartParameters.h"

#include "interpreter/MachineState.h"

#include <gtest/gtest.h>

namespace {

AxisVector Position()
{
    AxisVector p;
    for (int i = 0; i < AxisVector::Size; ++i)
        p[i] = 10.0 * (i + 1) + 0.5;
    return p;
}

TEST(StartParametersTest, PlainStartHasNoLineModeAndNoApproachFlags)
{
    auto in = StartParameters::PlainStart(Position(), 0x205u, 25.0);
    auto v = StartParameters::Values(in);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], double(0x205));
    EXPECT_EQ(v[2], 0.0);
    for (int i = 0; i < AxisVector::Size; ++i)
        EXPECT_EQ(v[3 + i], Position()[i]) << "axis " << i;
    EXPECT_EQ(v[12], 25.0);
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
    state.SetVar(13, 7.0);
    StartParameters::Input in = StartParameters::PlainStart(Position(), 3u, -4.0);
    in.modeAtLine = 9u;
    in.immediate = true;
    StartParameters::Write(state, in);
    const auto v = StartParameters::Values(in);
    for (int i = 0; i < StartParameters::Count; ++i)
        EXPECT_EQ(state.GetVar(i), v[i]) << "#" << i;
    EXPECT_EQ(state.GetVar(13), 7.0) << "only #0 to #12 are written";
}

} // namespace
