/*
 * Checks the message list, its views and the fatal assertion. Lines go into a store that keeps the
 * latest hundred and tells its attached views to refresh: at once for a line added on the GUI
 * thread, or at the next UpdateViews call for a change made on another thread. The test's own
 * thread plays the GUI thread.
 */
#include "foundation/Assert.h"
#include "foundation/LogSink.h"
#include "foundation/MessageListStore.h"
#include "foundation/MessageListView.h"
#include "foundation/MessageMirrorModel.h"
#include "foundation/Print.h"

#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts refreshes and, if given a list, also writes its name there; two views sharing one list
// reveal the order in which they are called.
class CountingView : public MessageListView {
public:
    explicit CountingView(std::vector<std::string>* order = nullptr, std::string name = "")
        : m_order(order), m_name(std::move(name))
    {}
    void UpdateView() override
    {
        ++updates;
        if (m_order)
            m_order->push_back(m_name);
    }
    int updates = 0;

private:
    std::vector<std::string>* m_order;
    std::string m_name;
};

TEST(MessageListStoreTest, RingKeepsLastHundredLines)
{
    MessageListStore store;
    for (int i = 1; i <= 101; ++i)
        store.AddLine("line " + std::to_string(i));
    EXPECT_EQ(store.Count(), 100);
    EXPECT_EQ(store.ItemText(0), "line 2");
    EXPECT_EQ(store.ItemText(99), "line 101");
    // An index outside the list gives an empty text, not an error.
    EXPECT_EQ(store.ItemText(100), "");
    EXPECT_EQ(store.ItemText(-1), "");
    for (int i = 102; i <= 250; ++i)
        store.AddLine("line " + std::to_string(i));
    const auto lines = store.Lines();
    ASSERT_EQ(lines.size(), 100u);
    // 250 lines were added in all, so 151 to 250 remain.
    EXPECT_EQ(lines.front(), "line 151");
    EXPECT_EQ(lines.back(), "line 250");
}

TEST(MessageListStoreTest, FormFeedClearsOnlyAtTheStart)
{
    MessageListStore store;
    store.AddLine("a");
    store.AddLine("b\fc");
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ItemText(1), "b\fc");
    // A leading form feed empties the list, and the rest of that line is thrown away too.
    store.AddLine("\fignored");
    EXPECT_EQ(store.Count(), 0);
    store.AddLine("d");
    EXPECT_EQ(store.Lines(), std::vector<std::string>{"d"});
}

TEST(MessageListStoreTest, WorkerLinesWaitForTheGuiUpdate)
{
    MessageListStore store;
    std::vector<std::string> order;
    CountingView list(&order, "list");
    CountingView mirror(&order, "mirror");
    store.AttachView(&list);
    store.AttachView(&mirror);

    std::thread worker([&] { store.AddLine("from worker"); });
    // After the join the worker can no longer change anything, so the plain counters can be read
    // without a lock.
    worker.join();
    EXPECT_TRUE(store.IsUpdatePending());
    EXPECT_EQ(list.updates, 0); // nothing touched the views off the GUI thread
    EXPECT_EQ(store.Count(), 1);
    store.UpdateViews();
    EXPECT_FALSE(store.IsUpdatePending());
    // Views are called in the reverse of the order in which they were attached.
    EXPECT_EQ(order, (std::vector<std::string>{"mirror", "list"}));

    store.AddLine("from gui"); // updates at once
    EXPECT_EQ(list.updates, 2);
    EXPECT_FALSE(store.IsUpdatePending());

    std::thread clearer([&] { store.Clear(); });
    clearer.join();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_TRUE(store.IsUpdatePending());
    store.DetachView(&mirror);
    store.UpdateViews();
    // The mirror keeps its two refreshes, from the first UpdateViews and the GUI line; only the
    // list, still attached, gets the third.
    EXPECT_EQ(mirror.updates, 2);
    EXPECT_EQ(list.updates, 3);
}

TEST(MessageMirrorModelTest, ShowsSourceLinesAndDetachesWhenDestroyed)
{
    MessageMirrorModel unattached;
    EXPECT_EQ(unattached.ItemCount(), 0);
    EXPECT_EQ(unattached.ItemText(0), "");

    MessageListStore store;
    int refreshes = 0;
    {
        MessageMirrorModel mirror;
        mirror.OnUpdate = [&] { ++refreshes; };
        mirror.AttachTo(&store);
        for (int i = 0; i < 105; ++i)
            store.AddLine(std::to_string(i));
        EXPECT_EQ(refreshes, 105);
        ASSERT_EQ(mirror.ItemCount(), store.Count());
        for (int k = 0; k < store.Count(); ++k)
            ASSERT_EQ(mirror.ItemText(k), store.ItemText(k));
        // Lines "0" to "104" were added and the last hundred kept, so the first is "5".
        EXPECT_EQ(mirror.ItemText(0), "5");
    }
    store.AddLine("after the mirror is gone"); // must not reach the destroyed mirror
    EXPECT_EQ(refreshes, 105);
}

TEST(AssertDeathTest, FailureEndsTheProcessWithTheMessage)
{
    Assert(true, "never");
    // The failing call runs in a child process, whose error output is matched against the pattern.
    EXPECT_DEATH(Assert(false, "Error loading Bitmaps"), "Assert failure.*Error loading Bitmaps");
}

} // namespace
