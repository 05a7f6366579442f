#pragma once

#include <streambuf>
#include <string>
#include <string_view>

// Whether a drawing's text is one the DXF reader can take whole: not empty,
// not binary, and ending with the "0 / EOF" group (else it was cut short).
class DxfTextCheck {
public:
    // The reader takes lines of at most this many characters ending in LF;
    // on a longer line or any other line end it never returns.
    static constexpr std::size_t MaxLine = 1023;

    static bool LooksBinary(const std::string& text);
    static bool EndsWithEof(const std::string& text);
    static bool Readable(const std::string& text) { return !text.empty() && !LooksBinary(text) && EndsWithEof(text); }
    // Whether the text starts like a drawing ("0 / SECTION").
    static bool LooksLikeDxf(const std::string& text);

private:
    // The line-by-line state of the preparation.
    struct Lines {
        std::size_t number = 0;
        int code = 0;
        bool codeKnown = false;
        std::string entity;
        std::size_t codeLineStart = 0;
        std::string error;
        int shortened = 0;
        // Appends the prepared form of the next line to out; false when it refuses the drawing.
        bool Take(std::string_view line, std::string& out);
    };

public:
    // The text as the reader can take it, read from source in blocks so that
    // a large drawing is never held whole: line ends become LF; a long MTEXT
    // value is split into the chunks the format has for it, other long text
    // values are shortened, and any other long line refuses the drawing: the
    // stream ends there, with the reason in Error().
    class Stream : public std::streambuf {
    public:
        explicit Stream(std::streambuf& source);
        const std::string& Error() const { return m_lines.error; }
        int Shortened() const { return m_lines.shortened; }
        // How far through the source the reader has come, in bytes.
        std::size_t Consumed() const;

    protected:
        int_type underflow() override;

    private:
        bool ReadLine(std::string& line);
        int Peek();
        // Hands on whole pairs of lines straight from the block read when
        // none needs preparing; false leaves them to be taken line by line.
        bool HandOnAsRead();

        std::streambuf& m_source;
        std::string m_in;
        std::size_t m_inAt = 0;
        std::size_t m_consumed = 0;
        // Where in the source the block handed on begins.
        std::size_t m_blockStart = 0;
        std::string m_line;
        std::string m_out;
        Lines m_lines;
        bool m_done = false;
        bool m_sourceDone = false;
    };
};
