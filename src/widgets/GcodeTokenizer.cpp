/*
 * Colours one line of program text by cutting it into tokens from left to right and writing a
 * style number for each byte. StyleLine picks the token kind from the first byte, finds where the
 * token ends and fills that stretch; the helpers above it classify characters, words and numbers
 * and keep no state. Two flags carry context between tokens: whether anything but blanks has come
 * yet, and whether the last token was a value, which decides what a sign means. The order of the
 * branches matters, since an early test takes bytes that a later one would also accept.
 */
#include "widgets/GcodeTokenizer.h"

#include <algorithm>
#include <array>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// upper must already be in capitals, as only word is folded. The size test comes first because
// std::equal takes its length from word alone and would read past a shorter upper.
bool EqualsUpper(std::string_view word, std::string_view upper)
{
    return word.size() == upper.size() &&
           std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) { return Upper(a) == b; });
}

constexpr std::array kFlowWords{"IF", "THEN", "ELSE", "ENDIF", "WHILE", "DO", "END", "GOTO", "GOSUB", "RETURN"};
constexpr std::array kFunctionWords{"SIN",   "COS", "TAN", "ASIN", "ACOS", "ATAN", "SQRT", "ABS",
                                    "ROUND", "FIX", "FUP", "LN",   "EXP",  "MOD",  "AND",  "OR",
                                    "XOR",   "NOT", "EQ",  "NE",   "GT",   "GE",   "LT",   "LE"};

template <size_t N> bool IsOneOf(std::string_view word, const std::array<const char*, N>& table)
{
    return std::any_of(table.begin(), table.end(), [word](const char* w) { return EqualsUpper(word, w); });
}

// The end of a number starting at i (optional sign, digits, one point).
size_t NumberEnd(std::string_view s, size_t i)
{
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool point = false;
    // A second point ends the number, so "1.2.3" gives "1.2" and then ".3". There is no exponent
    // form.
    while (i < s.size() && (IsDigit(s[i]) || (s[i] == '.' && !point))) {
        point = point || s[i] == '.';
        ++i;
    }
    return i;
}

// Looks past one sign and one point for a digit, so "-.5" starts a number while a lone "-" or "."
// does not.
bool StartsNumber(std::string_view s, size_t i)
{
    if (i >= s.size())
        return false;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    if (i < s.size() && s[i] == '.')
        ++i;
    return i < s.size() && IsDigit(s[i]);
}

// Whole value of the digits of a G or M word, -1 when it has a fraction part.
long WordValue(std::string_view digits)
{
    long v = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return c == '.' ? -1 : v;
        // The cap keeps a long run of digits from overflowing and matches no case in GStyle or
        // MStyle. Leading zeros vanish, so G01 reads as 1.
        v = std::min(v * 10 + (c - '0'), 100000L);
    }
    return v;
}

GcodeStyle GStyle(std::string_view digits)
{
    switch (WordValue(digits)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 33:
    case 73:
    case 76:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        return GcodeStyle::MovingG;
    // The -1 of a word with a point lands here too, so G33.1 is not taken for G33.
    default:
        return GcodeStyle::NonMovingG;
    }
}

GcodeStyle MStyle(std::string_view digits)
{
    switch (WordValue(digits)) {
    case 0:
    case 1:
    case 2:
    case 30:
    case 98:
    case 99:
        return GcodeStyle::ControlM;
    default:
        return GcodeStyle::OtherM;
    }
}

// Style of a whole address word (letter and value) or none when the letter
// and its number are coloured apart.
bool WholeWordStyle(char letter, std::string_view digits, GcodeStyle& style)
{
    switch (Upper(letter)) {
    case 'N':
        style = GcodeStyle::LineNr;
        return true;
    case 'O':
        style = GcodeStyle::Label;
        return true;
    case 'F':
        style = GcodeStyle::Feed;
        return true;
    case 'S':
        style = GcodeStyle::Spindle;
        return true;
    case 'T':
        style = GcodeStyle::Tool;
        return true;
    case 'G':
        style = GStyle(digits);
        return true;
    case 'M':
        style = MStyle(digits);
        return true;
    default:
        return false;
    }
}

// N, O, F, S, T, G and M get here only when no number follows directly, as in "G[#1]"; otherwise
// WholeWordStyle has claimed them. The cases cover the whole alphabet, which leaves the default
// for "_".
GcodeStyle LetterStyle(char letter)
{
    switch (Upper(letter)) {
    case 'X':
    case 'Y':
    case 'Z':
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'V':
    case 'W':
    case 'I':
    case 'J':
    case 'K':
    case 'R':
        return GcodeStyle::Coord;
    case 'P':
    case 'Q':
    case 'L':
    case 'H':
    case 'D':
    case 'E':
        return GcodeStyle::Param;
    case 'N':
        return GcodeStyle::LineNr;
    case 'O':
        return GcodeStyle::Label;
    case 'F':
        return GcodeStyle::Feed;
    case 'S':
        return GcodeStyle::Spindle;
    case 'T':
        return GcodeStyle::Tool;
    case 'G':
        return GcodeStyle::NonMovingG;
    case 'M':
        return GcodeStyle::OtherM;
    default:
        return GcodeStyle::Identifier;
    }
}

GcodeStyle AlphaWordStyle(std::string_view word)
{
    if (IsOneOf(word, kFlowWords))
        return GcodeStyle::Keyword1;
    if (IsOneOf(word, kFunctionWords))
        return GcodeStyle::Keyword2;
    return GcodeStyle::Identifier;
}

bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '=' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == ',';
}

} // namespace

void GcodeTokenizer::StyleLine(std::string_view s, std::span<uint8_t> styles)
{
    // The searches below run over the whole of s and may end past n, so fill cuts each stretch to
    // n when styles is the shorter.
    const size_t n = std::min(s.size(), styles.size());
    auto fill = [&](size_t from, size_t to, GcodeStyle st) {
        std::fill(styles.begin() + static_cast<ptrdiff_t>(from),
                  styles.begin() + static_cast<ptrdiff_t>(std::min(to, n)), static_cast<uint8_t>(st));
    };
    bool lineStart = true;
    bool afterValue = false; // a sign after a value is an operator, not part of a number
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        size_t end = i + 1;
        GcodeStyle st = GcodeStyle::Active;
        if (c == ' ' || c == '\t') {
            // keeps lineStart
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // The unsigned cast keeps bytes from 0x80 up out of this branch where char is signed;
            // they end as Active, one byte at a time.
            st = GcodeStyle::Default;
        } else if (c == '(') {
            // The first ")" closes the comment, so a nested "(" has no effect; an unclosed comment
            // runs to the end of the line.
            end = s.find(')', i);
            end = end == std::string_view::npos ? n : end + 1;
            st = GcodeStyle::Comment;
        } else if (c == ';') {
            end = n;
            st = GcodeStyle::Comment;
        } else if (c == '"') {
            // The search starts one byte on, or it would find the opening quote itself.
            end = s.find('"', i + 1);
            end = end == std::string_view::npos ? n : end + 1;
            st = GcodeStyle::String;
        } else if (c == '%' || (c == '/' && lineStart)) {
            // Later in the line "/" is a division and reaches the operator branch, as in "#1/2".
            st = GcodeStyle::Special;
        } else if (c == ':' && i + 1 < n && (IsAlpha(s[i + 1]) || IsDigit(s[i + 1]))) {
            end = i + 1;
            while (end < n && (IsAlpha(s[end]) || IsDigit(s[end])))
                ++end;
            st = GcodeStyle::Label;
        } else if (c == '#') {
            if (i + 1 < n && s[i + 1] == '<') {
                end = s.find('>', i);
                end = end == std::string_view::npos ? n : end + 1;
                st = GcodeStyle::Variable;
            } else if (i + 1 < n && IsDigit(s[i + 1])) {
                end = NumberEnd(s, i + 1);
                st = GcodeStyle::Param;
            } else {
                while (end < n && (IsAlpha(s[end]) || IsDigit(s[end])))
                    ++end;
                // end has not moved when no name follows, as in "#[#1+2]", and the "#" then counts
                // as an operator.
                st = end > i + 1 ? GcodeStyle::Variable : GcodeStyle::Operator;
            }
        } else if (IsAlpha(c)) {
            size_t wordEnd = i;
            while (wordEnd < n && IsAlpha(s[wordEnd]))
                ++wordEnd;
            // Letters stop at the first digit, so "GOTO10" splits into a word and a number.
            const std::string_view word = s.substr(i, wordEnd - i);
            const bool digitsFollow = wordEnd < n && IsDigit(s[wordEnd]);
            // The digits must touch the word: "IN5" is one token, while "IN" alone ends as an
            // Identifier.
            if (digitsFollow && (EqualsUpper(word, "IN") || EqualsUpper(word, "OUT"))) {
                end = NumberEnd(s, wordEnd);
                st = word.size() == 2 ? GcodeStyle::Input : GcodeStyle::Output;
            } else if (word.size() == 1 && StartsNumber(s, i + 1)) {
                const size_t numEnd = NumberEnd(s, i + 1);
                if (WholeWordStyle(c, s.substr(i + 1, numEnd - i - 1), st)) {
                    end = numEnd;
                } else {
                    // end stays at i + 1, so the number becomes the next token: "X-5" gives Coord
                    // for "X", then Number for "-5".
                    st = LetterStyle(c);
                }
            } else if (word.size() == 1) {
                // A letter before "#1", "[" or blanks is still an address.
                st = LetterStyle(c);
            } else {
                end = wordEnd;
                st = AlphaWordStyle(word);
            }
        } else if (StartsNumber(s, i) && (IsDigit(c) || c == '.' || !afterValue)) {
            // In "5-3" the 5 sets afterValue, so "-" goes to the operator branch, which clears the
            // flag, and 3 is read as a number without a sign.
            end = NumberEnd(s, i);
            st = GcodeStyle::Number;
        } else if (IsOperator(c)) {
            st = GcodeStyle::Operator;
        }
        // Blanks leave both flags alone: an indented "/" is still a block skip, and in "#1 -2" the
        // sign stays an operator.
        if (c != ' ' && c != '\t') {
            lineStart = false;
            afterValue = st == GcodeStyle::Number || st == GcodeStyle::Param || st == GcodeStyle::Variable ||
                         st == GcodeStyle::Input || st == GcodeStyle::Output || c == ']';
        }
        fill(i, end, st);
        i = std::max(end, i + 1);
    }
}
