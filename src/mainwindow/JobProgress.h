#pragma once

#include "foundation/CallBackHook.h"

#include <atomic>
#include <functional>
#include <utility>

// The progress hook of a worker job on the main parser (load, preview,
// run-from scan): the worker reports through CheckBreak, the GUI thread reads
// the position and asks for an abort, which the next report raises as a user
// break inside the job.
class JobProgress : public CallBackHook {
public:
    // Programs above this many lines show the progress with an Abort button:
    // for a load or rebuild, and for the scan up to a run-from line.
    static constexpr int DialogLines = 2000;
    static constexpr int ScanDialogLines = 1000;

    // Worker side: throws Error_t(UserBreak) once an abort was asked for.
    int CheckBreak(int progress) override;

    // A new job over total lines (0 while the count is not known yet).
    void Begin(int total, int dialogAbove = DialogLines);
    // Worker: the line count became known (after the text was read).
    void SetTotal(int total) { m_total.store(total, std::memory_order_release); }
    void RequestAbort() { m_abort.store(true, std::memory_order_release); }

    int Position() const { return m_position.load(std::memory_order_acquire); }
    int Total() const { return m_total.load(std::memory_order_acquire); }
    bool AbortRequested() const { return m_abort.load(std::memory_order_acquire); }
    // Large enough for the dialog.
    bool WantsDialog() const { return Total() > m_dialogAbove.load(std::memory_order_acquire); }

    // Called on the worker with each report, before the abort is checked; set
    // while no job runs. A test holds the job there, so that what it does
    // meanwhile does not race the job's end.
    void SetReportHook(std::function<void(int progress)> hook) { m_reportHook = std::move(hook); }

private:
    std::atomic<int> m_position{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_dialogAbove{DialogLines};
    std::function<void(int)> m_reportHook;
};
