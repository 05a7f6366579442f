#pragma once

#include <string>

// Whether a drawing's text is one the DXF reader can take whole: not empty,
// not binary, and ending with the "0 / EOF" group (else it was cut short).
class DxfTextCheck {
public:
    static bool LooksBinary(const std::string& text);
    static bool EndsWithEof(const std::string& text);
    static bool Readable(const std::string& text) { return !text.empty() && !LooksBinary(text) && EndsWithEof(text); }
};
