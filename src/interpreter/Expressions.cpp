/*
 * Recursive-descent readers for expressions, variable references, quoted texts, PRINT arguments
 * and conditions. They share the reader's position: a function consumes its item and the next one
 * goes on from there. A sum calls terms, a term calls factors, and a factor returns to the sum for
 * brackets and function arguments, so values are computed while reading. Conditions follow the
 * same pattern but are not evaluated: they are appended to a Condition in postfix order. An error
 * leaves through the reader's ThrowError, so no function returns a failure value.
 */
#include "interpreter/Expressions.h"

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "interpreter/Condition.h"
#include "interpreter/FileParser.h"
#include "interpreter/TextCatalog.h"
#include "parameters/AxisMapping.h"
#include "parameters/Parameters.h"

#include <cmath>

// Shared by all readers: a "%" item in one PRINT stays in force for later ones, in other programs
// too.
std::atomic<int> PrintDecimals{3};

namespace {

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 'A' gives 30, 'P' 45 and 'Z' 55; the indexed P variables follow from 56.
int LetterVariable(char letter)
{
    return letter - 'A' + 30;
}

struct FunctionName {
    const char* name;
    ExprFunction function;
};

// The opening bracket is part of the name. It tells the function SIN( from the variable S, and
// ApplyFunction relies on it being consumed already.
constexpr FunctionName functions[] = {
    {"ABS(", ExprFunction::Abs},   {"SIN(", ExprFunction::Sin},     {"COS(", ExprFunction::Cos},
    {"TAN(", ExprFunction::Tan},   {"SQRT(", ExprFunction::Sqrt},   {"ASIN(", ExprFunction::Asin},
    {"ACOS(", ExprFunction::Acos}, {"ATAN(", ExprFunction::Atan},   {"EXP(", ExprFunction::Exp},
    {"LOG(", ExprFunction::Log},   {"ROUND(", ExprFunction::Round},
};

// One level of nesting for as long as it lives.
class NestingLevel {
public:
    // The destructor gives the level back on each way out of the scope, also when an error is
    // thrown from inside the brackets.
    explicit NestingLevel(FileParser& reader) : m_reader(reader) { m_reader.EnterNesting(); }
    ~NestingLevel() { m_reader.LeaveNesting(); }
    // A copy would leave the same level twice.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    FileParser& m_reader;
};

} // namespace

int32_t RoundToIntChecked(FileParser& reader, double value)
{
    // Halves go upwards: 2.5 becomes 3 and -2.5 becomes -2.
    const double r = std::floor(value + 0.5);
    // Written as a negated range test so that NaN, for example from the root of a negative number,
    // is refused as well; the cast below is defined only for values in range.
    if (!(r >= INT32_MIN && r <= INT32_MAX))
        reader.ThrowError(ErrorCode::NumberOutOfRange);
    return static_cast<int32_t>(r);
}

double ParseSumExpression(FileParser& reader)
{
    // Tested here so that an empty expression is reported as a missing number.
    if (reader.AtEndOfLine() || reader.CurrChar() == '|')
        reader.ThrowError(ErrorCode::NumberExpected);
    // The sign covers the whole first term: -2^2 reads the term as 4 and gives -4. A sign after an
    // operator, as in 2*-3, ends in NumberExpected because ParseFactor takes none.
    bool negative = false;
    if (reader.CurrChar() == '+') {
        reader.NextChar();
    } else if (reader.CurrChar() == '-') {
        negative = true;
        reader.NextChar();
    }
    double value = ParseTerm(reader);
    if (negative)
        value = -value;
    // Adding up from the left makes 8-3-2 equal 3. A character that is no operator of this rank
    // stays unread for the caller.
    while (!reader.AtEndOfLine()) {
        const char c = reader.CurrChar();
        if (c == '+') {
            reader.NextChar();
            value += ParseTerm(reader);
        } else if (c == '-') {
            reader.NextChar();
            value -= ParseTerm(reader);
        } else if (c == '|') {
            reader.NextChar();
            // Bitwise operands are rounded to integers first: 2.6|4 becomes 3|4 and gives 7. The
            // left side is checked before the right one is read, so a range error is raised at the
            // left operand.
            const int32_t left = RoundToIntChecked(reader, value);
            value = static_cast<double>(left | RoundToIntChecked(reader, ParseTerm(reader)));
        } else {
            break;
        }
    }
    return value;
}

double ParseTerm(FileParser& reader)
{
    double value = ParseFactor(reader);
    // The four operators share one rank and are applied strictly from the left: 2*3^2 is 6^2 = 36,
    // and 2^3^2 is 8^2 = 64.
    while (!reader.AtEndOfLine()) {
        const char c = reader.CurrChar();
        if (c == '*') {
            reader.NextChar();
            value *= ParseFactor(reader);
        } else if (c == '/') {
            reader.NextChar();
            const double divisor = ParseFactor(reader);
            // Raised here, since a floating-point division by zero would quietly yield infinity or
            // NaN.
            if (divisor == 0.0)
                reader.ThrowError(ErrorCode::DivisionByZero);
            value /= divisor;
        } else if (c == '^') {
            reader.NextChar();
            value = std::pow(value, ParseFactor(reader));
        } else if (c == '&') {
            reader.NextChar();
            const int32_t left = RoundToIntChecked(reader, value);
            value = static_cast<double>(left & RoundToIntChecked(reader, ParseFactor(reader)));
        } else {
            break;
        }
    }
    return value;
}

double ParseFactor(FileParser& reader)
{
    // The first character decides: digit or point for a number, bracket for a nested sum, letter
    // or '#' for a function or variable.
    const char c = reader.CurrChar();
    if (IsDigit(c) || c == '.')
        return reader.ReadNumber();
    if (c == '(') {
        // Brackets recurse, so the reader is told about the depth before the inner sum starts.
        const NestingLevel level(reader);
        reader.NextChar();
        const double value = ParseSumExpression(reader);
        if (reader.CurrChar() != ')')
            reader.ThrowError(ErrorCode::MissingBracket);
        reader.NextChar();
        return value;
    }
    if (!IsUpper(c) && c != '#')
        reader.ThrowError(ErrorCode::NumberExpected);
    // Functions are tried before variables because their first letters are variable names too.
    for (const FunctionName& f : functions)
        if (reader.MatchText(f.name))
            return ApplyFunction(reader, f.function);
    // A reader without variables still accepts numbers, brackets and functions.
    if (reader.HasVariables())
        return reader.ReadVariable();
    reader.ThrowError(ErrorCode::NumberExpected);
}

double ApplyFunction(FileParser& reader, ExprFunction function)
{
    const NestingLevel level(reader);
    // Starts behind the function's opening bracket, which the name match has taken.
    const double x = ParseSumExpression(reader);
    if (reader.CurrChar() != ')')
        reader.ThrowError(ErrorCode::MissingBracket);
    reader.NextChar();
    switch (function) {
    case ExprFunction::Abs:
        return std::fabs(x);
    case ExprFunction::Sin:
        return std::sin(x);
    case ExprFunction::Cos:
        return std::cos(x);
    case ExprFunction::Tan:
        return std::tan(x);
    case ExprFunction::Sqrt:
        return std::sqrt(x);
    case ExprFunction::Asin:
        return std::asin(x);
    case ExprFunction::Acos:
        return std::acos(x);
    case ExprFunction::Atan:
        return std::atan(x);
    case ExprFunction::Exp:
        return std::exp(x);
    case ExprFunction::Log:
        return std::log(x);
    case ExprFunction::Round:
        // Rounds like the bitwise operands, and so raises NumberOutOfRange beyond 32 bits.
        return static_cast<double>(RoundToIntChecked(reader, x));
    }
    return x;
}

int ParseBracketIndex(FileParser& reader)
{
    const NestingLevel level(reader);
    reader.NextChar(); // '['
    // Kept as a double until the range has been tested, since casting a value too large for int
    // would be undefined. [2.5] gives 3, [-0.4] gives 0 and [999.5] is refused because it rounds
    // to 1000.
    const double value = std::floor(ParseSumExpression(reader) + 0.5);
    if (reader.CurrChar() != ']')
        reader.ThrowError(ErrorCode::MissingBracket);
    // The negated form refuses NaN too.
    if (!(value >= 0.0 && value <= 999.0))
        reader.ThrowError(ErrorCode::IndexOutOfRange);
    reader.NextChar();
    return static_cast<int>(value);
}

int GetAxisIndex(FileParser& reader, char letter)
{
    // A negative channel means that the machine has no such axis.
    const int channel = TheAxisMapping()->GetChannelOfLetter(letter);
    if (channel < 0)
        reader.ThrowError(ErrorCode::AxisNotSupported);
    return channel;
}

int ParseVariableRef(FileParser& reader)
{
    const char c = reader.CurrChar();
    reader.NextChar();
    // "#12" names variable 12 directly; "#[3+4]" computes the number and gives 7.
    if (c == '#') {
        if (reader.CurrChar() == '[')
            return ParseBracketIndex(reader);
        return reader.ReadInt();
    }
    if (!IsUpper(c))
        reader.ThrowError(ErrorCode::InvalidFormulaVariable);
    switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'V':
    case 'W':
    case 'Z':
        // Called for its error alone: the letter must belong to an axis of this machine, but the
        // variable number does not depend on the channel. X and Y go through the default branch
        // without this test.
        GetAxisIndex(reader, c);
        return LetterVariable(c);
    case 'E':
    case 'N':
    case 'O':
        // These letters have no readable variable. ThrowError does not return, so control does not
        // run on into the P case.
        reader.ThrowError(ErrorCode::InvalidFormulaVariable);
    case 'P': {
        int index = -1;
        if (IsDigit(reader.CurrChar()))
            index = reader.ReadInt();
        else if (reader.CurrChar() == '[')
            index = ParseBracketIndex(reader);
        else
            return LetterVariable('P');
        // Tighter than the 0 to 999 of the bracket reader, as the indexed P variables end at P9.
        if (index > 9)
            reader.ThrowError(ErrorCode::IndexOutOfRange);
        // P0 gives 56 and P9 gives 65, while P without an index has returned 45 above.
        return index + 56;
    }
    default:
        return LetterVariable(c);
    }
}

double ReadViewVariable(FileParser& reader, const Parameters& view, const std::string& viewName)
{
    const int n = ParseVariableRef(reader);
    const double value = view.GetVar(n);
    LogMessage(36, "ReadVariable() view=%s val=%f", viewName.c_str(), value);
    return value;
}

std::string ParseQuotedText(FileParser& reader)
{
    std::string text;
    reader.NextChar(); // opening quote
    for (;;) {
        // Checked before each character, so a text without its closing quote raises an error
        // instead of running past the line.
        if (reader.AtEndOfLine())
            reader.ThrowError(ErrorCode::QuotedTextExpected);
        char c = reader.CurrChar();
        reader.NextChar();
        if (c == '"')
            break;
        if (c == '\\') {
            // A backslash as the last character has nothing to escape.
            if (reader.AtEndOfLine())
                reader.ThrowError(ErrorCode::QuotedTextExpected);
            const char e = reader.CurrChar();
            reader.NextChar();
            switch (e) {
            case '"':
            case '\\':
                c = e;
                break;
            case 'f':
                c = 12;
                break;
            case 'n':
                c = 10;
                break;
            case 'r':
                c = 13;
                break;
            case 'x': {
                const int high = Utils::HexDigitValue(reader.CurrChar());
                reader.NextChar();
                const int low = Utils::HexDigitValue(reader.CurrChar());
                reader.NextChar();
                // Both digits are read before the test. "\x41" gives 4 * 16 + 1 = 65, the letter
                // A.
                if (high < 0 || low < 0)
                    reader.ThrowError(ErrorCode::NumberFormat);
                c = static_cast<char>(high * 16 + low);
                break;
            }
            default:
                reader.ThrowError(ErrorCode::UnexpectedCharacter);
            }
        }
        // Applied after the escapes, so "\xE9" turns into '?' as well. The cast matters where char
        // is signed: there such a value would be negative and pass the test.
        if (static_cast<unsigned char>(c) > 127)
            c = '?';
        text.push_back(c);
    }
    // The catalogue is asked for the whole decoded text, so its keys must hold the real
    // characters, not the escapes.
    return TextCatalog::Translate(text);
}

std::string ParsePrintArguments(FileParser& reader)
{
    std::string result;
    reader.SkipBlanks();
    // For "X=";%2;#1 the loop appends the text, sets the decimals to 2 without output, then
    // appends variable 1 with that setting.
    while (reader.LineIsValid() && !reader.AtEndOfLine()) {
        const char c = reader.CurrChar();
        if (c == '"') {
            result += ParseQuotedText(reader);
        } else if (c == '%') {
            reader.NextChar();
            PrintDecimals.store(reader.ReadInt());
        } else {
            const double value = ParseSumExpression(reader);
            result += Utils::FormatNumber(value, PrintDecimals.load(), true);
        }
        reader.SkipBlanks();
        if (reader.AtEndOfLine())
            break;
        if (reader.CurrChar() != ';')
            reader.ThrowError(ErrorCode::UnexpectedCharacter);
        // The end of the line is tested again after the semicolon, so a trailing one is accepted.
        reader.NextChar();
        reader.SkipBlanks();
    }
    return result;
}

bool SkipSemicolon(FileParser& reader)
{
    reader.SkipBlanks();
    // The character is consumed even if it is no semicolon, so a caller that gets false cannot
    // read it again.
    const char c = reader.CurrChar();
    reader.NextChar();
    reader.SkipBlanks();
    return c == ';';
}

void ParseCondition(FileParser& reader, Condition& condition)
{
    // The readers below append to the condition, so terms of an earlier one have to go first.
    condition.Clear();
    ParseConditionOr(reader, condition);
}

void ParseConditionOr(FileParser& reader, Condition& condition)
{
    ParseConditionAnd(reader, condition);
    for (;;) {
        reader.SkipBlanks();
        if (reader.CurrChar() != '|')
            break;
        reader.NextChar();
        // The operator is added once both operands are in: a|b&c is stored as a b c And Or, which
        // gives '&' the higher rank.
        ParseConditionAnd(reader, condition);
        condition.AddOperator(ConditionTerm::Or);
    }
}

void ParseConditionAnd(FileParser& reader, Condition& condition)
{
    ParseConditionFactor(reader, condition);
    for (;;) {
        reader.SkipBlanks();
        if (reader.CurrChar() != '&')
            break;
        reader.NextChar();
        ParseConditionFactor(reader, condition);
        condition.AddOperator(ConditionTerm::And);
    }
}

void ParseConditionFactor(FileParser& reader, Condition& condition)
{
    reader.SkipBlanks();
    bool negate = false;
    if (reader.CurrChar() == '!') {
        reader.NextChar();
        reader.SkipBlanks();
        // Remembered until the operand is stored, because Not follows it in postfix form. It
        // covers one factor: !a&b becomes a Not b And. A second '!' is not accepted.
        negate = true;
    }
    if (reader.CurrChar() == '(') {
        const NestingLevel level(reader);
        reader.NextChar();
        // Back to the lowest rank inside brackets, so !(a|b) becomes a b Or Not.
        ParseConditionOr(reader, condition);
        reader.SkipBlanks();
        if (reader.CurrChar() != ')')
            reader.ThrowError(ErrorCode::MissingBracket);
        reader.NextChar();
    } else {
        ParseConditionTerm(reader, condition);
    }
    if (negate)
        condition.AddOperator(ConditionTerm::Not);
}

void ParseConditionTerm(FileParser& reader, Condition& condition)
{
    int kind = -1;
    // Signal tests come first, since a variable reference can start with '#' too.
    if (reader.MatchText("#I"))
        kind = ConditionTerm::Input;
    else if (reader.MatchText("#O"))
        kind = ConditionTerm::Output;
    else if (reader.MatchText("#N"))
        kind = ConditionTerm::Net;

    if (kind >= 0) {
        int number = 0;
        if (IsDigit(reader.CurrChar()))
            number = reader.ReadInt();
        else if (reader.CurrChar() == '[')
            number = ParseBracketIndex(reader);
        else
            reader.ThrowError(ErrorCode::InputConditionExpected);
        if (reader.CurrChar() != '=')
            reader.ThrowError(ErrorCode::InputConditionExpected);
        // "#I5=1" stores kind Input, number 5 and expected state 1. No blanks are skipped within
        // such a test.
        reader.NextChar();
        const char state = reader.CurrChar();
        if (state != '0' && state != '1')
            reader.ThrowError(ErrorCode::InputConditionExpected);
        reader.NextChar();
        // Refuses "=10", which would otherwise be taken as state 1 with a stray 0 behind it.
        if (IsDigit(reader.CurrChar()))
            reader.ThrowError(ErrorCode::InputConditionExpected);
        condition.AddSignalTerm(kind, number, state - '0');
    } else {
        // The left side must be a single variable; its number is stored, not its present value.
        const int number = ParseVariableRef(reader);
        reader.SkipBlanks();
        // The first match wins, so "<=" and "<>" must stand before "<", and ">=" before ">".
        static constexpr struct {
            const char* text;
            int op;
        } operators[] = {{"<=", ConditionTerm::LessEqual},    {"<>", ConditionTerm::NotEqual},
                         {"<", ConditionTerm::Less},          {"=", ConditionTerm::Equal},
                         {">=", ConditionTerm::GreaterEqual}, {">", ConditionTerm::Greater},
                         {"&", ConditionTerm::BitAnd}};
        int op = -1;
        for (const auto& o : operators) {
            if (reader.MatchText(o.text)) {
                op = o.op;
                break;
            }
        }
        if (op < 0)
            reader.ThrowError(ErrorCode::ComparisonExpected);
        reader.SkipBlanks();
        // The right side is computed now and stored as a fixed number. A '|' or '&' directly
        // behind it is read as a bitwise operator of that value; a blank before it ends the value
        // and leaves the sign to the condition.
        condition.AddComparison(number, ParseSumExpression(reader), op);
    }
    // Tested after each term, as terms add operands while operators combine them, so the error is
    // raised at the term that goes too far.
    if (condition.GetMaxDepth() > Condition::MaxPending)
        reader.ThrowError(ErrorCode::FormulaTooComplex);
}
