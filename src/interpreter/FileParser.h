#pragma once

#include "foundation/Error_t.h"

#include <cstdint>
#include <string>

class TextControl;

// The lexical layer of the interpreter: walks a shared program text line by
// line and character by character, reads the items of the dialect and records
// where an error was raised.
class FileParser {
public:
    FileParser();
    // A reader over an MDI text.
    explicit FileParser(const std::string& mdiText);
    // A nested reader sharing the parent's text; it starts at end of line and
    // continues where the shared text stands.
    explicit FileParser(FileParser* parent);
    virtual ~FileParser();

    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    // Reads a variable reference at the current position and returns its value.
    virtual double ReadVariable() = 0;
    virtual void Reset();
    // Whether ReadVariable reads # variables; expressions of other readers have none.
    virtual bool HasVariables() const { return false; }

    void NewMainFile(const std::string& fileName);
    void Restart();
    void GotoLine(int n);
    bool NextLine();

    char CurrChar() const { return m_endOfLine ? '\0' : *m_curr; }
    char NextChar()
    {
        if (m_endOfLine)
            return '\0';
        ++m_curr;
        ++m_column;
        const char c = *m_curr;
        if (c == '\0' || c == '\r' || c == '\n')
            m_endOfLine = true;
        return c;
    }
    bool AtEndOfLine() const { return m_endOfLine; }
    bool LineIsValid() const { return m_lineValid; }
    bool NoErrorRecorded() const { return m_noErrorYet; }
    int32_t GetErrorCode() const { return m_errorCode; }
    int GetLineNumber() const { return m_lineNumber; }
    int GetColumn() const { return m_column; }
    int GetTokenStart() const { return m_tokenStart; }
    TextControl* GetText() const { return m_text; }
    std::string GetFileName() const { return m_fileName; }

    void SkipBlanks();
    void SkipBlanksAndComments()
    {
        // Most words stand after one blank or none, without a comment: inline.
        if (!m_endOfLine) {
            const char* p = m_curr;
            if (*p == ' ')
                ++p;
            const char c = *p;
            if (static_cast<signed char>(c) <= ' ' || c == '(') {
                SkipBlanksAndCommentsFully();
                return;
            }
            m_column += static_cast<int>(p - m_curr);
            m_curr = p;
        }
        m_tokenStart = m_column;
    }
    bool MatchText(const char* keyword);

    // Read per word: the letter is taken inline, the error raised out of line.
    char ReadWordLetter()
    {
        const char c = CurrChar();
        if ((c >= 'A' && c <= 'Z') || c == '#') {
            NextChar();
            return c;
        }
        ThrowNoWordLetter(c);
    }
    [[gnu::always_inline]] double ScanNumber(bool pointAllowed, bool signAllowed)
    {
        if (!m_endOfLine) {
            double value = 0.0;
            if (const char* end = ScanQuickNumber(m_curr, pointAllowed, signAllowed, value)) {
                SkipTo(end);
                return value;
            }
        }
        return ScanNumberFully(pointAllowed, signAllowed);
    }
    int32_t ReadInt();
    double ReadNumber() { return ScanNumber(true, true); }
    bool ReadName(std::string& out);
    void ReadString(std::string& out);
    bool FindLabel(const std::string& label, bool quiet);

    // Brackets, function calls, variable indices and conditions nest by recursion: a hostile line
    // must meet this bound (FormulaTooComplex) long before the end of a thread's stack.
    static constexpr int MaxNesting = 256;
    void EnterNesting();
    void LeaveNesting() { --m_nesting; }

    [[noreturn]] void ThrowNoWordLetter(char c);
    [[noreturn]] void ThrowError(const Error_t& error);
    [[noreturn]] void ThrowError(ErrorCode code) { ThrowError(Error_t(code)); }

    // Where the reader stands in a line, to raise an error there after it has moved on.
    struct Mark {
        int line = 0; // 0: no line, the error stays where the reader is
        int tokenStart = 0;
        int column = 0;
    };
    Mark GetMark() const { return Mark{m_lineNumber, m_tokenStart, m_column}; }
    [[noreturn]] void ThrowErrorAt(const Mark& at, ErrorCode code);
    void SetErrorCode(int32_t code);
    void ClearError();
    void GetErrorPos(int& line, int& column, int& length) const;

protected:
    // Exact powers of ten, up to the largest a double holds exactly.
    static constexpr double DecimalPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

    // The number at p, when it takes the quick way, and where it ends; null
    // (value untouched) for ScanNumberFully to judge. Most numbers have a few
    // digits and at most one point: inline. The value is the one the full
    // way gives: up to 15 digits are an exact integer, divided once by an
    // exact power of ten.
    [[gnu::always_inline]] static const char* ScanQuickNumber(const char* p, bool pointAllowed, bool signAllowed,
                                                              double& value)
    {
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;
        const char* const digits = p;
        uint64_t mantissa = 0;
        for (uint64_t d; (d = static_cast<unsigned char>(*p) - uint64_t{'0'}) <= 9; ++p)
            mantissa = mantissa * 10 + d;
        const char* const integerEnd = p;
        const char* decimals = p;
        if (*p == '.' && pointAllowed) {
            decimals = ++p;
            for (uint64_t d; (d = static_cast<unsigned char>(*p) - uint64_t{'0'}) <= 9; ++p)
                mantissa = mantissa * 10 + d;
        }
        const int fraction = static_cast<int>(p - decimals);
        const int count = static_cast<int>(integerEnd - digits) + fraction;
        if (count <= 0 || count > 15 || *p == '.' || (!signAllowed && negative))
            return nullptr;
        const double magnitude =
            fraction == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / DecimalPowers[fraction];
        value = negative ? -magnitude : magnitude;
        return p;
    }

    // The whole rule, for what SkipBlanksAndComments and ScanNumber do not
    // take inline: more blanks, comments, signs without digits, long numbers
    // and errors.
    void SkipBlanksAndCommentsFully();
    double ScanNumberFully(bool pointAllowed, bool signAllowed);

    // Puts the reader on the current line of the text (or at end of text).
    void TakeTextLine();
    // Moves the reader on to p, further on the current line (as NextChar would).
    void SkipTo(const char* p)
    {
        // p lies on the current line at or after the current character.
        m_column += static_cast<int>(p - m_curr);
        m_curr = p;
        const char c = *p;
        m_endOfLine = c == '\0' || c == '\r' || c == '\n';
    }

    TextControl* m_text = nullptr;
    int m_errorLine = 0;
    int m_errorStart = 0;
    int m_errorEnd = 0;
    int m_tokenStart = 0;
    int32_t m_errorCode = 0;
    bool m_noErrorYet = true;
    bool m_lineValid = true;
    bool m_endOfLine = true;
    int m_column = 0;
    const char* m_curr = nullptr;
    int m_lineNumber = 0;
    int m_nesting = 0;
    std::string m_fileName;
};
