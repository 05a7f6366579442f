#pragma once

#include "foundation/BackgroundJob.h"
#include "foundation/UiMessageQueue.h"

#include <variant>

// A worker for a window's timer: one job at a time runs off the GUI thread;
// Drain, called from the timer, hands finished jobs to their callbacks on the
// calling thread. Nothing here waits for a job except Wait and the destructor.
class JobPump {
public:
    JobPump() : m_job(m_queue) {}

    template <typename Work, typename Done> bool Start(Work work, Done done)
    {
        return m_job.Start(std::move(work), std::move(done)) != 0;
    }
    bool IsRunning() const { return m_job.IsRunning(); }
    // Completes the jobs that have finished; returns how many.
    size_t Drain()
    {
        return m_queue.Drain([](UiMessage& message) {
            if (auto* finished = std::get_if<JobFinished>(&message))
                finished->Complete();
        });
    }
    // Blocks until the running job has finished (its callback still waits for Drain).
    void Wait() { m_job.Wait(); }

private:
    UiMessageQueue m_queue; // before the job: the job's thread posts into it until joined
    BackgroundJob m_job;
};
