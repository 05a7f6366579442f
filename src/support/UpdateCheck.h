#pragma once

#include "foundation/BackgroundJob.h"
#include "support/ProgUpdate.h"

#include <functional>
#include <optional>
#include <string>

// The start-up update check: the signed listing of the update channel read on
// a worker, the newest package above the installed version handed to the
// thread that drains the queue. Nothing is fetched for update type 0 or
// without a server address.
class UpdateCheck {
public:
    struct Outcome {
        std::optional<UpdateSelection::Choice> choice; // none: nothing newer, or the check failed
        std::string error;                             // set when the check failed
    };
    using Done = std::function<void(const Outcome&)>;

    explicit UpdateCheck(UiMessageQueue& queue) : m_job(queue) {}

    // False when nothing is checked (no update wanted, no server, a check
    // still running); done then never runs.
    bool Start(const ProgUpdate::Settings& settings, int installedVersion, Done done);
    bool IsRunning() const { return m_job.IsRunning(); }
    void Wait() { m_job.Wait(); }

private:
    BackgroundJob m_job;
};
