/*
 * Checks how a typed coordinate becomes a new work offset: the edited axis must then read the
 * entered value while the other axes keep their reading. Each entry runs with a plain and with a
 * rotated frame. The result is judged by putting the new offset into a fresh transformation and
 * converting the same machine position again, not by comparing offset numbers. A separate test
 * covers the conditions for opening the entry at all.
 */
#include "coordinates/CoordinateEntry.h"
#include "coordinates/Transformation.h"

#include <gtest/gtest.h>

namespace {

AxisVector Vector(double x, double y, double z, double a = 0)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = a;
    return v;
}

// Work offset (10, 20, 30), optionally turned 30 degrees about Z.
class CoordinateEntryTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_t.SetOffset(Vector(10, 20, 30));
        if (GetParam()) {
            // A fatal failure in SetUp keeps the test body from running, so no case is judged
            // against a frame that was not turned.
            ASSERT_TRUE(m_t.SetRotation(2, 30, XyzVector()));
        }
    }
    // What the read-out shows at the machine position with the new offset.
    AxisVector ReadingWith(const AxisVector& offset) const
    {
        // The rotation must match the one from SetUp, since only the offset may differ between the
        // two readings.
        Transformation t;
        t.SetOffset(offset);
        if (GetParam())
            t.SetRotation(2, 30, XyzVector());
        return t.MachineToWork(m_machine);
    }

    Transformation m_t;
    AxisVector m_machine = Vector(112.5, 47, -5, 90);
};

TEST_P(CoordinateEntryTest, AbsoluteRelativeAndInchEntriesSetOnlyTheirAxis)
{
    const AxisVector before = m_t.MachineToWork(m_machine);
    const struct {
        int channel;
        double value;
        bool relative, inch;
        // The expected reading in millimetres: an absolute 1 inch must read 25.4, and a relative
        // -2 inch must lower the old reading by 50.8.
        double reads;
    } cases[] = {
        {0, 0, false, false, 0},   {1, 12.5, false, false, 12.5},         {1, 5, true, false, before[1] + 5},
        {2, 1, false, true, 25.4}, {0, -2, true, true, before[0] - 50.8},
    };
    for (const auto& c : cases) {
        const auto offset = CoordinateEntry::NewOffset(m_t, m_machine, c.channel, c.value, c.relative, c.inch);
        // The offset may be absent, so this has to stop the test before the value is dereferenced.
        ASSERT_TRUE(offset) << c.value;
        const AxisVector reading = ReadingWith(*offset);
        // Every channel is compared, because in a turned frame a change meant for X could also
        // show up in Y.
        for (int i = 0; i < AxisVector::Size; ++i)
            EXPECT_NEAR(reading[i], i == c.channel ? c.reads : before[i], 1e-9) << c.value << " axis " << i;
    }
}

TEST_P(CoordinateEntryTest, AChannelTheMachineDoesNotHaveGetsNoOffset)
{
    // Valid channels run from 0 to Size - 1, so Size and -1 are the nearest values outside on
    // either side.
    EXPECT_FALSE(CoordinateEntry::NewOffset(m_t, m_machine, AxisVector::Size, 1, false, false));
    EXPECT_FALSE(CoordinateEntry::NewOffset(m_t, m_machine, -1, 1, false, false));
}

// Bool() supplies false and true, so each TEST_P above runs once plain and once rotated.
INSTANTIATE_TEST_SUITE_P(PlainAndRotated, CoordinateEntryTest, ::testing::Bool());

TEST(CoordinateEntryOpenTest, NeedsTheRightAStoppedProgramAndAWorkOffset)
{
    // The arguments are the right, a running program and the offset number. Each refusal below
    // changes just one of them from this accepted case.
    EXPECT_TRUE(CoordinateEntry::MayOpen(true, false, 1));
    EXPECT_FALSE(CoordinateEntry::MayOpen(false, false, 1));
    EXPECT_FALSE(CoordinateEntry::MayOpen(true, true, 1));
    EXPECT_FALSE(CoordinateEntry::MayOpen(true, false, 0)) << "G53";
}

} // namespace
