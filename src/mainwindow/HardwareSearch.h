#pragma once

#include "foundation/BackgroundJob.h"
#include "mainwindow/ConnectionLoop.h"

#include <optional>

class ConnectionPrompts;
class UiMessageQueue;

// The module search of the main window on a worker, so the window stays live
// while modules are opened and the operator answers its questions. The
// outcome arrives through the window's queue; the timer takes it once.
class HardwareSearch {
public:
    explicit HardwareSearch(UiMessageQueue& queue) : m_job(queue) {}

    // False while a search runs. prompts must outlive the search.
    bool Start(ConnectionPrompts& prompts, bool interactive);
    bool IsRunning() const { return m_running; }
    // The outcome of the search whose message was drained, once.
    std::optional<ConnectionLoop::Result> TakeResult();
    // Blocks until the worker has posted its outcome (teardown).
    void Wait() { m_job.Wait(); }

private:
    BackgroundJob m_job;
    bool m_running = false;
    std::optional<ConnectionLoop::Result> m_result;
};
