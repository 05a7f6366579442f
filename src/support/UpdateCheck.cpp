/*
 * Looks up an available update on a background job and hands the outcome to the caller's callback,
 * logging a failure first.
 */
#include "support/UpdateCheck.h"

#include "foundation/LogMessage.h"

bool UpdateCheck::Start(const ProgUpdate::Settings& settings, int installedVersion, Done done)
{
    if (settings.updateType == 0 || settings.server.baseUrl.empty())
        return false;
    auto work = [settings, installedVersion] {
        Outcome outcome;
        outcome.choice = ProgUpdate(settings).Find(installedVersion, outcome.error);
        return outcome;
    };
    auto finished = [done = std::move(done)](const std::shared_future<Outcome>& result) {
        // get() rethrows whatever the worker threw, so an exception and an error set by Find()
        // both reach done as outcome.error.
        Outcome outcome;
        try {
            outcome = result.get();
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        if (!outcome.error.empty())
            LogMessage(0x8006, "update check failed: %s", outcome.error.c_str());
        done(outcome);
    };
    return m_job.Start(std::move(work), std::move(finished)) != 0;
}
