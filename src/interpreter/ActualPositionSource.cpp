/*
 * Keeps one process-wide pointer to the active position source, which threads may set and read
 * without a lock.
 */
#include "interpreter/ActualPositionSource.h"

#include <atomic>

namespace {
std::atomic<const ActualPositionSource*> activeSource{nullptr};
}

void ActualPositionSource::SetActive(const ActualPositionSource* source)
{
    // The release store pairs with the acquire load in GetActive, so a reader that gets the
    // pointer also sees the object's earlier setup. The object is not owned.
    activeSource.store(source, std::memory_order_release);
}

const ActualPositionSource* ActualPositionSource::GetActive()
{
    return activeSource.load(std::memory_order_acquire);
}
