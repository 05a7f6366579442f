#include "interpreter/TextCatalog.h"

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
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
