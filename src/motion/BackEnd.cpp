/*
 * Keeps one process-wide back-end pointer, stored with release and loaded with acquire ordering.
 */
#include "motion/BackEnd.h"

namespace {
std::atomic<BackEnd*> activeBackEnd{nullptr};
}

BackEnd* BackEnd::GetActive()
{
    return activeBackEnd.load(std::memory_order_acquire);
}

void BackEnd::SetActive(BackEnd* backEnd)
{
    activeBackEnd.store(backEnd, std::memory_order_release);
}
