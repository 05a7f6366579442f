/*
 * Looks operator texts up in the one registered catalogue, held in a process-wide atomic pointer.
 * SetActive's release store pairs with Translate's acquire load, so a catalogue built before it is
 * registered is seen whole by other threads.
 */
#include "interpreter/TextCatalog.h"

#include "foundation/TextMark.h"

#include <atomic>

namespace {
std::atomic<const TextCatalog*> activeCatalog{nullptr};
}

void TextCatalog::SetActive(const TextCatalog* catalog)
{
    activeCatalog.store(catalog, std::memory_order_release);
}

std::string TextCatalog::Translate(const std::string& english)
{
    if (const TextCatalog* catalog = activeCatalog.load(std::memory_order_acquire)) {
        std::string translated = catalog->Lookup(english);
        if (!translated.empty())
            return translated;
    }
    return english;
}

std::string TextCatalog::Fill(const std::string& format, const std::vector<std::string>& args)
{
    return FillText(format, args);
}
