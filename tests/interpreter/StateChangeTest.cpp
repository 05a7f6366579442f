/*
 * Checks the pool of state change records, the lists that chain them, and what single commands do
 * to a machine state. A command goes into a record taken from the pool, the record into a list,
 * and the list executes its records in order on a MachineState and gives them back. The pool is
 * reached through static functions and shared by the tests, so it is initialised before use and
 * the free count is compared with the one found at the start. The execution tests mostly skip pool
 * and list and pass the command directly.
 */
#include "interpreter/StateChange.h"
#include "foundation/Error_t.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateChangeList.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a command in one expression so that it fits in a table row. A num of -1 is used for a
// bare letter, whose value is then in arg.
StateCmd Cmd(char code, int num, double arg = 0.0, bool flag = false)
{
    StateCmd cmd(code, num);
    cmd.arg = arg;
    cmd.flag = flag;
    return cmd;
}

// Keeps the records a test takes and gives them back at the end, also when an assertion ends the
// test early. A record the test has already disposed may stay in the vector, since a second
// Dispose does nothing.
class StatePool : public ::testing::Test {
protected:
    void SetUp() override { StateChange::Init(); }
    void TearDown() override
    {
        for (StateChange* r : m_taken)
            r->Dispose();
    }
    // Gives null when the pool is exhausted; null is not kept, as TearDown calls Dispose on what
    // is stored.
    StateChange* Take(const StateCmd& cmd)
    {
        StateChange* r = StateChange::GetNew(cmd);
        if (r)
            m_taken.push_back(r);
        return r;
    }
    std::vector<StateChange*> m_taken;
};

TEST_F(StatePool, TakesAndGivesBackLastInFirstOut)
{
    const int free = StateChange::GetFreeCount();
    StateChange* a = Take(Cmd('S', -1, 1000));
    StateChange* b = Take(Cmd('S', -1, 2000));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isUsed);
    EXPECT_EQ(a->arg, 1000);
    EXPECT_EQ(b->t, a->t + 1);
    EXPECT_EQ(StateChange::GetFreeCount(), free - 2);

    b->Dispose();
    b->Dispose(); // harmless
    EXPECT_EQ(StateChange::GetFreeCount(), free - 1);
    // The record given back last is handed out first. It is still in m_taken from its first take,
    // so it is not added again.
    EXPECT_EQ(StateChange::GetNew(), b);
    // A record taken without a command starts with code 0, not with the 'S' of its earlier use.
    EXPECT_EQ(b->code, 0);
    StateChange* c = StateChange::GetNew('b', 3.0);
    ASSERT_NE(c, nullptr);
    m_taken.push_back(c);
    EXPECT_EQ(c->code, 'b');
    EXPECT_EQ(c->arg, 3.0);
}

TEST_F(StatePool, ExhaustedPoolGivesNoRecordAndTheCheckedTakeRaises)
{
    // Drains the pool until null ends the loop. The count matching PoolSize also shows that Init
    // left the whole pool free.
    while (StateChange* r = StateChange::GetNew())
        m_taken.push_back(r);
    EXPECT_EQ(m_taken.size(), static_cast<size_t>(StateChange::PoolSize));
    EXPECT_EQ(StateChange::GetNew(Cmd('M', 3)), nullptr);
    try {
        StateChange::GetNewOrThrow(Cmd('M', 3));
        ADD_FAILURE() << "no error raised";
    } catch (const Error_t& e) {
        EXPECT_TRUE(e.Is(ErrorCode::StateChangePoolExhausted));
        EXPECT_EQ(e.GetText(), "too many pending state changes");
    }
    // One record given back is enough for the next take, which must return that same record.
    m_taken.back()->Dispose();
    StateChange* again = StateChange::GetNewOrThrow(Cmd('M', 5));
    EXPECT_EQ(again, m_taken.back());
    EXPECT_EQ(again->num, 5);
}

TEST_F(StatePool, ListsKeepOrderTransferAndGiveRecordsBack)
{
    const int free = StateChange::GetFreeCount();
    MachineState target("Target");
    StateChangeList held, entry;
    // Taken without the fixture's Take, because the list owns the records and gives them back
    // itself.
    held.Add(StateChange::GetNew(Cmd('S', -1, 100)));
    held.Add(StateChange::GetNew(Cmd('S', -1, 200)));
    StateChangeList empty;
    held.Transfer(empty); // nothing to move
    EXPECT_EQ(held.GetHead()->arg, 100);
    entry.Add(StateChange::GetNew(Cmd('F', -1, 5)));
    // Appends at the tail and empties the source: entry now holds F 5, S 100, S 200, which is why
    // three records are out of the pool.
    entry.Transfer(held);
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_EQ(entry.GetTail()->arg, 200);
    EXPECT_EQ(StateChange::GetFreeCount(), free - 3);

    // A record already in a list is refused.
    entry.Add(entry.GetHead());
    // The result tells whether a 'G' was executed. Running the list also empties it and returns
    // its records. S ends at 200; the reverse order would leave 100.
    EXPECT_FALSE(entry.ExecuteAll(target)); // no 'G' among them
    EXPECT_TRUE(entry.IsEmpty());
    EXPECT_EQ(target.GetLetterVar('S'), 200); // executed in order
    EXPECT_EQ(target.GetLetterVar('F'), 5);
    EXPECT_EQ(StateChange::GetFreeCount(), free);

    entry.Add(StateChange::GetNew(Cmd('G', -1, 1)));
    entry.Add(StateChange::GetNew(Cmd('M', 8)));
    EXPECT_TRUE(entry.ExecuteAll(target));
    EXPECT_TRUE(target.GetModeBit(MsbFloodCoolant));

    {
        StateChangeList dropped;
        dropped.Add(StateChange::GetNew(Cmd('M', 3)));
        // Copying a filled list gives an empty one, so two lists cannot give back the same record.
        // The inner block ends the lists' lives, and the destructor must return the M3 record.
        StateChangeList copy(dropped); // a filled list is not shared
        EXPECT_TRUE(copy.IsEmpty());
    }
    EXPECT_EQ(StateChange::GetFreeCount(), free);
    entry.Add(StateChange::GetNew(Cmd('M', 3)));
    entry.Clear();
    EXPECT_EQ(StateChange::GetFreeCount(), free);
}

// Gives the first three axis slots the numbers 1 to 3 and the first work offset a third component
// of 1.0, which the G54 test finds again in the total offset. The machine state is new for each
// test, while the settings store is shared.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        AxisVector g54;
        g54[2] = 1.0;
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = g54; });
    }
    MachineState m_state{"Exec"};
};

TEST_F(ExecuteTest, LetterAndVariableAssignments)
{
    struct Case {
        StateCmd cmd;
        int var;
        double before, after;
    };
    // For G the value comes from num when there is one, so G 2 with arg 9 stores 2, while num -1
    // stores arg. P picks its variable by num: 3 goes to 59, -1 to 45, and 12 leaves 45 alone.
    // Variable 50 refuses the assignment that 20 and 150 take.
    const Case cases[] = {
        {Cmd('G', 69, 5, true), 36, 7, 7}, // the level switch leaves G alone
        {Cmd('G', 40, 5), 36, 7, -1},
        {Cmd('G', -1, 1), 36, 7, 1},
        {Cmd('G', 2, 9), 36, 7, 2},
        // Switching commands leave the modal motion.
        {Cmd('G', 20, 0, true), 36, 7, 7},
        {Cmd('G', 55, 0), 36, 1, 1},
        {Cmd('G', 68, 0, true), 36, 3, 3},
        {Cmd('G', 91, 0, true), 36, 2, 2},
        {Cmd('G', 43, 0, false), 36, 1, 1},
        {Cmd('#', 50, 3), 50, 0, 0},
        {Cmd('#', 20, 3), 20, 0, 3},
        {Cmd('#', 150, 3), 150, 0, 3},
        {Cmd('P', 3, 4), 59, 0, 4},
        {Cmd('P', 12, 4), 45, 0, 0},
        {Cmd('P', -1, 4), 45, 0, 4},
        {Cmd('S', -1, 12000), 48, 0, 12000},
        {Cmd('T', -1, 6), 49, 0, 6},
        {Cmd('F', -1, 500), 35, 0, 500},
        {Cmd('b', 3, 1), 63, 0, 0},
    };
    for (const Case& c : cases) {
        // The state is reused from row to row, so the variable is preset; a command that must
        // change nothing then shows the old value.
        m_state.SetVar(c.var, c.before);
        ExecuteStateChange(m_state, c.cmd);
        EXPECT_EQ(m_state.GetVar(c.var), c.after) << c.cmd.code << c.cmd.num;
    }
}

TEST_F(ExecuteTest, ModeBits)
{
    struct Case {
        StateCmd cmd;
        uint32_t before, after;
    };
    // M3 and M4 replace each other's bit, and M5 clears both (0x3 to 0x0). M9 clears two bits at
    // once (0xC to 0x0). For the commands given with a flag, true sets the bit and false clears
    // it. M99 changes nothing.
    const Case cases[] = {
        {Cmd('M', 3), 0x2, 0x1},
        {Cmd('M', 4), 0x1, 0x2},
        {Cmd('M', 5), 0x3, 0x0},
        {Cmd('M', 7), 0x0, 0x4},
        {Cmd('M', 9), 0xC, 0x0},
        {Cmd('M', 14), 0x0, 1u << 10},
        {Cmd('M', 15), 1u << 10, 0},
        {Cmd('M', 50, 0, true), 0, 1u << 15},
        {Cmd('M', 51, 0, false), 1u << 16, 0},
        {Cmd('M', 53, 0, true), 0, 1u << 22},
        {Cmd('M', 99), 0x5, 0x5},
        {Cmd('G', 91, 0, true), 0, 1u << 12},
        {Cmd('G', 62, 0, true), 0, 1u << 7},
        {Cmd('G', 20, 0, false), 1u << 11, 0},
    };
    for (const Case& c : cases) {
        m_state.SetModeBits(c.before);
        ExecuteStateChange(m_state, c.cmd);
        // Compares the whole word, so a command that disturbs another bit fails as well.
        EXPECT_EQ(m_state.GetModeBits(), c.after) << c.cmd.code << c.cmd.num;
    }
}

TEST_F(ExecuteTest, WorkOffsetToolLengthAndToolChange)
{
    ExecuteStateChange(m_state, Cmd('G', 54));
    EXPECT_EQ(m_state.GetCurrTransNum(), 1);
    EXPECT_EQ(m_state.GetVar(909), 1.0);
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], 1.0);

    ToolRecord tool;
    tool.numT = 3;
    tool.numP = 1;
    TheToolTable().AddTool(tool);
    // Compensation is switched on before the tool change so that the new length enters the offset.
    // M6 takes tool, place and length from variables 920, 921 and 925.
    m_state.SetModeBit(MsbToolLengthComp, true);
    m_state.SetVar(920, 3);
    m_state.SetVar(921, 1);
    m_state.SetVar(925, 12.5);
    ExecuteStateChange(m_state, Cmd('M', 6));
    EXPECT_EQ(m_state.GetCurrTool(), 3);
    EXPECT_EQ(m_state.GetCurrToolPlace(), 1);
    EXPECT_EQ(m_state.GetToolLength(), 12.5);
    // Work offset 1.0 plus tool length 12.5. Switching compensation off below leaves the 1.0
    // alone.
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], 13.5);

    ExecuteStateChange(m_state, Cmd('G', 43, 0, false));
    EXPECT_FALSE(m_state.GetModeBit(MsbToolLengthComp));
    EXPECT_DOUBLE_EQ(m_state.GetActiveTrans()->GetTotalOffset()[2], 1.0);
    // The tool table outlives the test, so the tool is taken out again.
    TheToolTable().RemoveTool(3, 1);
}

// No work offset has been selected on this state, so switching the mapping on clears the bit set
// beforehand and still marks the offset as changed.
TEST_F(ExecuteTest, SurfaceMappingNeedsAWorkOffset)
{
    m_state.SetModeBit(MsbSurfaceMapping, true);
    ExecuteStateChange(m_state, Cmd('L', 49, 0, true));
    EXPECT_FALSE(m_state.GetModeBit(MsbSurfaceMapping));
    EXPECT_TRUE(m_state.IsOffsetChanged());
}

TEST_F(ExecuteTest, RecordsCarryStartPointsAndBacklash)
{
    // This fixture does not set up the pool, so the test does it before taking records.
    StateChange::Init();
    StateChange* corner = StateChange::GetNew(Cmd('G', 1, 0));
    corner->start[0] = 1;
    corner->start[1] = 2;
    corner->start[2] = 3;
    corner->kind = 5;
    StateChange* backlash = StateChange::GetNew('b', 0);
    // The signs travel as bits in num: 0x1F has the five lowest set, so the sign with index 4 is
    // the highest one on.
    backlash->num = 0x1F;
    StateChangeList list;
    list.Add(corner);
    list.Add(backlash);
    EXPECT_TRUE(list.ExecuteAll(m_state));
    EXPECT_EQ(m_state.GetStartKind(), 5);
    EXPECT_DOUBLE_EQ(m_state.GetStartPoint()[1], 2);
    EXPECT_EQ(m_state.GetBacklashSigns(), 0x1Fu);
    EXPECT_TRUE(m_state.GetBacklashSign(4));
    EXPECT_EQ(m_state.GetVar(63), 0.0); // 'b' touches no letter variable
}

} // namespace
