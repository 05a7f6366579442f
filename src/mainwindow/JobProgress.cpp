/*
 * Carries progress from a worker to the GUI thread and an abort request back through atomics; the
 * abort takes effect at the worker's next report.
 */
#include "mainwindow/JobProgress.h"

#include "foundation/Error_t.h"

int JobProgress::CheckBreak(int progress)
{
    if (m_reportHook)
        m_reportHook(progress);
    // The text load reports percent before the line count is known.
    if (Total() > 0)
        m_position.store(progress, std::memory_order_release);
    if (AbortRequested())
        throw Error_t(ErrorCode::UserBreak);
    return 0;
}

void JobProgress::Begin(int total, int dialogAbove)
{
    m_dialogAbove.store(dialogAbove, std::memory_order_release);
    m_position.store(0, std::memory_order_release);
    m_total.store(total, std::memory_order_release);
    // An abort left from the previous job would end this one at its first report.
    m_abort.store(false, std::memory_order_release);
}
