/*
 * Turns an error into operator text through one process-wide source, or its bare number without
 * one.
 */
#include "foundation/Error_t.h"

#include "foundation/ErrorTextSource.h"

#include <atomic>

namespace {
std::atomic<const ErrorTextSource*> textSource{nullptr};
}

void Error_t::SetTextSource(const ErrorTextSource* source)
{
    // Pairs with the acquire load in GetTextSource: readers see the source fully built.
    textSource.store(source, std::memory_order_release);
}

const ErrorTextSource* Error_t::GetTextSource()
{
    return textSource.load(std::memory_order_acquire);
}

std::string Error_t::GetText() const
{
    if (const ErrorTextSource* source = GetTextSource())
        return source->Text(*this);
    return "unknown system error #" + std::to_string(code);
}
