#pragma once

#include <cstdlib>
#include <string>

// A fresh folder under /tmp for the files one fuzz target writes.
inline std::string MakeFuzzFolder(const std::string& prefix)
{
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        std::abort();
    return name;
}
