// Reading one program line: words, statements, range checks and the modal G
// words that act while they are read.
#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/FormatString.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "interpreter/Condition.h"
#include "interpreter/Expressions.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/RadiusComp.h"
#include "interpreter/TextCatalog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SysVar.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"

namespace {

// Whitelist behind the M word: HandleOtherWord raises UnknownMCode for a number refused here.
// IntPart turns a broken value into INT32_MIN, which fails the first test and matches no case, so
// it is refused like an unknown code.
bool AcceptedM(int m)
{
    if (m >= 0 && m <= 11)
        return true;
    switch (m) {
    case 14:
    case 15:
    case 30:
    case 41:
    case 42:
    case 43:
    case 44:
    case 46:
    case 47:
    case 50:
    case 51:
    case 53:
    case 60:
    case 61:
    case 66:
    case 98:
    case 99:
        return true;
    default:
        return false;
    }
}

// Tells which G numbers can be the single G command of a line. HandleOtherWord asks after the
// modal groups have been sorted out, so G17 or G90 do not appear here. G51 and G68 do, because
// they claim a group and then go on as the line's command. The default covers G79 to G89.
bool IsGCommand(int g)
{
    switch (g) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 28:
    case 51:
    case 52:
    case 63:
    case 65:
    case 66:
    case 68:
    case 73:
    case 74:
    case 92:
        return true;
    default:
        return g >= 79 && g <= 89;
    }
}

// A narrower set than IsGCommand: RecordGCommand stores and sends the letter value G for these
// numbers. G80, G28 or G92 set m_gNumber but leave the stored G as it was.
bool IsModalMotion(int g)
{
    return (g >= 0 && g <= 4) || g == 73 || (g >= 81 && g <= 89);
}

// The modal group of a parse-time G word.
ModalGroup ModalGroupOf(int g)
{
    // G0 to G3 and the one-shot commands belong to no group and yield None. UseModalGroup turns
    // the group into a bit, so two words of one group on a line collide, such as G90 with G91,
    // while G17 G21 G90 pass together.
    switch (g) {
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        return ModalGroup::WorkOffset;
    case 17:
    case 18:
    case 19:
        return ModalGroup::Plane;
    case 40:
    case 41:
    case 42:
        return ModalGroup::RadiusComp;
    case 43:
    case 49:
        return ModalGroup::ToolLength;
    case 61:
    case 62:
    case 64:
        return ModalGroup::PathMode;
    case 20:
    case 21:
        return ModalGroup::Units;
    case 90:
    case 91:
        return ModalGroup::Distance;
    case 50:
    case 51:
        return ModalGroup::Scaling;
    case 68:
    case 69:
        return ModalGroup::Rotation;
    default:
        return ModalGroup::None;
    }
}

// Integer part, clamped so that huge or broken values cannot overflow.
int IntPart(double v)
{
    // NaN and infinity must be caught before the cast, which is undefined for them. INT32_MIN is
    // negative, so the G and M checks refuse it as an unknown number.
    if (!std::isfinite(v))
        return INT32_MIN;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return INT32_MIN;
    // The cast drops the fraction toward zero: 54.9 gives 54 and -0.5 gives 0.
    return static_cast<int>(v);
}

// Formats a catalogue text holding only %c, %s and %1.Nf items with the given values, without handing the
// translated text to printf.
struct FormatArg {
    // The kind tells which of the other members holds the value; FormatCatalogText compares it
    // with the conversion letter before it reads one.
    enum { Char, Text, Number } kind;
    char c = 0;
    std::string text;
    double number = 0.0;
};

// Walks the format once and lets each matching item use up the next argument. With the values X
// and 2.5, "%c=%1.3f" becomes "X=2.500". Since the format can come from a translation, an item
// that does not fit the argument's kind is copied as text instead of reading a wrong value.
std::string FormatCatalogText(const std::string& format, const std::vector<FormatArg>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Once the arguments are used up, the remaining percent signs are copied as ordinary
        // characters.
        if (format[i] != '%' || next >= args.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
            ++j;
        if (j >= format.size()) {
            out += format[i];
            continue;
        }
        const std::string width = format.substr(i + 1, j - i - 1);
        const FormatArg& a = args[next];
        if (format[j] == 'c' && a.kind == FormatArg::Char) {
            out += a.c;
        } else if (format[j] == 's' && a.kind == FormatArg::Text) {
            out += a.text;
        } else if (format[j] == 'd' && a.kind == FormatArg::Number) {
            out += std::to_string(std::llround(a.number));
        } else if (format[j] == 'f' && a.kind == FormatArg::Number) {
            // Only the digits after the point count: "1.3" gives 3 decimals, and an item with no
            // point gets 6. The minimum width before the point is ignored, and the count is capped
            // at 15.
            int decimals = 6;
            const size_t dot = width.find('.');
            if (dot != std::string::npos)
                decimals = std::atoi(width.c_str() + dot + 1);
            out += FormatString("%.*f", std::min(decimals, 15), a.number);
        } else {
            // A mismatch copies the whole item and leaves next where it is, so the same argument
            // is still there for the following item.
            out += format.substr(i, j - i + 1);
            i = j;
            continue;
        }
        ++next;
        i = j;
    }
    return out;
}

FormatArg Ch(char c)
{
    return FormatArg{FormatArg::Char, c, {}, 0.0};
}
FormatArg Txt(const std::string& t)
{
    return FormatArg{FormatArg::Text, 0, t, 0.0};
}
FormatArg Num(double v)
{
    return FormatArg{FormatArg::Number, 0, {}, v};
}

// Starts from zero, so the result is 0 when no axis has a positive velocity. The F word multiplies
// it by 60 to get its upper limit: a largest velocity of 100 allows F up to 6000.
double LargestAxisVelocity()
{
    return ReadAxisParameters([](const AxisParameters& ap) {
        double v = 0.0;
        for (const AxisParams& a : ap.Axis)
            v = std::max(v, a.MaxVelocity);
        return v;
    });
}

} // namespace

// ---------------------------------------------------------------- word reader

int GCodeParser::ReadIndex(int& index, double& value)
{
    // Reads what may be an index or a plain number. True means that index is set and the reader
    // stands on '='; false means that the number was no index and is in value. Callers need both
    // outcomes, because P3 is a value and P3=7 an assignment.
    if (CurrChar() == '[') {
        index = ParseBracketIndex(*this);
        if (CurrChar() != '=')
            ThrowError(ErrorCode::UnexpectedCharacter);
        return true;
    }
    const double v = ReadNumber();
    if (LineIsValid() && CurrChar() == '=') {
        // The index must be a whole number, with a little room for rounding: 5.00005 gives 5 and
        // 5.5 is refused. The floor of -0.5 is -1, so small negative values are refused as well.
        const double down = std::floor(v);
        if (down < 0)
            ThrowError(ErrorCode::NoNegativeNumber);
        if (v - down > 0.0001)
            ThrowError(ErrorCode::NoDecimalPoint);
        if (down > Parameters::MaxVar)
            ThrowError(ErrorCode::IndexOutOfRange);
        index = static_cast<int>(down);
        return true;
    }
    value = v;
    return false;
}

[[gnu::always_inline]] inline bool GCodeParser::ReadWordInline(int& letter, int& index, double& value)
{
    // An index of -1 tells the handlers that the word had none; the P word chooses between the
    // plain and the indexed variable by it.
    index = -1;
    value = 0.0;
    SkipBlanksAndComments();
    if (AtEndOfLine()) {
        letter = 0;
        return false;
    }
    letter = ReadWordLetter();
    // A number out of range does not end the line: in a preview SetAxisWord can swallow that
    // error, and the words after it are still read. With another error code the reading stops
    // here, which ends the loop in ParseLine.
    if (!LineIsValid() && GetErrorCode() != CodeNumber(ErrorCode::NumberOutOfRange))
        return false;
    // Most words are a letter and a number; the letters that may begin a
    // statement, and assignments, go their own way with the frame they need.
    switch (letter) {
    case '#':
    case 'A':
    case 'C':
    case 'E':
    case 'I':
    case 'L':
    case 'N':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'U':
        return ReadStatementWord(letter, index, value);
    default:
        if (CurrChar() == '=')
            return ReadStatementWord(letter, index, value);
        value = ReadNumber();
        return true;
    }
}

// Replaces the placeholders from left to right, and each one takes a semicolon and an expression
// from the program line. For "Depth %d of %f" the text ";3.7;2.5" supplies both values, and %d
// shows 3 because IntPart cuts the fraction. A %t shows the name of the tool with that number, or
// a fixed text when it is not found or has no name.
void GCodeParser::FillPromptPlaceholders(std::string& text)
{
    for (size_t pos = text.find('%'); pos != std::string::npos; pos = text.find('%', pos)) {
        if (!SkipSemicolon(*this))
            ThrowError(ErrorCode::SemicolonExpected);
        const double v = ParseSumExpression(*this);
        const char kind = pos + 1 < text.size() ? text[pos + 1] : '\0';
        std::string value;
        if (kind == 'd') {
            value = std::to_string(IntPart(v));
        } else if (kind == 'f') {
            value = Utils::FormatNumber(v, 9, true);
        } else if (kind == 't') {
            ToolRecord tool;
            if (TheToolTable().GetTool(tool, IntPart(v), -1) && !tool.name.empty())
                value = tool.name;
            else
                value = TextCatalog::Translate("no description");
        } else {
            ThrowError(ErrorCode::FormatNotSupported);
        }
        text.replace(pos, 2, value);
        // A description may hold a '%' of its own.
        pos += value.size();
    }
}

bool GCodeParser::ReadWord(int& letter, int& index, double& value)
{
    return ReadWordInline(letter, index, value);
}

// Called with the letter already taken. It works in a fixed order: words that must be known before
// '=' is looked at, then assignments, then the remaining statement texts, and last a plain number.
// A recognised statement replaces letter with its Stmt code and leaves its operands in members
// such as m_label, m_condition or m_printText.
bool GCodeParser::ReadStatementWord(int& letter, int& index, double& value)
{
    switch (letter) {
    case 'R':
        if (MatchText("ETURN")) {
            // RETURN is handed on as M99, so it takes the path of an M word and collides with
            // another M on the same line.
            letter = 'M';
            value = 99;
            SkipBlanksAndComments();
            return true;
        }
        if (MatchText("EPEAT=")) {
            value = ParseSumExpression(*this);
            letter = StmtRepeat;
            return true;
        }
        if (MatchText("EWIND")) {
            letter = StmtRewind;
            return true;
        }
        break;
    case '#':
        if (CurrChar() == 'I')
            ThrowError(ErrorCode::InputAssignment);
        if (CurrChar() == 'O') {
            NextChar();
            letter = StmtOutput;
        } else {
            letter = StmtAssign;
        }
        if (!ReadIndex(index, value))
            ThrowError(ErrorCode::IndexExpected);
        break;
    case 'P':
        if (MatchText("RINT")) {
            letter = StmtPrint;
            LogMessage(36, "PRINT...");
            SkipBlanks();
            if (CurrChar() == '>') {
                if (!MatchText(">1"))
                    ThrowError(ErrorCode::PrintRedirectionExpected);
                m_printMode = 1;
                if (!SkipSemicolon(*this))
                    ThrowError(ErrorCode::SemicolonExpected);
            } else {
                m_printMode = 0;
            }
            m_printText = ParsePrintArguments(*this);
            return true;
        }
        // For "P=" there is no index to read. Otherwise ReadIndex either finds an index, which may
        // be at most 9, or has already read the number into value.
        if (CurrChar() != '=' && ReadIndex(index, value) && index > 9) {
            index = -1;
            ThrowError(ErrorCode::IndexOutOfRange);
        }
        break;
    default:
        break;
    }

    // Tested before the statement texts below, so "A=..." is an assignment whatever the letter
    // could otherwise begin.
    if (CurrChar() == '=') {
        if (letter == StmtOutput) {
            // An output takes a number from 1 to 999 and a literal state of 0 or 1, read by
            // ReadInt and not as an expression.
            if (index < 1 || index > 999)
                ThrowError(ErrorCode::IndexOutOfRange);
            NextChar();
            const int state = ReadInt();
            if (!LineIsValid() || state < 0 || state > 1)
                ThrowError(ErrorCode::SwitchStateExpected);
            value = state;
            return true;
        }
        NextChar();
        value = ParseSumExpression(*this);
        return true;
    }
    if (letter == StmtAssign || letter == StmtOutput)
        ThrowError(ErrorCode::IndexExpected);

    switch (letter) {
    case 'A': {
        static const char* const asks[] = {"SKBOOL", "SKINT", "SKFLT", "SKMULTI", "SKVAL"};
        // The codes are computed as StmtAskBool + k, so the enumerators must follow one another in
        // the order of this table. Inserting a text here without its enumerator would shift the
        // ones after it.
        for (int k = 0; k < 5; ++k) {
            if (MatchText(asks[k])) {
                letter = StmtAskBool + k;
                SkipBlanks();
                if (letter != StmtAskMulti) {
                    std::string text;
                    ReadString(text);
                    m_printText = TextCatalog::Translate(text);
                    // Without values after it, a '%' in the text is shown as it stands.
                    SkipBlanks();
                    if (CurrChar() == ';')
                        FillPromptPlaceholders(m_printText);
                } else {
                    // Title; image; message; field text; then one expression per %d or %f placeholder.
                    std::string title, image, message, field;
                    ReadString(title);
                    if (!SkipSemicolon(*this))
                        ThrowError(ErrorCode::SemicolonExpected);
                    ReadString(image);
                    if (!SkipSemicolon(*this))
                        ThrowError(ErrorCode::SemicolonExpected);
                    ReadString(message);
                    if (!SkipSemicolon(*this))
                        ThrowError(ErrorCode::SemicolonExpected);
                    ReadString(field);
                    m_label = title.empty() ? TextCatalog::Translate("Please confirm") : TextCatalog::Translate(title);
                    m_file = image;
                    // Both texts are translated first and filled afterwards, message before field.
                    // The expressions on the line must come in that order, since
                    // FillPromptPlaceholders consumes them as it goes. Unlike the other prompts, a
                    // placeholder here must have its expression.
                    std::string texts[2] = {TextCatalog::Translate(message), TextCatalog::Translate(field)};
                    for (std::string& t : texts)
                        FillPromptPlaceholders(t);
                    m_messageText = texts[0];
                    m_printText = texts[1];
                }
                return true;
            }
        }
        break;
    }
    case 'C':
        if (MatchText("ALL")) {
            letter = StmtCall;
            SkipBlanksAndComments();
            std::string t;
            ReadString(t);
            const size_t at = t.find('@');
            if (at != std::string::npos) {
                m_label = t.substr(0, at);
                m_file = t.substr(at + 1);
            } else {
                m_label = "$mode";
                m_file = t;
            }
            return true;
        }
        if (MatchText("LS")) {
            letter = StmtCls;
            return true;
        }
        break;
    case 'E':
        if (MatchText("NDIF")) {
            letter = StmtEndif;
            return true;
        }
        if (MatchText("LSE")) {
            letter = StmtElse;
            return true;
        }
        if (MatchText("XIT")) {
            letter = StmtExit;
            return true;
        }
        break;
    case 'I':
        if (MatchText("F")) {
            letter = StmtIf;
            SkipBlanks();
            ParseCondition(*this, m_condition);
            SkipBlanks();
            if (!MatchText("THEN"))
                ThrowError(ErrorCode::MissingThen);
            return true;
        }
        break;
    case 'L':
        if (MatchText("OGFILE")) {
            letter = StmtLogfile;
            SkipBlanks();
            ReadString(m_printText);
            // The mode after the semicolon is optional and counts as 0 when it is left out.
            m_printMode = SkipSemicolon(*this) ? ReadInt() : 0;
            return true;
        }
        break;
    case 'N':
        if (MatchText("EXT")) {
            letter = StmtNext;
            return true;
        }
        break;
    case 'P':
        // Nothing is left to read: when no '=' follows, ReadIndex above has already consumed the
        // number and put it in value. Falling through to ReadNumber would look for a second one.
        return true;
    case 'Q':
        if (MatchText("UIET")) {
            letter = StmtQuiet;
            return true;
        }
        break;
    case 'S':
        if (MatchText("KIP")) {
            letter = StmtSkip;
            SkipBlanksAndComments();
            m_tokenStart = GetColumn();
            if (!ReadName(m_label))
                ThrowError(ErrorCode::MissingSkipLabel);
            // The mark is taken after the label has been read, so it stands behind the name and
            // not in front of it.
            m_skipMark = GetMark();
            return true;
        }
        break;
    case 'U':
        if (MatchText("NTIL")) {
            letter = StmtUntil;
            SkipBlanksAndComments();
            ParseCondition(*this, m_condition);
            return true;
        }
        break;
    default:
        break;
    }
    value = ReadNumber();
    return true;
}

// Reads real words until one is not N, then goes back to the line it started on. A line holding
// just a line number counts as empty. Reading a statement writes its operands to members such as
// m_label or m_printText, so a caller must not rely on their earlier contents.
bool GCodeParser::LineIsEmpty()
{
    const int line = GetLineNumber();
    bool empty = true;
    int letter = 0, index = -1;
    double value = 0.0;
    while (ReadWord(letter, index, value)) {
        if (letter != 'N') {
            empty = false;
            break;
        }
    }
    GotoLine(line);
    return empty;
}

// ---------------------------------------------------------------- line parsing

namespace {

// Takes capital letters; 'A' is bit 0 and 'Z' bit 25, so a set of letters fits one 32-bit word and
// can be tested with a shift.
constexpr uint32_t LetterBit(char c)
{
    return 1u << (c - 'A');
}

// The letters HandleWord takes as axis words.
constexpr uint32_t AxisWordLetters = LetterBit('A') | LetterBit('B') | LetterBit('C') | LetterBit('U') |
                                     LetterBit('W') | LetterBit('X') | LetterBit('Y') | LetterBit('Z');
// The letters whose word ReadWordInline reads as the letter and a number
// when a digit, sign or point follows: the axis letters and every other
// letter that begins no statement.
constexpr uint32_t PlainWordLetters = AxisWordLetters | LetterBit('D') | LetterBit('F') | LetterBit('G') |
                                      LetterBit('H') | LetterBit('J') | LetterBit('K') | LetterBit('M') |
                                      LetterBit('O') | LetterBit('T') | LetterBit('V');

} // namespace

// Either takes a complete word or returns false with the reader's position unchanged, because
// ParseLine then calls ReadWordInline on the same text. Nothing may be moved before the last test
// has passed.
[[gnu::always_inline]] inline bool GCodeParser::ReadPlainWord(char& letter, double& value)
{
    // A letter of those after one blank or none, followed by a digit, sign or
    // point: no comment, statement or '=' to look for. It is read as
    // ReadWordInline would; anything else is left to it.
    if (m_endOfLine || !m_lineValid)
        return false;
    const char* const start = m_curr;
    const char* p = start;
    if (*p == ' ')
        ++p;
    // The unsigned subtraction turns characters below 'A' into very large numbers, so the single
    // comparison with 26 refuses both sides of the alphabet, lower-case letters included.
    const unsigned index = static_cast<unsigned char>(*p) - unsigned{'A'};
    if (index >= 26 || (PlainWordLetters >> index & 1u) == 0)
        return false;
    // A, C and U are in the set although ASKINT, CALL and UNTIL begin with them: with a digit,
    // sign or point next, the word cannot be one of those.
    const char next = p[1];
    if (!((next >= '0' && next <= '9') || next == '-' || next == '+' || next == '.'))
        return false;
    letter = *p;
    const int letterColumn = m_column + static_cast<int>(p - start);
    m_tokenStart = letterColumn;
    // ReadNumber, taken inline here: the reader moves once, to the number's end.
    if (const char* end = ScanQuickNumber(p + 1, true, true, value)) {
        SkipTo(end);
        return true;
    }
    // Past the letter: the next character is no line end.
    m_curr = p + 1;
    m_column = letterColumn + 1;
    value = ScanNumberFully(true, true);
    return true;
}

// Makes g the line's command. The G bit is set even when nothing is sent, since later words and
// the duplicate check ask WordGiven('G') together with m_gNumber.
inline void GCodeParser::RecordGCommand(int g)
{
    m_gNumber = g;
    SetWordGiven('G');
    if (!m_skipTool && IsModalMotion(g)) {
        if (LogFilter::Pass(0x22))
            LogMessage(0x22, "SetVariable() G=%d", g);
        SetLetterAndSend('G', g);
    }
}

[[gnu::always_inline]] inline bool GCodeParser::TakeMoveG(double value)
{
    // The integer part is the G number, as HandleOtherWord takes it.
    if (!(value >= 0.0 && value < 4.0) || WordGiven('G'))
        return false;
    RecordGCommand(static_cast<int>(value));
    return true;
}

// Runs through the line from left to right and lets each word act at once, so order matters: in
// "X1 G20 Y1" after G21, X is 1 and Y is 25.4. Plain words go by ReadPlainWord, the rest by
// ReadWordInline and HandleWord. The masks cleared here are what the duplicate checks and the line
// rules look at, so they cover one line.
void GCodeParser::ParseLine()
{
    m_wordMask = 0;
    m_statementFlags = 0;
    m_groupMask = 0;
    m_rawR = 0.0;
    int letter = 0, index = -1;
    double value = 0.0;
    // What holds for a run of plain axis words: nothing they do changes it,
    // so it is asked once per run, not once per word; null: not asked yet.
    const LimitsCache* plain = nullptr;
    for (;;) {
        char word = 0;
        if (ReadPlainWord(word, value)) {
            if ((AxisWordLetters >> (word - 'A') & 1u) == 0) {
                // Another word may change what the shortcut relies on, such as G91, G20 or G10, so
                // the limits must be asked for again before the next axis word.
                plain = nullptr;
                if (word != 'G' || !TakeMoveG(value))
                    HandleOtherWord(word, -1, value);
                continue;
            }
            if (plain == nullptr)
                plain = PlainAxisLimits();
            // SetPlainAxisWord changes nothing when it declines, so SetAxisWord can start over
            // with the raw value and produce the adjustment or the error.
            if (plain == nullptr || !SetPlainAxisWord(*plain, word, value)) {
                plain = nullptr;
                SetAxisWord(word, value);
            }
            continue;
        }
        plain = nullptr;
        if (!ReadWordInline(letter, index, value))
            break;
        HandleWord(letter, index, value);
    }
    // R is a radius only for arcs; the G word may follow it on the line, so scale it once the line is read.
    if (WordGiven('R')) {
        if (m_gNumber == 2 || m_gNumber == 3)
            m_own->SetLetterVar('R', m_rawR * m_unitFactor);
        else
            SetLetterAndSend('R', m_rawR);
    }
}

// Returns null when an axis word needs the full treatment of SetAxisWord. The G bit is tested
// along with m_gNumber because the number outlasts the line: a G92 on an earlier line must not
// switch off the shortcut.
const GCodeParser::LimitsCache* GCodeParser::PlainAxisLimits()
{
    // Limits known, absolute, no transformation, no G10 or G92 on the line.
    const LimitsCache* limits = CurrentLimits();
    if (limits == nullptr || m_incremental || m_own->TransformationIsActive() ||
        (WordGiven('G') && (m_gNumber == 10 || m_gNumber == 92)))
        return nullptr;
    return limits;
}

[[gnu::always_inline]] inline bool GCodeParser::SetPlainAxisWord(const LimitsCache& limits, char letter, double value)
{
    // Not a drum letter, given once and within the limits: what SetAxisWord does then, without its frame.
    const int i = letter - 'A';
    const int ch = limits.channel[i];
    if (WordGiven(letter) || limits.drum[i] || ch < 0)
        return false;
    // The limits are machine positions, so the offset is taken off them before comparing. With
    // limits 0 to 500 and an offset of 100, programmed values from -100 to 400 are accepted. The
    // negated test sends NaN to the slow path.
    const double v = value * m_unitFactor;
    const double off = m_own->GetActiveTrans()->GetTotalOffset(ch);
    if (!(v >= limits.min[ch] - off && v <= limits.max[ch] - off))
        return false;
    SetWordGiven(letter);
    m_own->SetLetterVar(letter, v);
    m_targetPos[ch] = v;
    return true;
}

[[gnu::always_inline]] inline void GCodeParser::SetAxisWordInline(char letter, double value)
{
    if (const LimitsCache* limits = PlainAxisLimits(); limits == nullptr || !SetPlainAxisWord(*limits, letter, value))
        SetAxisWord(letter, value);
}

[[gnu::always_inline]] inline void GCodeParser::HandleWord(int letter, int index, double value)
{
    // Most words of a program are axis words: they go straight on, without
    // the frame that the other words' handling needs.
    switch (letter) {
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'W':
    case 'X':
    case 'Y':
    case 'Z':
        SetAxisWordInline(static_cast<char>(letter), value);
        return;
    default:
        HandleOtherWord(letter, index, value);
        return;
    }
}

// Handles the words that are not plain axis words, and acts on most of them immediately.
// Duplicates are refused by the word bits, either directly or inside CheckWordRange. Statements
// mostly set a flag here, as their operands were stored while the word was read.
void GCodeParser::HandleOtherWord(int letter, int index, double value)
{
    switch (letter) {
    case 'N':
        // A line number must come before the words and statements that leave a bit behind. N sets
        // its own bit, so a second N is refused too.
        if (m_wordMask != 0 || m_statementFlags != 0)
            ThrowError(ErrorCode::LineNumberNotAllowed);
        m_own->SetLetterVar('N', value);
        SetWordGiven('N');
        return;
    case 'G': {
        const int g = IntPart(value);
        // G0 to G3, on nearly every line of a program, are motions of no other group.
        if (g < 0 || g > 3) {
            const ModalGroup group = ModalGroupOf(g);
            // Most modal words act here and leave the G bit alone, so "G90 G54 G1" is one command
            // with two modal words. G51 and G68 are held back because they need the other words of
            // the line: they claim their group here and are then recorded as the command.
            if (group != ModalGroup::None && g != 51 && g != 68) {
                if (g == 41 || g == 42)
                    CheckNoRadiusComp(false);
                UseModalGroup(group);
                HandleModalG(g);
                return;
            }
            if (g == 51 || g == 68)
                UseModalGroup(group);
            else if (g == 71 || g == 94 || g == 97)
                return;
            else if (!IsGCommand(g))
                ThrowError(ErrorCode::UnknownGCode);
        }
        if (WordGiven('G'))
            ThrowError(ErrorCode::MultipleGCommands);
        RecordGCommand(g);
        return;
    }
    case 'M': {
        if (WordGiven('M'))
            ThrowError(ErrorCode::MultipleMCommands);
        const int m = IntPart(value);
        m_mNumber = m;
        SetWordGiven('M');
        if (!AcceptedM(m))
            ThrowError(ErrorCode::UnknownMCode);
        return;
    }
    case 'S': {
        if (WordGiven('S'))
            ThrowError(ErrorCode::MultipleSCommands);
        // The order counts: first the override by the settings or the tool, then the tool's own
        // maximum, then the range from the settings. With a tool maximum of 18000, S24000 becomes
        // 18000 with a message before the range is checked. S0 is exempt from the override.
        if (value != 0.0 && m_toolSOverride)
            value = TheGeneralSettings()->DoReplaceS ? TheGeneralSettings()->ReplaceSby : m_toolDefaultS;
        if (m_toolMaxS != 0.0 && value > m_toolMaxS) {
            value = m_toolMaxS;
            Print(FormatCatalogText(TextCatalog::Translate("S limited to max. RPM of tool = %f"), {Num(m_toolMaxS)}));
        }
        const auto [minS, maxS] =
            ReadGeneralSettings([](const GeneralSettings& g) { return std::pair(g.MinS, g.MaxS); });
        CheckWordRange('S', value, minS, maxS);
        StateCmd cmd('S', 0);
        cmd.arg = value;
        m_head->AddCmd(cmd);
        return;
    }
    case 'T':
        if (WordGiven('T'))
            ThrowError(ErrorCode::MultipleTCommands);
        CheckWordRange('T', value, 0, 99999999);
        return;
    case 'F':
        // With the override active an F word is dropped without a range check, and its word bit
        // stays unset.
        if (m_toolFOverride)
            return;
        value *= m_unitFactor;
        CheckWordRange('F', value, 0.01 * 60.0, LargestAxisVelocity() * 60.0);
        SetLetterAndSend('F', value);
        return;
    case 'H':
        CheckWordRange('H', value, 0, 3600);
        SetLetterAndSend('H', value);
        return;
    case 'I':
    case 'J':
    case 'K':
        if (letter == 'I')
            m_rawI = value;
        else if (letter == 'J')
            m_rawJ = value;
        // Two different values are stored on purpose of the order: the machine command carries the
        // raw number, then the next call overwrites the parser's own variable with the scaled one.
        // I2 in inches is sent as 2 and kept as 50.8, which SelectScaling later divides back.
        SetLetterAndSend(static_cast<char>(letter), value);
        SetWordUnlimited(static_cast<char>(letter), value * m_unitFactor);
        return;
    case 'R':
        if (WordGiven('R'))
            ThrowError(ErrorCode::VariableSetTwice);
        // Neither stored as a letter nor sent yet: ParseLine does that at the end of the line,
        // when it knows whether the command is an arc.
        m_rawR = value;
        SetWordGiven('R');
        return;
    case 'L': {
        m_lNumber = IntPart(value);
        // An L word must stand alone apart from a line number. The exception is L2 after G10 on
        // the same line. A second L is caught as well, since the first one has set its bit.
        const bool others = (m_wordMask & ~(1u << ('N' - 'A'))) != 0 || m_statementFlags != 0;
        if (others) {
            if (m_lNumber == 2 && m_gNumber == 10 && WordGiven('G')) {
                SetWordGiven('L');
                return;
            }
            ThrowError(ErrorCode::LNeedsOwnLine);
        }
        switch (m_lNumber) {
        case 0:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
            SetWordGiven('L');
            SyncWithMachine();
            return;
        case 2:
            if (m_gNumber == 10) {
                SetWordGiven('L');
                return;
            }
            break;
        default:
            break;
        }
        ThrowError(ErrorCode::UnknownLCode);
    }
    case 'P':
        SetWordGiven('P');
        if (index >= 0)
            SetIndexVarAndSend('P', index, value);
        else
            SetLetterAndSend('P', value);
        return;
    case 'D':
        if (TheGeneralSettings()->IgnoreD)
            return;
        SetWordGiven('D');
        SetLetterAndSend('D', value);
        return;
    case 'Q':
        SetWordGiven('Q');
        SetLetterAndSend('Q', value);
        return;
    case 'O':
        ThrowError(ErrorCode::OCodeNotAllowed);
    case 'V':
        // On a plasma cutter V is a setting with its own range and is sent straight away. The word
        // bit is cleared again, so V does not count as given on this line. On other machines it is
        // an ordinary axis word.
        if (TheGeneralSettings()->MachineType == MachineKinds::PlasmaCutter) {
            CheckWordRange('V', value, 0, 10 * TheGeneralSettings()->ThcDivider);
            SetLetterAndSend('V', m_own->GetLetterVar('V'));
            ClearWordGiven('V');
            return;
        }
        SetAxisWord('V', value);
        return;
    case StmtAssign:
        SetIndexVarAndSend('#', index, value);
        // Writing this variable also selects the offset: a value of 1 becomes 54 and acts like
        // G54.
        if (index == SysVar::WorkOffsetNumber)
            SelectWorkOffset(IntPart(value + 53));
        return;
    case StmtOutput:
        // The output number shares m_mNumber with the M words; the StmtOutput flag tells the two
        // apart.
        m_mNumber = index;
        m_outputState = IntPart(value) != 0;
        SetStatementFlag(StmtOutput);
        return;
    case StmtRepeat:
        SetStatementFlag(StmtRepeat);
        m_repeatCount = IntPart(value);
        return;
    case StmtUntil:
        // UNTIL must follow its G1 or G4 on the line, because the command is checked at the moment
        // UNTIL is read.
        if (!WordGiven('G') || (m_gNumber != 1 && m_gNumber != 4))
            ThrowError(ErrorCode::UntilOnlyG1G4);
        SetStatementFlag(StmtUntil);
        return;
    default:
        // The range test relies on the order of the Stmt enumerators: a statement placed between
        // StmtCall and StmtCls is flagged here without a case of its own.
        if (letter >= StmtCall && letter <= StmtCls) {
            SetStatementFlag(letter);
            return;
        }
        ThrowError(ErrorCode::UnsupportedVariable);
    }
}

void GCodeParser::HandleModalG(int g)
{
    switch (g) {
    case 17:
    case 18:
    case 19:
        // Gives 0, 1 and 2 for G17, G18 and G19; SelectRotation derives its axis from these
        // numbers.
        m_plane = g - 17;
        return;
    case 20:
    case 21:
        SetUnits(g == 20);
        return;
    case 40:
    case 41:
    case 42:
        SelectRadiusComp(g);
        return;
    case 43:
    case 49:
        SetToolLengthComp(g == 43);
        return;
    case 50:
        SelectScaling(false);
        return;
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        if (g == 53) {
            m_nonModalG53 = true;
            m_g53CommandDone = false;
            // The number of the current offset has to be saved before SelectWorkOffset below
            // replaces it. With transformation number 1 active, 54 is kept.
            m_prevOffsetG = 53 + m_own->GetCurrTransNum();
            LogMessage(0x803, "ParseLine G53");
        }
        LogMessage(0x8003, "SetOffset code=%d", g);
        SelectWorkOffset(g);
        m_offsetIndex = g - 53;
        ReadbackPos();
        return;
    case 61:
    case 62:
    case 64:
        // G62 and G64 give the same mode command; G61 clears the bit.
        SendModeCommand(MsbPathMode, g != 61, 62);
        return;
    case 69:
        SelectRotation(false);
        return;
    case 90:
    case 91:
        SetIncremental(g == 91);
        return;
    default:
        return;
    }
}

// The factor holds for words read from here on; values already taken from the line are not
// converted again. Lengths are kept in millimetres, hence 25.4 for inches.
void GCodeParser::SetUnits(bool inch)
{
    m_unitFactor = inch ? 25.4 : 1.0;
    SendModeCommand(MsbInchUnits, inch, 20);
}

// G40 ends an active compensation and does nothing otherwise. G41 and G42 refuse to start on top
// of one that is active, and pass side 1 or 2 to Start. A D word counts as the diameter only if it
// was read earlier on the same line; without it the current tool's diameter is used.
void GCodeParser::SelectRadiusComp(int g)
{
    if (g == 40) {
        if (m_radiusComp && m_radiusComp->IsActive()) {
            m_radiusComp->Start(*this, 0, &m_head, 0.0, false);
            m_head->AddCmd(StateCmd('G', 40));
        }
        return;
    }
    CheckNoRadiusComp(false);
    const double diameter = WordGiven('D') ? m_own->GetLetterVar('D') : m_own->GetVar(SysVar::ToolDiameter);
    // A radius below the tolerance starts nothing and sends no command, so the program runs on its
    // programmed path.
    if (diameter / 2.0 < PositionTolerance())
        return;
    if (!m_radiusComp)
        m_radiusComp = std::make_shared<RadiusComp>();
    m_radiusComp->SetLine(m_head->GetLine());
    m_radiusComp->Start(*this, g - 40, &m_head, diameter / 2.0, false);
    m_head->AddCmd(StateCmd('G', g));
    m_compOnMark = GetMark();
}

void GCodeParser::CheckNoRadiusComp(bool resume)
{
    // Both the mode bits and the object are asked, and either is enough to refuse. The flag resume
    // changes just which error is raised.
    if (m_own->GetModeBit(MsbRadiusCompLeft) || m_own->GetModeBit(MsbRadiusCompRight) ||
        (m_radiusComp && m_radiusComp->IsActive()))
        ThrowError(resume ? ErrorCode::ResumeInsideRadiusComp : ErrorCode::RadiusCompActive);
}

void GCodeParser::UseModalGroup(ModalGroup group)
{
    const uint32_t bit = 1u << static_cast<int>(group);
    if ((m_groupMask & bit) != 0)
        ThrowError(ErrorCode::MultipleGCommands);
    m_groupMask |= bit;
}

// Switching on reads the stored letters, so the words of the G51 line must have been taken before
// the call. WaitForMachine comes first, because the machine's own transformation is changed in
// place. Both states are then told that the offset changed, and the position is read back.
void GCodeParser::SelectScaling(bool on)
{
    WaitForMachine();
    Transformation* t = m_machine->GetActiveTrans();
    if (on) {
        const XyzVector centre(m_own->GetLetterVar('X'), m_own->GetLetterVar('Y'), m_own->GetLetterVar('Z'));
        double f[3];
        // P sets one factor for the three axes and takes precedence over I, J and K, which
        // otherwise must all be given.
        if (WordGiven('P')) {
            f[0] = f[1] = f[2] = m_own->GetLetterVar('P');
        } else {
            if (!WordGiven('I') || !WordGiven('J') || !WordGiven('K'))
                ThrowError(ErrorCode::ScaleUndefined);
            // A scale factor has no unit, but the I, J and K words were stored as lengths. In inch
            // mode I2 is held as 50.8 and the division restores 2.
            f[0] = m_own->GetLetterVar('I') / m_unitFactor;
            f[1] = m_own->GetLetterVar('J') / m_unitFactor;
            f[2] = m_own->GetLetterVar('K') / m_unitFactor;
        }
        if (t != nullptr && !t->SetScaling(f[0], f[1], f[2], centre))
            ThrowError(ErrorCode::NumberOutOfRange);
    } else if (t != nullptr) {
        t->ClearScaling();
    }
    m_machine->PublishTrans();
    SendModeCommand(MsbScaling, on, 51);
    m_own->SetOffsetChanged();
    m_machine->SetOffsetChanged();
    ReadbackPos();
}

// Follows the same steps as SelectScaling. Switching on needs R and the centre in the stored
// letters; ParseLine stores R after the last word, so the call must come after the whole line has
// been read.
void GCodeParser::SelectRotation(bool on)
{
    WaitForMachine();
    Transformation* t = m_machine->GetActiveTrans();
    if (on) {
        if (!WordGiven('R'))
            ThrowError(ErrorCode::RotationAngleMissing);
        const XyzVector centre(m_own->GetLetterVar('X'), m_own->GetLetterVar('Y'), m_own->GetLetterVar('Z'));
        // The rotation axis is the one perpendicular to the plane: plane 0 turns about axis 2,
        // plane 1 about axis 1 and plane 2 about axis 0.
        const int axis = m_plane == 0 ? 2 : (m_plane == 1 ? 1 : 0);
        if (t != nullptr && !t->SetRotation(axis, m_own->GetLetterVar('R'), centre))
            ThrowError(ErrorCode::NumberOutOfRange);
    } else if (t != nullptr) {
        t->ClearRotation();
    }
    m_machine->PublishTrans();
    SendModeCommand(MsbRotation, on, 68);
    m_own->SetOffsetChanged();
    m_machine->SetOffsetChanged();
    SyncWithMachine();
}

// Keeps two states in step: the parser's own copy changes now, so later expressions on the line
// can see the value, and the queued command carries it to the machine. The index -1 marks a letter
// without an index.
void GCodeParser::SetLetterAndSend(char letter, double value)
{
    m_own->SetLetterVar(letter, value);
    StateCmd cmd(letter, -1);
    cmd.arg = value;
    m_head->AddCmd(cmd);
}

void GCodeParser::SetIndexVarAndSend(char letter, int index, double value)
{
    m_own->SetLetterIndexVar(letter, index, value);
    StateCmd cmd(letter, index);
    cmd.arg = value;
    m_head->AddCmd(cmd);
}

// Lifts the limits but keeps the rest of CheckWordRange: the duplicate check, the word bit and the
// storing. An infinite value still fails, as it lies beyond DBL_MAX.
void GCodeParser::SetWordUnlimited(char letter, double value)
{
    CheckWordRange(letter, value, -DBL_MAX, DBL_MAX);
}

// The values arrive in millimetres and are shown in inches, with five decimals, when the display
// setting and the program both use inches. S is a speed and not a length, so it is not converted.
void GCodeParser::PrintRangeMessage(char letter, double value, double limit, bool above)
{
    const bool inch = TheGeneralSettings()->DisplayInch && m_unitFactor > 1.0 && letter != 'S';
    std::string format;
    if (inch) {
        value /= 25.4;
        limit /= 25.4;
        format = above ? TextMark("%c=%1.5f is above upper limit of %1.5f")
                       : TextMark("%c=%1.5f is below lower limit of %1.5f");
    } else {
        format = above ? TextMark("%c=%1.3f is above upper limit of %1.3f")
                       : TextMark("%c=%1.3f is below lower limit of %1.3f");
    }
    Print(FormatCatalogText(TextCatalog::Translate(format), {Ch(letter), Num(value), Num(limit)}));
}

// Marks the word as given, then stores the value or a limited one and hands the result back
// through value. The limits themselves are allowed. When it throws, value is unchanged, which
// SetAxisWord needs to tell which limit was crossed.
void GCodeParser::CheckWordRange(char letter, double& value, double min, double max)
{
    if (WordGiven(letter))
        ThrowError(ErrorCode::VariableSetTwice);
    SetWordGiven(letter);
    double result = value;
    bool out = value < min || value > max;
    if (out && letter == 'Z' && IsPreview() && TheGeneralSettings()->ignoreZPreview)
        out = false;
    if (out) {
        const bool above = value > max;
        const double limit = above ? max : min;
        // Too high a feed or speed is cut to the maximum, with the message printed once until the
        // reported flag is reset. Too low a value is an error.
        if (letter == 'F' || letter == 'S') {
            bool& reported = letter == 'F' ? m_feedLimitReported : m_speedLimitReported;
            if (above) {
                result = max;
                if (!reported) {
                    reported = true;
                    PrintRangeMessage(letter, value, limit, true);
                }
            } else {
                PrintRangeMessage(letter, value, limit, false);
                ThrowError(ErrorCode::NumberOutOfRange);
            }
        } else if (StatementGiven(StmtUntil) && std::string("ABCUVWXYZ").find(letter) != std::string::npos) {
            const double cur = m_own->GetLetterVar(letter);
            if (value < min && cur > min)
                result = min;
            else if (value > max && cur < max)
                result = max;
            else
                ThrowError(ErrorCode::NumberOutOfRange);
        } else {
            if (m_rangeErrors == 0)
                PrintRangeMessage(letter, value, limit, above);
            ThrowError(ErrorCode::NumberOutOfRange);
        }
    }
    m_own->SetLetterVar(letter, result);
    value = result;
}

// Spells out the sum that crossed the limit. The offset passed in includes the tool length, which
// is subtracted to show it separately. For Z-60 under G54 with a total offset of 10 and a tool
// length of 30, the text shows an offset of -20, a tool length of 30 and a sum of -50.
void GCodeParser::ExplainFirstRangeError(char letter, int channel, double value, double offset, bool above)
{
    const int g = 53 + m_own->GetCurrTransNum();
    const double toolLength = letter == 'Z' && m_own->GetModeBit(MsbToolLengthComp) ? m_own->GetToolLength() : 0.0;
    const double s = TheGeneralSettings()->DisplayInch && m_unitFactor > 1.0 ? 1.0 / m_unitFactor : 1.0;
    const double limit = above ? m_own->GetAxisMax(channel) : m_own->GetAxisMin(channel);
    const std::string sign = above ? ">" : "<";
    std::string offsetPart;
    // Under G53 this part stays empty and its %s vanishes from the text.
    if (g != 53)
        offsetPart = FormatCatalogText(TextCatalog::Translate("+ offset (G%d) %1.3f "),
                                       {Num(g), Num((offset - toolLength) * s)});
    std::string text;
    if (toolLength != 0.0) {
        text = FormatCatalogText(TextCatalog::Translate("%c=%1.3f %s+ tool length %1.3f = %1.3f %c axis limit %1.3f"),
                                 {Ch(letter), Num(value * s), Txt(offsetPart), Num(toolLength * s),
                                  Num((value + offset) * s), Ch(sign[0]), Num(limit * s)});
    } else {
        text = FormatCatalogText(
            TextCatalog::Translate("%c=%1.3f %s= %1.3f %c axis limit %1.3f"),
            {Ch(letter), Num(value * s), Txt(offsetPart), Num((value + offset) * s), Ch(sign[0]), Num(limit * s)});
    }
    Print(text);
}

// Hands out the cached limits while the settings object, the state object and the state's limits
// epoch are the ones they were built from. Without pinned settings it returns null, and callers
// read each setting separately.
const GCodeParser::LimitsCache* GCodeParser::CurrentLimits()
{
    const SettingsPin* pin = SettingsPin::Current();
    if (pin == nullptr)
        return nullptr;
    if (&pin->Get() == m_limits.settings.get() && m_own.get() == m_limits.state &&
        m_own->GetLimitsEpoch() == m_limits.stateEpoch)
        return &m_limits;
    return RebuildLimits();
}

const GCodeParser::LimitsCache* GCodeParser::RebuildLimits()
{
    LimitsCache& c = m_limits;
    // The cache keeps hold of the settings it was built from, so their address can serve as the
    // key: a newer snapshot cannot take the same address while this one is held.
    c.settings = SettingsPin::Current()->Shared();
    c.state = m_own.get();
    c.stateEpoch = m_own->GetLimitsEpoch();
    const AxisParameters& ap = *c.settings->axes;
    for (int i = 0; i < 26; ++i) {
        const char letter = static_cast<char>('A' + i);
        c.channel[i] = static_cast<int8_t>(c.settings->mapping->GetChannelOfLetter(letter));
        // The same rule stands in SetAxisWord for the case without a cache; both must be changed
        // together, or a word would be treated differently depending on whether settings are
        // pinned.
        c.drum[i] = ap.DrumEngraving && ((ap.DrumAxis == 0 && letter == 'Y') || (ap.DrumAxis == 1 && letter == 'X'));
    }
    for (int ch = 0; ch < 9; ++ch)
        m_own->GetAxisLimits(ch, c.min[ch], c.max[ch]);
    double min[3], max[3];
    m_own->GetXyzLimits(min, max);
    const double tol = PositionTolerance();
    for (int i = 0; i < 3; ++i) {
        // The box is widened by the tolerance on each side, so that a point lying on a limit is
        // not refused for a rounding error.
        c.boxLow[i] = min[i] - tol;
        c.boxHigh[i] = max[i] + tol;
    }
    c.keepOut = c.settings->general->AtcHasKeepout;
    return &c;
}

// The complete path for an axis word: drum replacement, channel, units, incremental sum, then
// limits. The target position is written last, so a word that throws leaves its channel's target
// as it was.
void GCodeParser::SetAxisWord(char letter, double value)
{
    const LimitsCache* limits = CurrentLimits();
    const bool drumWord =
        limits != nullptr ? limits->drum[letter - 'A'] : ReadAxisParameters([&](const AxisParameters& ap) {
            return ap.DrumEngraving && ((ap.DrumAxis == 0 && letter == 'Y') || (ap.DrumAxis == 1 && letter == 'X'));
        });
    // On a drum a length along the surface becomes an angle, Y turning A and X turning B. With a
    // diameter of 50 the circumference is about 157.08, so Y78.54 becomes A180. The tool change
    // and homing macros keep the real axes.
    if (drumWord && !m_toolChangeMacro && !m_homingMacro && TheGeneralSettings()->DefaultRotDia > 0.0) {
        const char replaced = letter;
        letter = replaced == 'Y' ? 'A' : 'B';
        value *= 360.0 / (M_PI * TheGeneralSettings()->DefaultRotDia);
        // The first drum word also puts the replaced axis at zero, both as target and as letter
        // value. Later ones leave it alone while m_drumSeen stays set.
        if (!m_drumSeen) {
            m_drumSeen = true;
            const int rc = TheAxisMapping()->GetChannelOfLetter(replaced);
            if (rc >= 0)
                m_targetPos[rc] = 0.0;
            SetWordUnlimited(replaced, 0.0);
        }
    }
    const int ch = limits != nullptr
                       ? limits->channel[letter - 'A']
                       : ReadAxisMapping([&](const AxisMapping& m) { return m.GetChannelOfLetter(letter); });
    if (ch < 0)
        ThrowError(ErrorCode::AxisNotSupported);
    value *= m_unitFactor;
    // The step is kept separately and the sum becomes the absolute target: with the target at 10,
    // X2.5 under G91 gives 12.5. From here on value is absolute, as the limit checks expect.
    if (m_incremental) {
        m_increments[ch] = value;
        value += m_targetPos[ch];
    }
    // G10 and G92 name coordinates, not a point to move to: the soft limits do not bound them.
    if (m_own->TransformationIsActive() || (WordGiven('G') && (m_gNumber == 10 || m_gNumber == 92))) {
        SetWordUnlimited(letter, value);
    } else {
        double off = 0.0, min = 0.0, max = 0.0;
        if (limits != nullptr) {
            // GetCurrAxisOffset without its checks: no transformation is active and ch is a channel.
            off = m_own->GetActiveTrans()->GetTotalOffset(ch);
            min = limits->min[ch];
            max = limits->max[ch];
        } else {
            m_own->GetAxisOffsetAndLimits(ch, off, min, max);
        }
        const double lo = min - off, hi = max - off;
        try {
            // A word given once and within the limits, as nearly every one is, needs no more.
            if (!WordGiven(letter) && value >= lo && value <= hi) {
                SetWordGiven(letter);
                m_own->SetLetterVar(letter, value);
            } else {
                CheckWordRange(letter, value, lo, hi);
            }
        } catch (const Error_t& e) {
            // Only a range error can be forgiven, and only in a preview that does not stop on
            // errors. Errors such as a word given twice go on to the caller.
            if (!e.Is(ErrorCode::NumberOutOfRange))
                throw;
            // Marks the start of a run of faulty lines: neither the previous line nor an earlier
            // word of this one had a range error.
            if (!m_rangeErrorPrevLine && !m_rangeErrorThisLine && IsPreview())
                m_head->SetErrorMark(true);
            m_rangeErrorThisLine = true;
            if (m_rangeErrors++ == 0) {
                const bool above = value > hi;
                // Channel and side share one number: channel 2 gives 258 above the upper limit and
                // 514 below the lower one.
                m_firstRangeFlags = ch + (above ? 256 : 512);
                ExplainFirstRangeError(letter, ch, value, off, above);
                if (!IsPreview() || TheGeneralSettings()->StopOnError)
                    throw;
                RecordErrorMessage(e);
            } else if (!IsPreview() || TheGeneralSettings()->StopOnError) {
                throw;
            }
            // A forgiven value is stored without limiting it, so the preview goes on from the
            // programmed position.
            m_own->SetLetterVar(letter, value);
        }
    }
    m_targetPos[ch] = value;
}
