/*
 * Keeps one process-wide pointer; release store and acquire load show readers all that was written
 * before SetActive.
 */
#include "interpreter/MachineErrorTexts.h"

#include <atomic>

namespace {
std::atomic<const MachineErrorTexts*> activeTexts{nullptr};
}

void MachineErrorTexts::SetActive(const MachineErrorTexts* texts)
{
    activeTexts.store(texts, std::memory_order_release);
}

const MachineErrorTexts* MachineErrorTexts::GetActive()
{
    return activeTexts.load(std::memory_order_acquire);
}
