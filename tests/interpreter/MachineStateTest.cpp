/*
 * Checks that a MachineState keeps its position, work offset, tool offset, mode bits and numbered
 * variables in step with one another. The fixture first writes the axis mapping, two work offsets
 * and the axis limits to the shared settings store, and the states under test read them from
 * there. Several states can stand on the same shared offset node, so some tests use a second state
 * to show what is shared and what stays private. The last fixture tests run a reader thread
 * against a writing one and count values that no single write could have produced.
 */
#include "interpreter/MachineState.h"
#include "interpreter/Condition.h"
#include "interpreter/ConditionSignals.h"

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/ToolTable.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Fills channels 0 to 2 only; the others keep what AxisVector's default constructor gives them.
AxisVector Vec(double x, double y, double z)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// Compares the first three channels only, so a difference in channel 3 or above goes unnoticed
// here.
void ExpectVec(const AxisVector& got, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(got[0], x);
    EXPECT_DOUBLE_EQ(got[1], y);
    EXPECT_DOUBLE_EQ(got[2], z);
}

// An X, Y, Z, W machine with stored work offsets G54 (2,0,0) and G55 (0,0,1),
// its tool timer on a fake clock.
class MachineStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The index is the channel and the value is the axis placed on it: W (9) lands on channel
        // 3, right behind Z. A zero leaves the slot without an axis.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 9, 0, 0, 0, 0, 0};
        TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
            p.WorkOffset[0] = Vec(2, 0, 0);
            p.WorkOffset[1] = Vec(0, 0, 1);
        });
        // Each channel gets limits of its own, so an expected number tells which channel it came
        // from: channel 2 ends at 102, channel 3 at 103, and channel 4 starts at -104.
        for (int c = 0; c < 9; ++c) {
            TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
                p.Axis[c].MinPosition = -100 - c;
                p.Axis[c].MaxPosition = 100 + c;
            });
        }
    }

    FakeClock m_clock;
    // Takes the clock in its constructor, so it has to be declared after m_clock; members are
    // built in the order of their declaration.
    AppContext m_context{m_clock};
    MachineState m_state{"Test"};
};

TEST_F(MachineStateTest, SelectingAWorkOffsetKeepsTheMachinePosition)
{
    // Set while no work offset is selected, so 10 is the machine position. Under G54 the same
    // place reads 10 - 2 = 8.
    m_state.SetCurrPos(Vec(10, 0, 0));
    m_state.SetCurrOffsetFromFile(1);
    ExpectVec(m_state.GetCurrPos(), 8, 0, 0);
    EXPECT_EQ(m_state.GetCurrTransNum(), 1);
    // #909 mirrors the number of the selected offset, and the variables from #900 mirror its
    // vector, X first.
    EXPECT_EQ(m_state.GetVar(909), 1.0);
    EXPECT_EQ(m_state.GetVar(900), 2.0);
    EXPECT_TRUE(m_state.IsToolOffsetOn());

    // Changing directly from G54 to G55 must take the old offset out before the new one goes in: X
    // is 8 + 2 = 10 again and Z becomes 0 - 1 = -1.
    m_state.SetCurrOffsetFromFile(2);
    ExpectVec(m_state.GetCurrPos(), 10, 0, -1);
    m_state.SetCurrOffsetFromFile(0);
    ExpectVec(m_state.GetCurrPos(), 10, 0, 0);
    EXPECT_EQ(m_state.GetVar(909), 0.0);
    EXPECT_EQ(m_state.GetVar(900), 0.0);
    EXPECT_FALSE(m_state.IsToolOffsetOn());

    // Out of range: refused, nothing changes.
    m_state.SetCurrOffsetFromFile(7);
    EXPECT_EQ(m_state.GetCurrTransNum(), 0);
}

TEST_F(MachineStateTest, ToolLengthEntersTheZOffsetButNotTheStoredOffset)
{
    // Compensation is on and the length known before the offset is selected, so the selection adds
    // both: 1 stored + 5 tool = 6 in total, while #902 shows only the stored 1.
    m_state.SetModeBit(MsbToolLengthComp, true);
    m_state.SetCurrTool(0, 0, 5.0);
    m_state.SetCurrOffsetFromFile(2);
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], 6.0);
    EXPECT_EQ(m_state.GetVar(902), 1.0);

    // The vector passed in is the total, tool length included. 6 - 5 gives the 1 that is already
    // stored, yet the offset counts as modified afterwards.
    m_state.SetCurrOffsetGlobal(Vec(0, 0, 6));
    EXPECT_EQ(m_state.GetVar(902), 1.0);
    EXPECT_EQ(m_state.GetModifiedOffsets(), 1u << 2);
    // Here the stored part does change: 8 - 5 = 3 goes to #902 and the total is 8.
    m_state.SetCurrOffsetGlobal(Vec(0, 0, 8));
    EXPECT_EQ(m_state.GetVar(902), 3.0);
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], 8.0);
    m_state.ClearModifiedFlags();
    EXPECT_EQ(m_state.GetModifiedOffsets(), 0u);
}

TEST_F(MachineStateTest, MachineCoordinatesCannotBeOffset)
{
    m_state.SetCurrPos(Vec(1, 2, 3));
    // Number 0 is still selected, so the state stands on the machine node. The vector is ignored,
    // and the position is not converted either.
    m_state.SetCurrOffsetVec(Vec(5, 5, 5));
    ExpectVec(m_state.GetCurrPos(), 1, 2, 3);
    ExpectVec(m_state.GetActiveTrans()->GetTotalOffset(), 0, 0, 0);
    // Surface mapping is never remembered for G53.
    m_state.SetSurfaceMapping(true);
    for (int n = 1; n <= 6; ++n)
        EXPECT_FALSE(MachineState::IsMappingEnabled(n));
    // With a real offset selected the same call is remembered, under that offset's number.
    m_state.SetCurrOffsetFromFile(3);
    m_state.SetSurfaceMapping(true);
    EXPECT_TRUE(MachineState::IsMappingEnabled(3));
    // The mapping flags are read through a static function and so do not belong to m_state.
    // Clearing number 3 keeps it from staying on for later tests.
    m_state.SetSurfaceMapping(false);
}

TEST_F(MachineStateTest, ProgramLevelOffsetsStayPrivateUntilWrittenBack)
{
    // The second argument is a suffix: the copy's name is the source's name with it appended.
    MachineState copy(m_state, ".parser");
    EXPECT_EQ(copy.GetName(), "Test.parser");
    copy.SetCurrOffsetFromFile(1);
    // Moves the copy from the shared G54 node to one of its own. Without this step the next call
    // would change the node that m_state selects below.
    copy.SetCurrTransLevel(false, true);
    copy.SetCurrOffsetVec(Vec(4, 0, 0));
    EXPECT_DOUBLE_EQ(copy.GetActiveTrans()->GetTotalOffset()[0], 4.0);
    // The shared G54 is untouched: another state selecting it sees the stored offset.
    m_state.SetCurrOffsetFromFile(1);
    // Work nodes count from 0 and offset numbers from 1, so number 1 stands on node 0.
    EXPECT_EQ(m_state.GetActiveTrans(), TheAxisParameters()->GetWorkNode(0));
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[0], 2.0);
    EXPECT_NE(copy.GetActiveTrans(), m_state.GetActiveTrans());

    // Back to the global level: the shared offset is reloaded from the stored vector.
    copy.SetCurrTransLevel(true, false);
    EXPECT_EQ(copy.GetActiveTrans(), m_state.GetActiveTrans());
    EXPECT_DOUBLE_EQ(copy.GetActiveTrans()->GetTotalOffset()[0], 2.0);
}

TEST_F(MachineStateTest, MergeTakesTheMachineSideAndKeepsTheViewsOwn)
{
    MachineState source("Source");
    source.SetCurrOffsetFromFile(1);
    source.SetCurrPos(Vec(1, 2, 3));
    // Sets bits 0, 2 and 11. The check after the merge masks with the same value and leaves the
    // other mode bits open.
    source.SetModeBits(0x805);
    source.SetBacklashOffset(0x3);
    source.SetCurrTool(4, 2, 7.5);
    source.SetCurrLine(99);
    // One variable from each side of the split: #5 belongs to the view and must survive the merge,
    // #150 belongs to the machine and must be taken over.
    source.SetVar(5, 55.0);
    source.SetVar(150, 1.5);

    m_state.SetCurrLine(12);
    m_state.SetVar(5, 11.0);
    m_state.Merge(source);
    EXPECT_EQ(m_state.GetName(), "Test");
    EXPECT_EQ(m_state.GetCurrLine(), 12);
    EXPECT_EQ(m_state.GetVar(5), 11.0);
    EXPECT_EQ(m_state.GetVar(150), 1.5);
    EXPECT_EQ(m_state.GetCurrTransNum(), 1);
    ExpectVec(m_state.GetCurrPos(), 1, 2, 3);
    EXPECT_EQ(m_state.GetModeBits() & 0x805u, 0x805u);
    EXPECT_EQ(m_state.GetBacklashSigns(), 0x3u);
    EXPECT_EQ(m_state.GetCurrTool(), 4);
    EXPECT_EQ(m_state.GetCurrToolPlace(), 2);
    EXPECT_EQ(m_state.GetToolLength(), 7.5);
}

// A state re-selected as if copied and merged back ends exactly where the
// copy and merge leave it: same position bits (a rotated offset rounds them
// on each pass), mode bits and #909, on the machine node, a shared offset and
// a private rotated and scaled one.
TEST_F(MachineStateTest, ReselectingAsCopiedBackMatchesACopyMergedBack)
{
    const struct {
        const char* name;
        int offset;
        bool privateLevel;
    } cases[] = {{"machine", 0, false}, {"shared G55", 2, false}, {"private G54", 1, true}};
    for (const auto& c : cases) {
        // The eight points are built from thirds and sevenths, which a double cannot hold exactly,
        // so an extra or missing conversion is likely to show in the last bits.
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << " point " << k);
            MachineState merged("Merged"), reselected("Reselected");
            for (MachineState* s : {&merged, &reselected}) {
                s->SetCurrOffsetFromFile(c.offset);
                if (c.privateLevel) {
                    // The private level has to come first. Rotation and scaling are set directly
                    // on the active node, and on the shared level they would turn the G54 that
                    // both states use.
                    s->SetCurrTransLevel(false, true);
                    s->SetCurrOffsetVec(Vec(0.1234567, -7.654321, 0.013));
                    s->GetActiveTrans()->SetRotation(2, 33.3333, XyzVector(1.1, 2.3, 0));
                    s->GetActiveTrans()->SetScaling(1.37, 1.37, 1, XyzVector(0.5, 0.5, 0));
                    s->SetCurrTransNum();
                }
                s->SetCurrPos(Vec(10.1 / 3 + k * 1.7, -2.0 / 7 + k * 0.31, 0.3));
            }
            {
                // The copy is merged back unchanged, so any difference in the position comes from
                // the conversions alone.
                MachineState copy(merged, ".parser");
                merged.Merge(copy);
            }
            reselected.ReselectAsCopiedBack();
            const AxisVector a = merged.GetCurrPos(), b = reselected.GetCurrPos();
            // Compared with EXPECT_EQ and not EXPECT_DOUBLE_EQ, which would accept neighbouring
            // values up to four steps apart and so hide the rounding this test is about.
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(a[i], b[i]) << "axis " << i;
            EXPECT_EQ(merged.GetModeBits(), reselected.GetModeBits());
            EXPECT_EQ(merged.GetVar(SysVar::WorkOffsetNumber), reselected.GetVar(SysVar::WorkOffsetNumber));
            EXPECT_EQ(merged.GetCurrTransNum(), reselected.GetCurrTransNum());
        }
    }
}

TEST_F(MachineStateTest, ToolAxisAndLimitsFollowTheAlternateZAxis)
{
    m_state.SetToolOffset(XyzVector(1, 2, 3), 3); // W, channel 3 on this machine
    EXPECT_EQ(m_state.GetToolAxis(), 3);
    m_state.EnableToolOffset(true);
    // With the tool on W, channels 2 and 3 trade their limits. Z gets W's 103 plus the tool's Z of
    // 3, while channel 3 gets Z's 102 without a tool part.
    EXPECT_DOUBLE_EQ(m_state.GetAxisMax(2), 103 + 3);
    EXPECT_DOUBLE_EQ(m_state.GetAxisMax(3), 102);
    EXPECT_DOUBLE_EQ(m_state.GetAxisMin(0), -100 + 1);
    // Channel 4 takes part in neither the swap nor the shift.
    EXPECT_DOUBLE_EQ(m_state.GetAxisMin(4), -104);

    AxisVector p = Vec(10, 20, 30);
    p[3] = 40;
    AxisVector q = p;
    // The values trade places as the limits do: Z becomes W's 40 + 3 = 43 and W takes Z's 30.
    // Subtracting must undo both the swap and the shift to bring p back.
    m_state.AddToolOffset(q);
    EXPECT_DOUBLE_EQ(q[2], 43);
    EXPECT_DOUBLE_EQ(q[3], 30);
    m_state.SubtractToolOffset(q);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(q[i], p[i]);

    double z = 500;
    // Clipping uses the shifted limit from above, 103 + 3 = 106, and not Z's own 102.
    m_state.ClipToAxisLimits(2, z);
    EXPECT_DOUBLE_EQ(z, 106);

    // Switching the offset off ends the swap as well as the shift: Z's maximum is its own 102
    // again, and q[2] stays 30.
    m_state.EnableToolOffset(false);
    EXPECT_DOUBLE_EQ(m_state.GetAxisMax(2), 102);
    m_state.AddToolOffset(q);
    EXPECT_DOUBLE_EQ(q[2], 30);

    // U is not configured: the tool stays on Z.
    m_state.SetToolOffset(XyzVector(), 1);
    EXPECT_EQ(m_state.GetToolAxis(), 2);
}

TEST_F(MachineStateTest, ToolChangeLooksUpTheToolTable)
{
    ToolRecord tool;
    tool.numT = 3;
    tool.numP = 1;
    tool.offset = XyzVector(0.5, 0, 0);
    tool.altZaxis = 3;
    TheToolTable().AddTool(tool);
    // A work offset is needed for the check of IsToolOffsetOn below: while number 0 is selected
    // the tool offset can be off, as the first test shows.
    m_state.SetCurrOffsetFromFile(1);
    m_state.SetCurrTool(3, 1, 12.5);
    // SetCurrTool gives the tool number, place and length; the offset and the alternate axis come
    // from the table record with the same T and P numbers, which this call looks up.
    m_state.UpdateToolOffset();
    EXPECT_EQ(m_state.GetToolAxis(), 3);
    EXPECT_DOUBLE_EQ(m_state.GetToolOffset()[0], 0.5);
    EXPECT_TRUE(m_state.IsToolOffsetOn());
    // A tool that is not in the table keeps the previous offset.
    m_state.SetCurrTool(8, 0, 1.0);
    m_state.UpdateToolOffset();
    EXPECT_EQ(m_state.GetToolAxis(), 3);
    // The table is reached through a global function and not through the fixture, so the record is
    // taken out again.
    TheToolTable().RemoveTool(3, 1);
}

TEST_F(MachineStateTest, SafeZIsClippedInMachineCoordinates)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.SafeZLevel = 150; });
    m_state.SetCurrOffsetFromFile(2); // Z offset 1
    // The level is given in work coordinates. 150 + 1 lies above Z's machine maximum of 102, so it
    // is clipped there and converted back to 101.
    EXPECT_DOUBLE_EQ(m_state.GetSafeZ(), 102 - 1);
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.SafeZLevel = 20; });
    // 20 + 1 = 21 is inside the limits, so the level comes back unchanged.
    EXPECT_DOUBLE_EQ(m_state.GetSafeZ(), 20);
}

TEST_F(MachineStateTest, ToolUseTimeCountsOnlyWhileAccounted)
{
    MachineState::SetToolUseTime(10.0);
    MachineState::StartToolUseTimer();
    // 125.5 seconds pass. Use time is in minutes and counts whole seconds only, so the half second
    // is dropped and 125 / 60 is added to the 10.
    m_clock.AdvanceMicros(125'500'000);
    // #928 decides whether running time is added when the state is asked. The timer runs on
    // meanwhile: set back to 1, the full 125 seconds appear.
    m_state.SetVar(928, 0.0);
    EXPECT_DOUBLE_EQ(m_state.GetToolUseTime(), 10.0);
    m_state.SetVar(928, 1.0);
    EXPECT_DOUBLE_EQ(m_state.GetToolUseTime(), 10.0 + 125.0 / 60.0);
    EXPECT_DOUBLE_EQ(m_state.GetVar(929), 10.0 + 125.0 / 60.0);
    // Whether the shared timer counts is the asking state's own setting.
    MachineState preview("Preview");
    preview.SetVar(928, 0.0);
    EXPECT_DOUBLE_EQ(preview.GetVar(929), 10.0);
    EXPECT_DOUBLE_EQ(m_state.GetVar(929), 10.0 + 125.0 / 60.0);
    m_state.StopToolUseTimer();
    // Another minute after the stop must not count, while the time gathered before it stays.
    m_clock.AdvanceMicros(60'000'000);
    EXPECT_DOUBLE_EQ(m_state.GetToolUseTime(), 10.0 + 125.0 / 60.0);
    // The timer is the context's: a new context starts from nothing.
    AppContext next(m_clock);
    EXPECT_DOUBLE_EQ(m_state.GetToolUseTime(), 0.0);
}

TEST_F(MachineStateTest, LoadingTheStateRepairsAnInvalidWorkOffset)
{
    struct Case {
        double stored;
        int selected;
        double after;
    };
    // 7 and -1 are outside the range of offsets. 1e300 does not fit an int at all, so it must be
    // refused before any conversion, which would be undefined. 2.9 is valid and loses its
    // fraction.
    for (const Case& c : {Case{7, 0, 0}, Case{-1, 0, 0}, Case{1e300, 0, 0}, Case{2.9, 2, 2}}) {
        MachineState loaded("Load");
        loaded.SetVar(909, c.stored);
        // The tool number is cut to 5 as well, and the T letter follows it.
        loaded.SetVar(920, 5.7);
        loaded.SetVar(925, 3.25);
        // Ends up as the Z part of the G92 offset in the shared axis parameters, not in the state
        // alone.
        loaded.SetVar(912, 4.0);
        loaded.LoadStateFromVarFile();
        EXPECT_EQ(loaded.GetCurrTransNum(), c.selected) << c.stored;
        EXPECT_EQ(loaded.GetVar(909), c.after) << c.stored;
        EXPECT_EQ(loaded.GetCurrTool(), 5);
        EXPECT_EQ(loaded.GetLetterVar('T'), 5.0);
        EXPECT_EQ(loaded.GetToolLength(), 3.25);
        EXPECT_EQ(TheAxisParameters()->WorkOffset[AxisParameters::G92Offset][2], 4.0);
    }
}

// Only input 4 is on, so a signal term for it is true with this object and false without it.
class OneInput : public ConditionSignals {
public:
    bool GetInput(int signal) const override { return signal == 4; }
    bool GetOutputState(int) const override { return false; }
    bool GetNet(int) const override { return false; }
};

TEST_F(MachineStateTest, ConditionUsesTheRegisteredSignalsAndThePositionTolerance)
{
    // The two terms go in first and the operator then joins them. Operator 0 requires both:
    // without signals the result is false although the comparison holds.
    Condition condition;
    condition.AddComparison(1, 1.0, 2); // #1 = 1
    condition.AddSignalTerm(0, 4, 1);   // #I4 = 1
    condition.AddOperator(0);
    // Off by 0.0004, which counts as equal to 1 under the tolerance of 0.0005 and as different
    // under 0.0001.
    m_state.SetVar(1, 1.0004);
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.PosTolerance = 0.0005; });
    EXPECT_FALSE(condition.Evaluate(m_state, nullptr)); // no signals: input 4 reads off
    OneInput signals;
    EXPECT_TRUE(condition.Evaluate(m_state, &signals));
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.PosTolerance = 0.0001; });
    EXPECT_FALSE(condition.Evaluate(m_state, &signals));
}

// The display reads "Real" while the back-end's worker changes it.
TEST_F(MachineStateTest, DisplayReadsWholeValuesWhileAnotherThreadWrites)
{
    // The reader adds to this on its own thread, hence the atomic. The check itself is made on the
    // test's thread at the end.
    std::atomic<int> torn{0};
    ReadersAtWork display(1, [&](int) {
        const AxisVector p = m_state.GetCurrPos();
        for (int i = 1; i < 9; ++i)
            if (p[i] != p[0])
                ++torn;
        const XyzVector s = m_state.GetStartPoint();
        if (s[1] != s[0] || s[2] != s[0])
            ++torn;
        (void)m_state.GetModeBits();
        (void)m_state.GetCurrLine();
        (void)m_state.GetName();
    });
    for (int k = 0; k < 20000; ++k) {
        display.Paced(k, 100);
        // All nine channels get the same number, so two different values in one position can only
        // come from two writes. The start point works the same way.
        AxisVector p;
        for (int i = 0; i < 9; ++i)
            p[i] = k;
        m_state.SetCurrPos(p);
        m_state.SetStartPoint(XyzVector(k, k, k), 0);
        m_state.SetModeBit(MsbPenDown, k % 2 == 0);
        m_state.SetCurrLine(k);
    }
    display.Stop();
    EXPECT_EQ(torn.load(), 0);
}

// The window and the hand-wheel readers ask for the axis limits while a tool
// change on the worker sets the tool offset: each limit they read takes one
// whole offset the worker set.
TEST_F(MachineStateTest, LimitsReadWhileAToolChangeSetsTheToolOffsetTakeOneWholeOffset)
{
    m_state.EnableToolOffset(true);
    std::atomic<int> mixed{0};
    ReadersAtWork window(1, [&](int) {
        // The two limits come from separate calls, and a tool change may fall between them. So
        // each is checked against its own two values, -100 or -95 and 101 or 108, and not against
        // the other.
        const double min = m_state.GetAxisMin(0), max = m_state.GetAxisMax(1);
        if ((min != -100 && min != -100 + 5) || (max != 101 && max != 101 + 7))
            ++mixed;
    });
    for (int k = 0; k < 20000; ++k) {
        window.Paced(k, 100);
        m_state.SetToolOffset(k % 2 ? XyzVector(5, 7, 0) : XyzVector(), 0);
    }
    window.Stop();
    EXPECT_EQ(mixed.load(), 0);
}

// The display converts through the published copy while the worker switches
// work offsets and turns the shared node: every copy it reads is one the
// worker published whole.
TEST_F(MachineStateTest, DisplayConvertsThroughAPublishedTransformationWhileTheWorkerChangesIt)
{
    // A cycle of four steps whose order matters: steps 2 and 3 turn and straighten whatever node
    // is active, which is G55 after step 1. Selecting an offset publishes by itself; a change made
    // directly on the node needs PublishTrans.
    const auto step = [this](int k) {
        switch (k % 4) {
        case 0:
            m_state.SetCurrOffsetFromFile(1);
            break;
        case 1:
            m_state.SetCurrOffsetFromFile(2);
            break;
        case 2:
            m_state.GetActiveTrans()->SetRotation(2, 90.0, XyzVector());
            m_state.PublishTrans();
            break;
        default:
            m_state.GetActiveTrans()->ClearRotation();
            m_state.PublishTrans();
            break;
        }
    };
    // One pass without a reader collects the four copies that can ever be published. The state
    // ends on the last of them, so the reader finds a known one from its first look.
    std::vector<TransformationView> published;
    for (int k = 0; k < 4; ++k) {
        step(k);
        published.push_back(m_state.GetPublishedTrans());
        EXPECT_TRUE(published.back() == *m_state.GetActiveTrans()) << "step " << k;
    }
    // (1, 0, 1) less G54's (2, 0, 0) is (-1, 0, 1); less G55's (0, 0, 1) it is (1, 0, 0).
    ExpectVec(published[0].MachineToWork(Vec(1, 0, 1)), -1, 0, 1);
    ExpectVec(published[1].MachineToWork(Vec(1, 0, 1)), 1, 0, 0);
    // With the offset turned by 90 degrees the point reads as turned back by 90, so (1, 0) becomes
    // (0, -1). The sine and cosine are rounded, hence the tolerance.
    const AxisVector turned = published[2].MachineToWork(Vec(1, 0, 1));
    EXPECT_NEAR(turned[0], 0, 1e-12);
    EXPECT_NEAR(turned[1], -1, 1e-12);
    EXPECT_TRUE(published[2].IsRotated());
    EXPECT_TRUE(published[3] == published[1]);

    std::atomic<int> unknown{0};
    ReadersAtWork display(1, [&](int) {
        const TransformationView seen = m_state.GetPublishedTrans();
        // The vector may be searched without a lock because nothing changes it once the reader has
        // started.
        if (std::find(published.begin(), published.end(), seen) == published.end())
            ++unknown;
        (void)seen.MachineToWork(Vec(1, 0, 1));
    });
    for (int k = 0; k < 20000; ++k) {
        display.Paced(k, 100);
        step(k);
    }
    display.Stop();
    EXPECT_EQ(unknown.load(), 0);
}

// Needs no fixture: the two states come from static functions and are only read here.
TEST(MachineStates, GlobalStatesAreNamed)
{
    EXPECT_EQ(MachineState::Real().GetName(), "Real");
    EXPECT_EQ(MachineState::Sim().GetName(), "Sim");
    EXPECT_TRUE(MachineState::Real().SoftLimitsEnabled());
    EXPECT_EQ(MachineState::Real().GetVar(36), -1.0);
}

} // namespace
