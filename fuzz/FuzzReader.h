#pragma once

#include "interpreter/Expressions.h"
#include "interpreter/FileParser.h"

#include <cstdlib>
#include <string>

// A reader whose variables are numbered only: #n reads as n, so expressions
// that use variables still get a value without a parameter store.
class FuzzReader : public FileParser {
public:
    using FileParser::FileParser;
    double ReadVariable() override { return ParseVariableRef(*this); }
    bool HasVariables() const override { return true; }
};

// Aborts (a finding) when the reader stands outside its current line.
inline void CheckReaderPosition(const FileParser& reader, const char* line)
{
    if (line == nullptr)
        return;
    const auto length = static_cast<int>(std::char_traits<char>::length(line));
    if (reader.GetColumn() < 0 || reader.GetColumn() > length || reader.GetTokenStart() < 0 ||
        reader.GetTokenStart() > length)
        std::abort();
}
