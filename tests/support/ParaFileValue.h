#pragma once

#include "parameters/ParaFile.h"

#include <string>

// The value of a key as the file on disk holds it; "<none>" without file or key.
inline std::string ParaFileValue(const std::string& path, const char* key)
{
    ParaFile file;
    std::string value;
    if (!file.Open(path) || !file.GetValue(key, value))
        return "<none>";
    return value;
}
