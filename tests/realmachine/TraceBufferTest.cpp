/*
 * Checks a ring that ties state changes to 16-bit references and runs them on a MachineState once
 * the module reports having reached them. WriteChange and WriteList append an entry or merge into
 * the newest one, and Read advances to the reported reference, executing each entry it passes and
 * handing over the line and value of the one it stops at. The entry last reached stays in the ring
 * as the current one, so an empty trace still has a line to report. When the ring is full a writer
 * must call WaitForRoom, whose poll callback is expected to read back and free entries.
 */
#include "realmachine/TraceBuffer.h"

#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateChange.h"
#include "interpreter/StateChangeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Trace : public ::testing::Test {
protected:
    // Prepares the change records before a test takes one with Speed() or counts the free ones.
    void SetUp() override { StateChange::Init(); }

    // A spindle-speed change: its execution shows as the state's S word.
    static StateChange* Speed(double s) { return StateChange::GetNew('S', s); }
    double S() const { return m_state.GetLetterVar('S'); }

    MachineState m_state{"TraceTest"};
};

// The size lies strictly above twice the limit and is at least 512. Twice 255 is 510 and fits 512,
// but twice 256 is 512 itself and already takes 1024.
TEST_F(Trace, RingSizeIsAPowerOfTwoAtLeastTwiceTheLimit)
{
    const struct {
        int limit;
        int size;
    } cases[] = {{0, 512}, {200, 512}, {255, 512}, {256, 1024}, {400, 1024}, {1024, 4096}};
    for (const auto& c : cases) {
        TraceBuffer trace(c.limit, 1, m_state);
        EXPECT_EQ(trace.GetSize(), c.size) << "limit " << c.limit;
        EXPECT_TRUE(trace.IsEmpty());
    }
}

// The sign follows the shorter way round the 16-bit circle: from 0xFFFF to 0x0001 is +2, although
// a plain comparison would call 0xFFFF the larger. 0x7FFF is the longest distance that still
// counts as ahead.
TEST_F(Trace, ReferencesCompareAcrossTheWrap)
{
    EXPECT_GT(TraceBuffer::CmpRefNum(0x0001, 0xFFFF), 0);
    EXPECT_LT(TraceBuffer::CmpRefNum(0xFFFF, 0x0001), 0);
    EXPECT_EQ(TraceBuffer::CmpRefNum(0x1234, 0x1234), 0);
    EXPECT_GT(TraceBuffer::CmpRefNum(0x7FFF, 0x0000), 0);
}

TEST_F(Trace, ReadExecutesTheChangesOfEveryReachedEntryInOrder)
{
    TraceBuffer trace(200, 0xFFF0, m_state);
    // Counted before the first Speed() call, so the final comparison shows that executing a change
    // also returns its record.
    const int free = StateChange::GetFreeCount();
    ASSERT_TRUE(trace.WriteChange(0xFFF0, 1, 10.0, Speed(100)));
    ASSERT_TRUE(trace.WriteChange(0xFFFA, 2, 20.0, Speed(200)));
    ASSERT_TRUE(trace.WriteChange(0x0005, 3, 30.0, Speed(300))); // past the wrap
    ASSERT_TRUE(trace.WriteChange(0x0040, 4, 40.0, Speed(400)));

    double value = 0;
    trace.Read(0xFFEF, &value); // older than all: only the current entry
    EXPECT_EQ(m_state.GetCurrLine(), 1);
    EXPECT_EQ(S(), 100);
    EXPECT_EQ(value, 10.0);

    trace.Read(0x0010, &value);
    EXPECT_EQ(m_state.GetCurrLine(), 3);
    EXPECT_EQ(S(), 300);
    EXPECT_EQ(value, 30.0);
    EXPECT_FALSE(trace.IsEmpty());

    trace.Read(0x0040, &value);
    EXPECT_EQ(S(), 400);
    EXPECT_EQ(value, 40.0);
    EXPECT_TRUE(trace.IsEmpty());
    EXPECT_EQ(StateChange::GetFreeCount(), free); // every record went back
}

// Both changes written at reference 5 run, while line and value come from the later write. Read
// returns true for the 'G' and false when only an 'S' ran. WriteList takes the records over and
// leaves the list empty, and its late change runs although reference 5 was already reached.
TEST_F(Trace, SameReferenceMergesIntoOneEntryAndLateChangesRunOnTheNextRead)
{
    TraceBuffer trace(200, 1, m_state);
    ASSERT_TRUE(trace.WriteChange(5, 7, 1.0, Speed(100)));
    ASSERT_TRUE(trace.WriteChange(5, 8, 2.0, StateChange::GetNew(StateCmd('G', 90))));
    double value = 0;
    EXPECT_TRUE(trace.Read(5, &value)); // the 'G' is reported
    EXPECT_EQ(m_state.GetCurrLine(), 8);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(S(), 100);

    StateChangeList list;
    list.Add(Speed(500));
    ASSERT_TRUE(trace.WriteList(5, 8, 3.0, &list));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(trace.Read(5, &value));
    EXPECT_EQ(S(), 500);
    EXPECT_EQ(value, 3.0);
}

// Reference 15 arrives after 20, so its change waits in the entry for 20 and replaces that entry's
// line with 3. Reading 15 therefore reaches only entry 10.
TEST_F(Trace, AnOlderReferenceJoinsTheNewestEntry)
{
    TraceBuffer trace(200, 1, m_state);
    ASSERT_TRUE(trace.WriteChange(10, 1, 1.0, nullptr));
    ASSERT_TRUE(trace.WriteChange(20, 2, 2.0, nullptr));
    ASSERT_TRUE(trace.WriteChange(15, 3, 3.0, Speed(150)));
    double value = 0;
    trace.Read(15, &value);
    EXPECT_EQ(m_state.GetCurrLine(), 1); // the change did not go back to 10..20
    EXPECT_NE(S(), 150);
    trace.Read(20, &value);
    EXPECT_EQ(m_state.GetCurrLine(), 3);
    EXPECT_EQ(S(), 150);
    EXPECT_TRUE(trace.IsEmpty());
}

TEST_F(Trace, ClearDropsEverythingAndRestartsAtTheReference)
{
    TraceBuffer trace(200, 1, m_state);
    const int free = StateChange::GetFreeCount();
    for (uint16_t r = 2; r < 10; ++r)
        ASSERT_TRUE(trace.WriteChange(r, r, r, Speed(r)));
    trace.Clear(0x8000, 42);
    EXPECT_TRUE(trace.IsEmpty());
    EXPECT_EQ(StateChange::GetFreeCount(), free);
    double value = -1;
    trace.Read(0x7000, &value);
    EXPECT_EQ(m_state.GetCurrLine(), 42);
    ASSERT_TRUE(trace.WriteChange(0x8001, 43, 1.0, Speed(77)));
    trace.Read(0x8001, &value);
    EXPECT_EQ(m_state.GetCurrLine(), 43);
    EXPECT_EQ(S(), 77);
}

// A full ring must not overwrite entries the module has not reached yet.
class FullTrace : public Trace {
protected:
    // The start entry at reference 1 already takes one place, so size - 1 writes fill the ring.
    // Reference r carries line r - 1 and the same number as its speed.
    void Fill(TraceBuffer& trace)
    {
        for (int i = 1; i < trace.GetSize(); ++i)
            ASSERT_TRUE(trace.WriteChange(static_cast<uint16_t>(i + 1), i, 0.0, Speed(i)));
    }
};

TEST_F(FullTrace, RefusesANewEntryAndKeepsTheUnreadOnes)
{
    TraceBuffer trace(200, 1, m_state);
    Fill(trace);
    const uint16_t next = static_cast<uint16_t>(trace.GetSize() + 1);
    EXPECT_TRUE(trace.IsFullFor(next));
    EXPECT_FALSE(trace.IsFullFor(static_cast<uint16_t>(next - 1))); // same entry still takes changes
    StateChange* change = Speed(-1);
    EXPECT_FALSE(trace.WriteChange(next, 9999, 0.0, change));
    // A refused change still belongs to the caller, who has to give it back.
    change->Dispose();

    // Moving the current entry from reference 1 to 2 frees exactly one place, enough for the new
    // entry.
    trace.Read(2, nullptr);
    EXPECT_EQ(m_state.GetCurrLine(), 1);
    EXPECT_EQ(S(), 1);
    EXPECT_FALSE(trace.IsFullFor(next));
    ASSERT_TRUE(trace.WriteChange(next, 9999, 0.0, nullptr));
    trace.Read(next, nullptr);
    EXPECT_EQ(m_state.GetCurrLine(), 9999);
    EXPECT_EQ(S(), trace.GetSize() - 1); // every change in between ran
}

TEST_F(FullTrace, WriterWaitsForTheReadBack)
{
    FakeClock clock(0);
    TraceBuffer trace(200, 1, m_state);
    Fill(trace);
    const uint16_t next = static_cast<uint16_t>(trace.GetSize() + 1);
    std::atomic<int> polls{0};
    std::atomic<bool> written{false};
    // WaitForRoom waits on the fake clock, which the main thread must advance, hence the second
    // thread. The poll runs on the writer's thread, so the trace is touched by one thread at a
    // time until join().
    std::thread writer([&] {
        EXPECT_TRUE(trace.WaitForRoom(next, clock, [&] {
            // The module reaches reference 3 only by the third poll.
            trace.Read(++polls < 3 ? 1 : 3, nullptr);
            return true;
        }));
        written = trace.WriteChange(next, 5000, 0.0, nullptr);
    });
    clock.RunUntil([&] { return polls.load() >= 3; });
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(polls.load(), 3);
    // Three polls have two waits between them, and the third poll finds room without a further
    // wait.
    EXPECT_EQ(clock.NowMicros(), 2 * TraceBuffer::FullWaitMicros);
    trace.Read(2, nullptr);
    EXPECT_EQ(m_state.GetCurrLine(), 2); // the entry for reference 3 survived
}

// A poll that returns false ends the wait at once, so no second thread is needed to move the
// clock. The ring stays full and the caller must not expect the write to succeed.
TEST_F(FullTrace, WriterGivesUpWhenTheLinkIsGone)
{
    FakeClock clock(0);
    TraceBuffer trace(200, 1, m_state);
    Fill(trace);
    const uint16_t next = static_cast<uint16_t>(trace.GetSize() + 1);
    int polls = 0;
    // Nothing reads back once the link is down: the writer must not wait for ever.
    EXPECT_FALSE(trace.WaitForRoom(next, clock, [&] {
        ++polls;
        return false;
    }));
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(trace.IsFullFor(next));
}

} // namespace
