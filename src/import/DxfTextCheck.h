#pragma once

#include <string>

// Whether a drawing's text is one the DXF reader can take whole: not empty,
// not binary, and ending with the "0 / EOF" group (else it was cut short).
class DxfTextCheck {
public:
    // The reader takes lines of at most this many characters ending in LF;
    // on a longer line or any other line end it never returns.
    static constexpr std::size_t MaxLine = 1023;

    struct Prepared {
        std::string text;
        // Why the drawing cannot be read; empty when text is ready.
        std::string error;
        // Text values shortened to fit a line (text is never cut).
        int shortened = 0;
    };

    static bool LooksBinary(const std::string& text);
    static bool EndsWithEof(const std::string& text);
    static bool Readable(const std::string& text) { return !text.empty() && !LooksBinary(text) && EndsWithEof(text); }
    // Whether the text starts like a drawing ("0 / SECTION").
    static bool LooksLikeDxf(const std::string& text);
    // The text as the reader can take it: line ends become LF; a long MTEXT
    // value is split into the chunks the format has for it, other long text
    // values are shortened, and any other long line refuses the drawing.
    // Text that is ready as it is moves through without a copy.
    static Prepared Prepare(std::string text);
};
