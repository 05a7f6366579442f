/*
 * Joins the worker under the lock Start also takes; without a thread it returns at once.
 */
#include "foundation/BackgroundJob.h"

void BackgroundJob::Wait()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_thread.joinable())
        m_thread.join();
}
