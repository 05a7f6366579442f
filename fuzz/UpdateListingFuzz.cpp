// An update server's listing: any text gives names, and a chosen update is
// always a safe name that is strictly newer than the installed version.
#include "support/UpdateSelection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto names = UpdateSelection::ParseListing(text);
    for (const std::string& name : names)
        if (name.empty() || name.find('/') != std::string::npos || name.find('\n') != std::string::npos)
            std::abort();
    constexpr int Installed = 353;
    const auto choice = UpdateSelection::FindNewest(names, "Dodizor2", Installed);
    if (choice) {
        if (!UpdateSelection::IsSafeName(choice->name))
            std::abort();
        const auto version = UpdateSelection::VersionOfName(choice->name, "Dodizor2");
        if (!version || *version <= Installed)
            std::abort();
    }
    return 0;
}
