#pragma once

#include "foundation/Error_t.h"
#include "interpreter/FileParser.h"

#include <cstdint>

// A reader without variables, as the import filters use it.
class PlainReader : public FileParser {
public:
    using FileParser::FileParser;
    double ReadVariable() override { return 0.0; }
};

// The code of the Error_t an action throws, or 0 when it throws none.
inline int32_t CodeOf(auto&& action)
{
    try {
        action();
    } catch (const Error_t& e) {
        return e.GetCode();
    }
    return 0;
}
