#pragma once

#include "foundation/UiMessageQueue.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// Runs a long job (load, rebuild, run-from scan) on a thread of its own and
// posts a JobFinished into the GUI's queue when it ends. When the GUI drains
// that message and calls Complete(), the completion callback gets the job's
// outcome as a shared_future on the GUI thread: get() returns the result or
// rethrows the job's exception. One job at a time per object.
class BackgroundJob {
public:
    explicit BackgroundJob(UiMessageQueue& queue) : m_queue(queue) {}
    // Waits for a running job; its message stays in the queue.
    ~BackgroundJob() { Wait(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Starts work() and returns the job's id (from 1 on), or 0 while the
    // previous job still runs. done(std::shared_future<R>) must be copyable.
    template <typename Work, typename Done> uint64_t Start(Work work, Done done);

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // Blocks until the current job has posted its message.
    void Wait();

private:
    UiMessageQueue& m_queue;
    std::mutex m_lock; // Start and Wait
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    uint64_t m_lastId = 0;
};

template <typename Work, typename Done> uint64_t BackgroundJob::Start(Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running.load(std::memory_order_acquire))
        return 0;
    if (m_thread.joinable())
        m_thread.join();
    const uint64_t id = ++m_lastId;
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this, id, work = std::move(work), done = std::move(done)]() mutable {
        std::promise<Result> promise;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.set_value();
            } else {
                promise.set_value(work());
            }
        } catch (...) {
            error = std::current_exception();
            promise.set_exception(error);
        }
        std::shared_future<Result> outcome = promise.get_future().share();
        // Cleared first, so a completion callback may start the next job.
        m_running.store(false, std::memory_order_release);
        m_queue.Post(JobFinished{id, error, [done = std::move(done), outcome] { done(outcome); }});
    });
    return id;
}
