/*
 * Runs import work on a background job while a local event loop keeps the progress window alive.
 * The worker leaves its percentage in an atomic, and a timer on the GUI side carries it to the
 * window and drains the queue that announces the end. Only that announcement ends the loop; an
 * abort merely makes the next report return false, so the work decides when it stops.
 */
#include "import/gui/ImportJob.h"

#include "foundation/BackgroundJob.h"
#include "foundation/UiMessageQueue.h"
#include "widgets/gui/ProgressDialog.h"

#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include <atomic>
#include <future>

namespace {

std::function<void(int)>& Probe()
{
    static std::function<void(int)> probe;
    return probe;
}

} // namespace

void ImportJob::SetReportProbe(std::function<void(int percent)> probe)
{
    Probe() = std::move(probe);
}

bool ImportJob::Run(wxWindow* parent, Clock& clock, const wxString& message,
                    const std::function<void(const Report&)>& work)
{
    ProgressDialog progress(parent, clock);
    progress.SetTitle(_("Import Filter"));
    progress.SetMessage(message);
    progress.SetRange(100);
    progress.Show();

    std::atomic<int> percent{0};
    UiMessageQueue queue;
    std::shared_future<void> outcome;
    bool finished = false;
    {
        // The percentage, queue and outcome are declared before the job because its callbacks
        // refer to them and they must outlive it.
        BackgroundJob job(queue);
        job.Start(
            [&]() {
                work([&](int p) {
                    if (Probe())
                        Probe()(p);
                    percent.store(p);
                    return !progress.IsAborted();
                });
            },
            [&](std::shared_future<void> done) { outcome = done; });

        wxEventLoop loop;
        wxTimer tick;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            progress.ShowProgress(percent.load());
            queue.Drain([&](UiMessage& m) {
                if (auto* done = std::get_if<JobFinished>(&m)) {
                    done->Complete();
                    finished = true;
                }
            });
            if (finished)
                loop.Exit();
        });
        tick.Start(50);
        loop.Run();
        tick.Stop();
    }
    progress.Hide();
    // Rethrows an exception of the work, by now with the progress window hidden.
    outcome.get();
    return !progress.IsAborted();
}
