/*
 * Checks how RCListenerList numbers, enables and removes its listeners, and how RCEvent tells key
 * events from others. A listener that has been added gets nothing from Post until SetEnabled names
 * it.
 */
#include "handwheel/RCListenerList.h"

#include "handwheel/RCEvent.h"
#include "handwheel/RCEventSink.h"

#include <gtest/gtest.h>

namespace {

struct Sink : RCEventSink {
    std::vector<RCEvent> events;
    void QueueRCEvent(const RCEvent& e) override { events.push_back(e); }
};

} // namespace

TEST(RCListenerList, IndicesAndRemoval)
{
    Sink main, dialog;
    RCListenerList list;
    EXPECT_EQ(1, list.Add(&main));
    EXPECT_EQ(2, list.Add(&dialog));
    // Indices count from 1, so with two listeners 0 and 3 are both out of range.
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(2, list.Count());
    EXPECT_TRUE(list.Remove(2));
    EXPECT_EQ(1, list.Count());
    // Already removed by its index, so the pointer is no longer found.
    EXPECT_FALSE(list.Remove(&dialog));
    EXPECT_TRUE(list.Remove(&main));
    EXPECT_EQ(0, list.Count());
}

TEST(RCListenerList, OnlyEnabledListenersGetEvents)
{
    Sink main, dialog;
    RCListenerList list;
    list.Add(&main);
    list.Add(&dialog);
    EXPECT_FALSE(list.SetEnabled(true, nullptr));
    EXPECT_TRUE(list.SetEnabled(true, &dialog));
    RCEvent e;
    e.keyCode = 7;
    list.Post(e);
    EXPECT_TRUE(main.events.empty());
    ASSERT_EQ(1u, dialog.events.size());
    EXPECT_EQ(7, dialog.events[0].keyCode);
    list.SetEnabled(false, &dialog);
    list.SetEnabled(true, &main);
    list.Post(e);
    // Still one: the second post went to main alone.
    EXPECT_EQ(1u, dialog.events.size());
    EXPECT_EQ(1u, main.events.size());
}

TEST(RCEvent, KeyFlagsEitherWay)
{
    // Either bit makes a key event, and 0x21 has both; the id Status overrules them.
    for (int flags : {0x01, 0x20, 0x21}) {
        RCEvent e;
        e.flags = flags;
        EXPECT_TRUE(e.IsKeyEvent()) << flags;
        e.id = RCEvent::Status;
        EXPECT_FALSE(e.IsKeyEvent()) << flags;
    }
    RCEvent e;
    e.flags = RCEvent::FlagJog | RCEvent::FlagFeedOverride;
    EXPECT_FALSE(e.IsKeyEvent());
}
