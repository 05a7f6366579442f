#pragma once

#include "interpreter/StreamedText.h"

#include <cstdlib>
#include <memory>
#include <string>

struct FreeTextBuffer {
    void operator()(char* p) const { std::free(p); }
};
// A file's bytes, from malloc or aligned_alloc.
using TextBuffer = std::unique_ptr<char[], FreeTextBuffer>;

// One file held by a program text: its bytes (followed by a NUL, split into
// NUL-terminated lines in place) or, for a large file, its lines read in
// place from the file; its name and its block of line numbers.
class TextFileNode {
public:
    TextFileNode() = default;
    virtual ~TextFileNode() = default;

    TextBuffer buffer;
    std::unique_ptr<StreamedText> stream;
    std::string name;
    int firstLine = 0;
    int lineCount = 0;

    bool Holds(int line) const { return line >= firstLine && line < firstLine + lineCount; }
};
