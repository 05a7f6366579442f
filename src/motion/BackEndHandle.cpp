/*
 * Readers share a lock that travels inside their lease; publishing takes it exclusively to swap
 * the pointer.
 */
#include "motion/BackEndHandle.h"

BackEndHandle::Lease BackEndHandle::Acquire() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    BackEnd* backEnd = m_current.load();
    if (backEnd == nullptr)
        return {};
    return Lease(std::move(lock), backEnd);
}

void BackEndHandle::Publish(BackEnd* backEnd)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_current = backEnd;
}
