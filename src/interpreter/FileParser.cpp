#include "interpreter/FileParser.h"

#include "foundation/LogMessage.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/TextControl.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' || c == '-' || c == '_';
}

// Characters are signed: bytes 0x80 to 0xFF count below the space.
bool IsBlankOrControl(char c)
{
    return static_cast<signed char>(c) <= ' ';
}

// The value of the digits and point in [begin, end) that are too many for
// ScanNumber's quick way; apart, so that its buffer does not weigh on the
// frame of every number.
[[gnu::noinline]] double ConvertLongNumber(const char* begin, const char* end, bool hasIntegerDigits)
{
    // The significant digits and the point, up to the buffer's size.
    char digits[400];
    int count = 0;
    bool significant = false;
    for (const char* q = begin; q != end && count < static_cast<int>(sizeof(digits)) - 2; ++q) {
        significant = significant || *q != '0';
        if (significant)
            digits[count++] = *q;
    }
    double value = 0.0;
    if (count > 0 && !(count == 1 && digits[0] == '.')) {
        const auto result = std::from_chars(digits, digits + count, value, std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range)
            value = hasIntegerDigits ? HUGE_VAL : 0.0;
    }
    return value;
}

} // namespace

FileParser::FileParser() : m_text(new TextControl())
{
    ErrorTable::Register();
    LogMessage(0x16, "#Parser Constructor normal text=%p parser=%p", static_cast<void*>(m_text),
               static_cast<void*>(this));
    FileParser::Reset();
    m_lineNumber = 0;
}

FileParser::FileParser(const std::string& mdiText) : m_text(new TextControl(mdiText))
{
    ErrorTable::Register();
    LogMessage(0x16, "#Parser Constructor MDI: %s text=%p parser=%p", mdiText.c_str(), static_cast<void*>(m_text),
               static_cast<void*>(this));
    m_fileName = mdiText;
    if (mdiText.compare(0, 4, "CALL") == 0) {
        const auto first = mdiText.find('"');
        const auto last = mdiText.rfind('"');
        if (first != std::string::npos && last > first)
            m_fileName = mdiText.substr(first + 1, last - first - 1);
    }
    FileParser::Reset();
    ClearError();
    GotoLine(1);
}

FileParser::FileParser(FileParser* parent) : m_text(parent->m_text)
{
    m_text->Share();
    LogMessage(0x16, "#Parser Constructor from=%p, text=%p parser=%p", static_cast<void*>(parent),
               static_cast<void*>(m_text), static_cast<void*>(this));
    FileParser::Reset();
    m_fileName = parent->m_fileName;
    m_lineNumber = parent->m_lineNumber;
}

FileParser::~FileParser()
{
    LogMessage(0x16, "#Parser Destructor text=%p parser=%p", static_cast<void*>(m_text), static_cast<void*>(this));
    TextControl::Abandon(m_text);
    m_curr = nullptr;
}

void FileParser::Reset()
{
    m_column = 0;
    ClearError();
    m_endOfLine = true;
    m_curr = nullptr;
}

void FileParser::NewMainFile(const std::string& fileName)
{
    LogMessage(0x8001, "#Parser NewMainFile: %s text=%p parser=%p", fileName.c_str(), static_cast<void*>(m_text),
               static_cast<void*>(this));
    m_text->Clear();
    m_fileName = fileName;
    try {
        m_text->LoadFile(fileName);
    } catch (...) {
        // A break from the progress hook: the old text is gone, so the reader
        // must not keep pointing into it.
        Restart();
        throw;
    }
    Restart();
}

void FileParser::Restart()
{
    Reset();
    ClearError();
    GotoLine(1);
}

void FileParser::TakeTextLine()
{
    m_lineNumber = m_text->GetCurrentLine();
    m_curr = m_text->GetCurrentText();
    m_column = 0;
    m_tokenStart = 0;
    m_endOfLine = m_curr == nullptr || *m_curr == '\0';
}

void FileParser::GotoLine(int n)
{
    m_text->GotoLine(n);
    TakeTextLine();
}

bool FileParser::NextLine()
{
    if (m_lineNumber == 0 || m_text->NextLine() == 0) {
        // A file read in place that changed on disk is no end of the program.
        if (m_text->HasChanged()) {
            m_curr = nullptr;
            m_endOfLine = true;
            m_tokenStart = m_column = 0;
            ThrowError(ErrorCode::ProgramFileChanged);
        }
        m_lineNumber = 0;
        m_curr = nullptr;
        m_endOfLine = true;
        return false;
    }
    TakeTextLine();
    m_lineValid = true;
    return true;
}

void FileParser::SkipBlanks()
{
    while (!m_endOfLine && (*m_curr == ' ' || *m_curr == '\t'))
        NextChar();
    m_tokenStart = m_column;
}

void FileParser::SkipBlanksAndCommentsFully()
{
    for (;;) {
        if (!m_endOfLine && IsBlankOrControl(*m_curr)) {
            // As NextChar would, up to the end of the line; without a store per character.
            const char* p = m_curr + 1;
            while (IsBlankOrControl(*p) && *p != '\0' && *p != '\r' && *p != '\n')
                ++p;
            SkipTo(p);
        }
        if (m_endOfLine || *m_curr != '(')
            break;
        const int openLine = m_lineNumber;
        const int openColumn = m_column;
        while (CurrChar() != ')') {
            if (m_endOfLine) {
                if (!NextLine()) {
                    // Report the unclosed comment where it opens, up to the end of that line.
                    GotoLine(openLine);
                    while (m_column < openColumn && !m_endOfLine)
                        NextChar();
                    m_tokenStart = m_column;
                    while (!m_endOfLine)
                        NextChar();
                    ThrowError(ErrorCode::MissingBracket);
                }
                continue;
            }
            NextChar();
        }
        NextChar();
    }
    m_tokenStart = m_column;
}

bool FileParser::MatchText(const char* keyword)
{
    const int column = m_column;
    const char* curr = m_curr;
    const bool endOfLine = m_endOfLine;
    for (const char* k = keyword; *k != '\0'; ++k) {
        if (m_endOfLine || *m_curr != *k) {
            m_column = column;
            m_curr = curr;
            m_endOfLine = endOfLine;
            return false;
        }
        NextChar();
    }
    return true;
}

void FileParser::ThrowNoWordLetter(char c)
{
    if (IsDecimalDigit(c) || c == '+' || c == '-' || c == '.')
        ThrowError(ErrorCode::UnexpectedNumber);
    ThrowError(ErrorCode::UnexpectedCharacter);
}

double FileParser::ScanNumberFully(bool pointAllowed, bool signAllowed)
{
    bool negative = false;
    if (CurrChar() == '-') {
        negative = true;
        NextChar();
    } else if (CurrChar() == '+') {
        NextChar();
    }
    // The digits are scanned in place and converted once, so the value is the
    // double nearest to the written decimal whatever the locale. Leading zeros
    // carry nothing and are left out, so a long run of them cannot crowd out
    // digits. Only digits and points are passed, never the end of the line.
    const char* const begin = m_endOfLine ? nullptr : m_curr;
    const char* p = begin;
    int total = 0;
    int integerDigits = 0; // significant digits before the point
    bool point = false;
    // The significant digits as an integer, their count and the digits after the point.
    uint64_t mantissa = 0;
    int kept = 0;
    int fraction = 0;
    if (p != nullptr) {
        const char* const zeros = p;
        while (*p == '0')
            ++p; // leading zeros
        // The mantissa is used only when it has up to 19 digits, which fit;
        // beyond them it wraps unread.
        const char* const integer = p;
        for (; IsDecimalDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        integerDigits = static_cast<int>(p - integer);
        if (*p == '.' && pointAllowed) {
            point = true;
            const char* const decimals = ++p;
            for (; IsDecimalDigit(*p); ++p)
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            fraction = static_cast<int>(p - decimals);
        }
        kept = integerDigits + fraction;
        total = static_cast<int>(integer - zeros) + kept;
        SkipTo(p);
        if (*p == '.')
            ThrowError(ErrorCode::NoDecimalPoint); // a second point, or one where none may be
    }
    if (negative && !signAllowed)
        ThrowError(ErrorCode::NoNegativeNumber);
    if (total == 0) {
        if (!point)
            ThrowError(ErrorCode::NumberExpected);
        return negative ? -0.0 : 0.0;
    }
    // A mantissa below 2^53 over a power of ten up to 10^22 are both exact,
    // so their quotient is the nearest double, as from_chars gives it.
    if (kept <= 19 && mantissa <= (uint64_t{1} << 53) && fraction <= 22) {
        // A whole number needs no division (a slow one, its result awaited by the caller).
        const double value =
            fraction == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / DecimalPowers[fraction];
        return negative ? -value : value;
    }
    const double value = ConvertLongNumber(begin, p, integerDigits > 0);
    return negative ? -value : value;
}

int32_t FileParser::ReadInt()
{
    const double value = ScanNumber(false, false);
    if (value > INT32_MAX)
        ThrowError(ErrorCode::NumberOutOfRange);
    return static_cast<int32_t>(value);
}

bool FileParser::ReadName(std::string& out)
{
    out.clear();
    if (IsDecimalDigit(CurrChar()))
        ThrowError(ErrorCode::UnexpectedNumber);
    while (!m_endOfLine && (IsNameChar(*m_curr) || (!out.empty() && IsDecimalDigit(*m_curr)))) {
        out.push_back(*m_curr);
        NextChar();
    }
    return !out.empty();
}

void FileParser::ReadString(std::string& out)
{
    out.clear();
    if (CurrChar() != '"')
        ThrowError(ErrorCode::QuotedTextExpected);
    NextChar();
    for (;;) {
        if (m_endOfLine)
            ThrowError(ErrorCode::QuotedTextExpected);
        const char c = *m_curr;
        if (c == '"') {
            NextChar();
            return;
        }
        if (c == '\\') {
            NextChar();
            if (CurrChar() != 'n') {
                m_tokenStart = m_column;
                NextChar();
                ThrowError(ErrorCode::UnexpectedCharacter);
            }
            out.push_back('\n');
        } else {
            out.push_back(c);
        }
        NextChar();
    }
}

bool FileParser::FindLabel(const std::string& label, bool quiet)
{
    if (label.empty())
        return true;
    const bool percent = label == "%";
    const Mark start = GetMark();
    for (;;) {
        if (m_lineNumber != 0) {
            SkipBlanksAndComments();
            if (percent) {
                if (CurrChar() == '%')
                    return true;
            } else if (MatchText(label.c_str())) {
                if (m_endOfLine || !IsNameChar(*m_curr))
                    return true;
            }
        }
        if (!NextLine())
            break;
    }
    if (quiet)
        return false;
    // The search ran off the end of the text: the error belongs to the line that asked for the label.
    ThrowErrorAt(start, percent ? ErrorCode::MissingPercent : ErrorCode::LabelNotFound);
}

void FileParser::ThrowError(const Error_t& error)
{
    m_lineValid = false;
    if (m_noErrorYet || !error.Is(ErrorCode::NumberOutOfRange)) {
        m_noErrorYet = false;
        m_errorStart = m_tokenStart;
        m_errorEnd = m_column;
        int first = 1, last = 0;
        m_text->GetFileRange(m_lineNumber, first, last);
        m_errorLine = m_lineNumber - first + 1;
        m_errorCode = error.GetCode();
    }
    LogMessage(0x8001, "ThrowError: %d", error.GetCode());
    throw error;
}

void FileParser::EnterNesting()
{
    if (m_nesting >= MaxNesting) {
        m_tokenStart = m_column;
        ThrowError(ErrorCode::FormulaTooComplex);
    }
    ++m_nesting;
}

void FileParser::ThrowErrorAt(const Mark& at, ErrorCode code)
{
    if (at.line != 0) {
        GotoLine(at.line);
        m_tokenStart = at.tokenStart;
        m_column = at.column;
    }
    ThrowError(code);
}

void FileParser::SetErrorCode(int32_t code)
{
    m_errorCode = code;
    m_noErrorYet = false;
}

void FileParser::ClearError()
{
    m_noErrorYet = true;
    m_lineValid = true;
    m_errorLine = 0;
    m_errorStart = 0;
    m_errorEnd = 0;
    m_errorCode = 0;
}

void FileParser::GetErrorPos(int& line, int& column, int& length) const
{
    line = m_errorLine;
    column = m_errorStart;
    length = m_errorEnd - m_errorStart;
}
