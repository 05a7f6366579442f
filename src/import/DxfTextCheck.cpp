#include "import/DxfTextCheck.h"

bool DxfTextCheck::LooksBinary(const std::string& text)
{
    return text.compare(0, 18, "AutoCAD Binary DXF") == 0;
}

bool DxfTextCheck::EndsWithEof(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n\x1a");
    if (end == std::string::npos || end < 2)
        return false;
    const std::size_t start = text.find_last_of("\r\n", end);
    const std::string last =
        text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    return last.find_first_not_of(" \t") != std::string::npos && last.substr(last.find_first_not_of(" \t")) == "EOF";
}
