/*
 * Runs one connection loop at a time on a worker and holds its outcome until it is collected.
 * Start raises the running flag, the completion callback lowers it and stores the result, and
 * TakeResult empties the store.
 */
#include "mainwindow/HardwareSearch.h"

#include "foundation/LogMessage.h"

bool HardwareSearch::Start(ConnectionPrompts& prompts, bool interactive)
{
    if (m_running)
        return false;
    const uint64_t id = m_job.Start([&prompts, interactive] { return ConnectionLoop::Run(prompts, interactive); },
                                    [this](std::shared_future<ConnectionLoop::Result> outcome) {
                                        m_running = false;
                                        try {
                                            // get rethrows whatever the search threw on the
                                            // worker.
                                            m_result = outcome.get();
                                        } catch (...) {
                                            // A failed search leaves the machine as it is.
                                            LogMessage(LogAlways | LogError, "module search failed");
                                            m_result = ConnectionLoop::Result::Decided;
                                        }
                                    });
    // With id 0 the flag stays down, so a later call can try again.
    m_running = id != 0;
    return m_running;
}

std::optional<ConnectionLoop::Result> HardwareSearch::TakeResult()
{
    std::optional<ConnectionLoop::Result> result;
    result.swap(m_result);
    return result;
}
