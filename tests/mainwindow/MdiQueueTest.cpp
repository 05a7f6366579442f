/*
 * Checks a first-in, first-out queue of command lines in which TakeNext asks a readiness callback
 * before it hands out a line. A refusal yields no line and also empties the queue, so later calls
 * find nothing to send. The G79 filter is a static test of one line and the value of variable 940,
 * apart from the queue's contents.
 */
#include "mainwindow/MdiQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(MdiQueueTest, LinesLeaveInTheOrderSent)
{
    MdiQueue q;
    // The repeated G0 X1 must come out twice: equal lines are not merged.
    for (const char* line : {"G0 X1", "G0 X2", "G0 X1"})
        q.Push(line);
    std::vector<std::string> sent;
    while (auto line = q.TakeNext([] { return true; }))
        sent.push_back(*line);
    EXPECT_EQ(sent, (std::vector<std::string>{"G0 X1", "G0 X2", "G0 X1"}));
    EXPECT_TRUE(q.IsEmpty());
}

TEST(MdiQueueTest, EachDequeuedLineIsCheckedAndARefusalDropsTheRest)
{
    MdiQueue q;
    q.Push("A");
    q.Push("B");
    q.Push("C");
    int checks = 0;
    bool ready = true;
    auto check = [&] {
        ++checks;
        return ready;
    };
    EXPECT_EQ(q.TakeNext(check), "A");
    EXPECT_EQ(checks, 1);
    ready = false; // e.g. emergency stop between two lines
    EXPECT_FALSE(q.TakeNext(check));
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(q.IsEmpty());
    ready = true;
    EXPECT_FALSE(q.TakeNext(check)) << "nothing survives the refusal";
}

TEST(MdiQueueTest, EmptyQueueAsksNothing)
{
    MdiQueue q;
    bool asked = false;
    // The assignment records a call and also answers yes.
    EXPECT_FALSE(q.TakeNext([&] { return asked = true; }));
    EXPECT_FALSE(asked);
}

TEST(MdiQueueTest, ClearDropsUnsentLines)
{
    MdiQueue q;
    q.Push("A");
    q.Push("B");
    EXPECT_EQ(q.Size(), 2u);
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
}

TEST(MdiQueueTest, OnlyABareG79IsDroppedAndOnlyWhile940IsZero)
{
    struct Row {
        const char* line;
        double var940;
        bool dropped;
    };
    // The match is exact: a trailing blank, lower case or an argument keeps the line.
    const Row rows[] = {
        {"G79", 0.0, true},   {"G79", 1.0, false}, {"G79 X1", 0.0, false},
        {"G79 ", 0.0, false}, {"g79", 0.0, false}, {"G0", 0.0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MdiQueue::IsDropped(r.line, r.var940), r.dropped) << '"' << r.line << "\" #940=" << r.var940;
}

} // namespace
