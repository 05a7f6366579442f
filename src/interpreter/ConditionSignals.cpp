/*
 * Holds one process-wide pointer to the signal source, null until set. Release on store and
 * acquire on load let a thread that sees the pointer also see the set-up done before it.
 */
#include "interpreter/ConditionSignals.h"

#include <atomic>

namespace {
std::atomic<const ConditionSignals*> activeSignals{nullptr};
}

void ConditionSignals::SetActive(const ConditionSignals* signals)
{
    activeSignals.store(signals, std::memory_order_release);
}

const ConditionSignals* ConditionSignals::GetActive()
{
    return activeSignals.load(std::memory_order_acquire);
}
