/*
 * Checks a queue that carries variant messages from posting threads to the thread that drains it,
 * and a background job that reports its end through that queue. Messages wait until Drain passes
 * them to a handler on the calling thread, and a wake callback lets that thread sleep between
 * batches. The job runs its work on another thread and posts a JobFinished; its callback runs when
 * Complete is called on the drained message. The job tests therefore call Wait first and drain
 * afterwards.
 */
#include "foundation/UiMessageQueue.h"
#include "foundation/BackgroundJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drains into a list of the line numbers seen (other kinds as -1).
std::vector<int> DrainLines(UiMessageQueue& queue)
{
    std::vector<int> lines;
    queue.Drain([&](UiMessage& m) {
        // get_if gives null for another kind, so mixed batches can be drained; std::get would
        // throw.
        const auto* line = std::get_if<LineChanged>(&m);
        lines.push_back(line != nullptr ? line->line : -1);
    });
    return lines;
}

TEST(UiMessageQueueTest, DrainHandsOverEveryMessageOnceInPostingOrder)
{
    UiMessageQueue queue;
    // FAIL returns from the enclosing function without a value, which works here because the
    // lambda returns void.
    EXPECT_EQ(queue.Drain([](UiMessage&) { FAIL() << "nothing was posted"; }), 0u);
    queue.Post(LineChanged{3});
    queue.Post(ToolOffsetChanged{2, XyzVector(0, 0, 1)});
    queue.Post(LineChanged{4});
    EXPECT_EQ(queue.Pending(), 3u);
    // The -1 holds the place of the tool offset message, so the order is checked across kinds too.
    EXPECT_EQ(DrainLines(queue), (std::vector<int>{3, -1, 4}));
    EXPECT_EQ(queue.Pending(), 0u);
    EXPECT_TRUE(DrainLines(queue).empty());
}

TEST(UiMessageQueueTest, WhatTheHandlerPostsWaitsForTheNextDrain)
{
    UiMessageQueue queue;
    queue.Post(LineChanged{1});
    // If the drain also took what its handler posts, it would go on through 2 and 3 and return 3
    // instead of 1. The limit of 3 keeps even that case from running forever.
    const size_t handled = queue.Drain([&](UiMessage& m) {
        if (std::get<LineChanged>(m).line < 3)
            queue.Post(LineChanged{std::get<LineChanged>(m).line + 1});
    });
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(DrainLines(queue), (std::vector<int>{2}));
}

// The wake asks for one drain per batch: the post that finds the queue
// empty calls it, later ones do not until a drain has emptied it; a wake set
// while messages wait is called at once, a cleared one never again.
TEST(UiMessageQueueTest, TheWakeComesOncePerBatchUntilCleared)
{
    UiMessageQueue queue;
    queue.Post(LineChanged{1});
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    EXPECT_EQ(wakes, 1) << "a message waited already";
    queue.Post(LineChanged{2});
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(DrainLines(queue), (std::vector<int>{1, 2}));
    // The wakes are running totals that start from the 1 above: one post gives 2, three posts add
    // a single wake, no post adds none, two posts give 4.
    const struct {
        int posts, wakes;
    } batches[] = {{1, 2}, {3, 3}, {0, 3}, {2, 4}};
    for (const auto& b : batches) {
        for (int i = 0; i < b.posts; ++i)
            queue.Post(LineChanged{i});
        EXPECT_EQ(wakes, b.wakes) << b.posts << " posts";
        EXPECT_EQ(DrainLines(queue).size(), static_cast<size_t>(b.posts));
    }
    // What a drain's handler posts wakes the next drain.
    queue.Post(LineChanged{1});
    // The post before this makes wake 5. The handler's post of 9 makes wake 6, and the 9 stays
    // queued.
    queue.Drain([&](UiMessage&) { queue.Post(LineChanged{9}); });
    EXPECT_EQ(wakes, 6);
    queue.SetWake({});
    queue.Post(LineChanged{3});
    EXPECT_EQ(wakes, 6);
    EXPECT_EQ(DrainLines(queue), (std::vector<int>{9, 3}));
}

// Posts from other threads wake a drainer that sleeps until woken: every
// message arrives without any polling.
TEST(UiMessageQueueTest, AWokenDrainerMissesNoMessageOfConcurrentProducers)
{
    UiMessageQueue queue;
    std::mutex lock;
    std::condition_variable woken;
    // Guarded by the mutex. The flag remembers a wake that comes while the drainer is not waiting,
    // where the notification alone would be lost.
    bool wake = false;
    queue.SetWake([&] {
        std::lock_guard<std::mutex> hold(lock);
        wake = true;
        woken.notify_one();
    });
    constexpr int Producers = 3, PerProducer = 500;
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p)
        threads.emplace_back([&queue] {
            for (int i = 0; i < PerProducer; ++i)
                queue.Post(LineChanged{i});
        });
    size_t seen = 0;
    while (seen < static_cast<size_t>(Producers * PerProducer)) {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(woken.wait_for(hold, std::chrono::seconds(30), [&] { return wake; })) << "a batch woke nobody";
        // Cleared before the drain, so that a post arriving during or after it sets the flag
        // again. Clearing it afterwards could erase the wake of a batch still queued, and the loop
        // would sleep on it. The unlock lets a producer's wake callback take the mutex meanwhile.
        wake = false;
        hold.unlock();
        seen += queue.Drain([](UiMessage&) {});
    }
    for (std::thread& t : threads)
        t.join();
    // The callback refers to locals that are destroyed before the queue, so it is removed while
    // they still exist.
    queue.SetWake({});
    EXPECT_EQ(queue.Pending(), 0u);
}

// Several producers, the test drains while they post: each producer's
// messages arrive complete and in its own order.
TEST(UiMessageQueueTest, ConcurrentProducersKeepTheirOwnOrder)
{
    UiMessageQueue queue;
    constexpr int Producers = 3, PerProducer = 2000;
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p)
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < PerProducer; ++i)
                queue.Post(LineChanged{p * PerProducer + i});
        });
    std::vector<int> next(Producers, 0);
    int seen = 0;
    // The line number encodes producer and position: 2005 is producer 1, message 5. next[p] is the
    // position expected from producer p, so a gap, a repeat or a swap shows at once.
    const auto take = [&](UiMessage& m) {
        const int line = std::get<LineChanged>(m).line;
        const int p = line / PerProducer;
        EXPECT_EQ(line % PerProducer, next[p]) << "producer " << p;
        next[p] = line % PerProducer + 1;
        ++seen;
    };
    while (seen < Producers * PerProducer)
        queue.Drain(take);
    for (std::thread& t : threads)
        t.join();
    // With the producers joined nothing more can be posted, so a message left here would be one
    // too many.
    EXPECT_EQ(queue.Drain(take), 0u);
    EXPECT_EQ(next, std::vector<int>(Producers, PerProducer));
}

// Drains until one JobFinished arrived and completes it on this thread.
JobFinished CompleteOneJob(UiMessageQueue& queue)
{
    JobFinished finished;
    int count = 0;
    // Drains once and does not wait, so the caller must have waited for the job. Any other kind of
    // message in the queue makes std::get throw.
    queue.Drain([&](UiMessage& m) {
        finished = std::get<JobFinished>(m);
        ++count;
    });
    EXPECT_EQ(count, 1);
    finished.Complete();
    return finished;
}

TEST(BackgroundJobTest, ResultReachesTheCompletionCallbackOnTheDrainingThread)
{
    UiMessageQueue queue;
    BackgroundJob job(queue);
    std::thread::id workerThread, completionThread;
    int result = 0;
    const uint64_t id = job.Start(
        [&] {
            workerThread = std::this_thread::get_id();
            return 42;
        },
        [&](std::shared_future<int> outcome) {
            completionThread = std::this_thread::get_id();
            result = outcome.get();
        });
    // Ids count from 1, which leaves 0 free to mean a refused start.
    EXPECT_EQ(id, 1u);
    job.Wait();
    EXPECT_EQ(result, 0) << "the callback runs only when the GUI drains";
    const JobFinished finished = CompleteOneJob(queue);
    EXPECT_EQ(finished.job, id);
    EXPECT_FALSE(finished.error);
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(completionThread, std::this_thread::get_id());
}

TEST(BackgroundJobTest, ExceptionOfTheJobIsRethrownToTheCallback)
{
    UiMessageQueue queue;
    BackgroundJob job(queue);
    std::string caught;
    // The return type has to be written out: a body that only throws would deduce void and not fit
    // the callback's future of a string.
    job.Start([]() -> std::string { throw std::runtime_error("file is damaged"); },
              [&](std::shared_future<std::string> outcome) {
                  try {
                      outcome.get();
                  } catch (const std::runtime_error& e) {
                      caught = e.what();
                  }
              });
    job.Wait();
    const JobFinished finished = CompleteOneJob(queue);
    EXPECT_TRUE(finished.error);
    EXPECT_EQ(caught, "file is damaged");
}

TEST(BackgroundJobTest, OneJobAtATimeAndTheCallbackMayStartTheNext)
{
    UiMessageQueue queue;
    BackgroundJob job(queue);
    // Holds the first job open until the refused start has been tried; otherwise it might already
    // have ended by then.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> order;
    const auto second = [&] {
        return job.Start([] { return 2; }, [&](std::shared_future<int> o) { order.push_back(o.get()); });
    };
    const uint64_t first = job.Start(
        [released] {
            released.wait();
            return 1;
        },
        [&](std::shared_future<int> o) {
            order.push_back(o.get());
            EXPECT_EQ(second(), 2u) << "a refused start uses no id";
        });
    EXPECT_EQ(first, 1u);
    EXPECT_TRUE(job.IsRunning());
    EXPECT_EQ(job.Start([] {}, [](std::shared_future<void>) {}), 0u) << "refused while the first runs";
    release.set_value();
    job.Wait();
    EXPECT_FALSE(job.IsRunning());
    // This runs the first callback, which starts the second job, so the next Wait is for that one.
    CompleteOneJob(queue);
    job.Wait();
    CompleteOneJob(queue);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

} // namespace
