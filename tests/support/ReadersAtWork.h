#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Threads that each call a read over and over while the test's own thread
// changes what they read. The writer paces itself by their reads: however
// late the scheduler runs a reader, the writes wait for it, so the reads fall
// among the writes instead of before or after them all.
class ReadersAtWork {
public:
    // read(reader) runs on each of count threads until Stop.
    ReadersAtWork(int count, std::function<void(int)> read) : m_read(std::move(read))
    {
        for (int r = 0; r < count; ++r)
            m_reads.push_back(std::make_unique<std::atomic<long>>(0));
        for (int r = 0; r < count; ++r)
            m_threads.emplace_back([this, r] {
                while (!m_done.load()) {
                    m_read(r);
                    ++*m_reads[static_cast<size_t>(r)];
                }
            });
        AwaitEachRead();
    }
    ~ReadersAtWork() { Stop(); }
    ReadersAtWork(const ReadersAtWork&) = delete;
    ReadersAtWork& operator=(const ReadersAtWork&) = delete;

    // Returns once every reader has made a whole read that began after this
    // call began.
    void AwaitEachRead()
    {
        for (const auto& reads : m_reads) {
            const long target = reads->load() + 2;
            while (reads->load() < target)
                std::this_thread::yield();
        }
    }

    // The writer's step: every `every`-th call waits for the readers.
    void Paced(long step, long every)
    {
        if (step % every == 0)
            AwaitEachRead();
    }

    void Stop()
    {
        m_done = true;
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }

    long Reads() const
    {
        long n = 0;
        for (const auto& reads : m_reads)
            n += reads->load();
        return n;
    }

private:
    std::function<void(int)> m_read;
    std::vector<std::unique_ptr<std::atomic<long>>> m_reads;
    std::atomic<bool> m_done{false};
    std::vector<std::thread> m_threads;
};
