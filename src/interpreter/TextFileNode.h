#pragma once

#include <memory>
#include <string>

// One file held by a program text: its bytes (followed by a NUL, split into
// NUL-terminated lines in place), its name and its block of line numbers.
class TextFileNode {
public:
    TextFileNode() = default;
    virtual ~TextFileNode() = default;

    std::unique_ptr<char[]> buffer;
    std::string name;
    int firstLine = 0;
    int lineCount = 0;
};
