#pragma once

#include <cstdlib>
#include <memory>
#include <string>

struct FreeTextBuffer {
    void operator()(char* p) const { std::free(p); }
};
// A file's bytes, from malloc or aligned_alloc.
using TextBuffer = std::unique_ptr<char[], FreeTextBuffer>;

// One file held by a program text: its bytes (followed by a NUL, split into
// NUL-terminated lines in place), its name and its block of line numbers.
class TextFileNode {
public:
    TextFileNode() = default;
    virtual ~TextFileNode() = default;

    TextBuffer buffer;
    std::string name;
    int firstLine = 0;
    int lineCount = 0;
};
