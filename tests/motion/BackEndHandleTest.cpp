/*
 * Checks that a BackEndHandle lends out what was published last and that Publish waits for leases
 * of the old back end. The first and last tests run on one thread. The two between them set a
 * switching thread against a leaseholder, with the retired flag as evidence: it is set only after
 * Publish has returned, so a holder that reads it as true was not waited for.
 */
#include "motion/BackEndHandle.h"
#include "motion/BackEnd.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

// Marked retired by the switching thread once the handle no longer
// publishes it; a leaseholder must never see that.
class RetiringBackEnd final : public BackEnd {
public:
    std::atomic<bool> retired{false};
};

TEST(BackEndHandleTest, ALeaseHoldsWhatIsPublishedAndNothingWithoutABackEnd)
{
    BackEndHandle handle;
    EXPECT_FALSE(handle.Acquire());
    RetiringBackEnd first;
    handle.Publish(&first);
    {
        const auto lease = handle.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease.Get(), &first);
        EXPECT_EQ(&*lease, &first);
        // More readers at once.
        const auto second = handle.Acquire();
        EXPECT_EQ(second.Get(), &first);
    }
    // Both leases ended with the block above. Publish waits for leases to be given back, so
    // calling it inside that block would hang this thread.
    handle.Publish(nullptr);
    EXPECT_FALSE(handle.Acquire());
    EXPECT_EQ(handle.Peek(), nullptr);
}

TEST(BackEndHandleTest, APublishWaitsUntilTheLeaseOfTheOldBackEndIsGivenBack)
{
    BackEndHandle handle;
    RetiringBackEnd old;
    handle.Publish(&old);
    auto lease = handle.Acquire();
    std::atomic<bool> switched{false};
    std::thread switcher([&] {
        handle.Publish(nullptr);
        old.retired = true;
        switched = true;
    });
    // Give the switcher every chance to get past a missing guard.
    for (int i = 0; i < 20000 && !switched; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(switched.load());
    EXPECT_FALSE(lease->IsBusy());
    EXPECT_FALSE(old.retired.load());
    // Must come before the join: the switcher is still inside Publish and gets out only once this
    // lease is gone.
    lease = {};
    switcher.join();
    EXPECT_TRUE(switched.load());
    EXPECT_TRUE(old.retired.load());
}

TEST(BackEndHandleTest, AReaderThreadNeverCallsABackEndThatWasSwitchedAway)
{
    BackEndHandle handle;
    std::array<RetiringBackEnd, 2> machines;
    handle.Publish(&machines[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, stale{0};
    std::thread reader([&] {
        while (!stop) {
            if (const auto lease = handle.Acquire()) {
                lease->SetHandWheelPos(1, 2, 3);
                // A reader thread gets descheduled mid-call; so does this one.
                std::this_thread::yield();
                if (static_cast<RetiringBackEnd&>(*lease).retired)
                    ++stale;
                ++calls;
            }
        }
    });
    for (int round = 0; round < 2000; ++round) {
        RetiringBackEnd& next = machines[(round + 1) % 2];
        RetiringBackEnd& previous = machines[round % 2];
        // From the second round on this machine is the one retired a round ago, so its flag is
        // cleared before it is published again.
        next.retired = false;
        // Switch while the reader is at work.
        for (const int seen = calls; calls == seen;)
            std::this_thread::yield();
        // Rounds 0, 7, 14 and so on pass through null, so the reader can meet an empty handle too.
        handle.Publish(round % 7 == 0 ? nullptr : &next);
        previous.retired = true;
        if (round % 7 == 0)
            handle.Publish(&next);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(stale.load(), 0);
}

TEST(BackEndHandleTest, APlainPointerMakesAnUnguardedLease)
{
    RetiringBackEnd machine;
    const BackEndHandle::Lease lease = &machine;
    EXPECT_EQ(lease.Get(), &machine);
    const BackEndHandle::Lease none = nullptr;
    EXPECT_FALSE(none);
}

} // namespace
