// Program text colouring: which bytes of a line get which style.

#include "widgets/GcodeTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer starts as 0xff, so a byte the tokenizer leaves out does not pass for one that was
// given the first style.
std::vector<uint8_t> Styles(std::string_view line)
{
    std::vector<uint8_t> styles(line.size(), 0xff);
    GcodeTokenizer::StyleLine(line, styles);
    return styles;
}

// The style of every byte of `token` where it first occurs in `line`.
void ExpectToken(std::string_view line, std::string_view token, GcodeStyle style)
{
    // Only the first occurrence of the token is checked, so a table line must not contain the same
    // text earlier in another role. Each byte is compared, which also catches a token that is cut
    // short or split in two.
    const auto styles = Styles(line);
    const size_t at = line.find(token);
    ASSERT_NE(at, std::string_view::npos) << token;
    for (size_t i = at; i < at + token.size(); ++i)
        EXPECT_EQ(styles[i], static_cast<uint8_t>(style))
            << "'" << token << "' byte " << i - at << " in \"" << line << "\"";
}

TEST(GcodeTokenizer, GivesEveryTokenClassItsStyle)
{
    // Several rows show that context decides. A minus straight after an address letter belongs to
    // the number, as in "X-10.5", but after a finished number it is an operator, as in "X3-1".
    // G0.5 is not taken for the moving G0, so the decimal part counts. Keywords and G words are
    // also tried in small letters, and a comment without its closing bracket runs to the end of
    // the line.
    struct {
        const char* line;
        const char* token;
        GcodeStyle style;
    } cases[] = {
        {"G01 X1\x01", "\x01", GcodeStyle::Default},
        {"G01 X1 Y2", " ", GcodeStyle::Active},
        {"G0 X1 (rapid, to the start)", "(rapid, to the start)", GcodeStyle::Comment},
        {"G0 X1 ; rest of line G1", "; rest of line G1", GcodeStyle::Comment},
        {"(unclosed comment X1", "(unclosed comment X1", GcodeStyle::Comment},
        {"M117 \"Hello (world)\" X1", "\"Hello (world)\"", GcodeStyle::String},
        {"N120 G1 X5", "N120", GcodeStyle::LineNr},
        {"O1000 (main)", "O1000", GcodeStyle::Label},
        {"GOTO :loop", ":loop", GcodeStyle::Label},
        {"G1 X5 F1200.5", "F1200.5", GcodeStyle::Feed},
        {"M3 S12000", "S12000", GcodeStyle::Spindle},
        {"T4 M6", "T4", GcodeStyle::Tool},
        {"X#101", "#101", GcodeStyle::Param},
        {"G4 P2.5", "P", GcodeStyle::Param},
        {"IF [#1 GT 3] THEN", "IF", GcodeStyle::Keyword1},
        {"if [#1 gt 3] then", "then", GcodeStyle::Keyword1},
        {"WHILE [#2 LT 10] DO1", "WHILE", GcodeStyle::Keyword1},
        {"#1 = SQRT[#2]", "SQRT", GcodeStyle::Keyword2},
        {"IF [#1 GT 3] THEN", "GT", GcodeStyle::Keyword2},
        {"G01 X1", "G01", GcodeStyle::MovingG},
        {"g2 X1 Y1 I1 J0", "g2", GcodeStyle::MovingG},
        {"G83 Z-5 Q1", "G83", GcodeStyle::MovingG},
        {"G90 G54", "G90", GcodeStyle::NonMovingG},
        {"G17 G1 X1", "G17", GcodeStyle::NonMovingG},
        {"G0.5", "G0.5", GcodeStyle::NonMovingG},
        {"M30", "M30", GcodeStyle::ControlM},
        {"M98 P100", "M98", GcodeStyle::ControlM},
        {"M3 S100", "M3", GcodeStyle::OtherM},
        {"M08", "M08", GcodeStyle::OtherM},
        {"G1 X-10.5 Y2", "X", GcodeStyle::Coord},
        {"G2 X1 I-0.5", "I", GcodeStyle::Coord},
        {"G1 X-10.5 Y2", "-10.5", GcodeStyle::Number},
        {"G1 X.5", ".5", GcodeStyle::Number},
        {"#1 = 4 * [#2 + 1]", "4", GcodeStyle::Number},
        {"#1 = 4 * [#2 - 1]", "-", GcodeStyle::Operator},
        {"#1 = 4 * [#2 + 1]", "*", GcodeStyle::Operator},
        {"#1 = 4 * [#2 + 1]", "[", GcodeStyle::Operator},
        {"#1 = 4 * [#2 + 1]", "=", GcodeStyle::Operator},
        {"G1 X3-1", "-", GcodeStyle::Operator},
        {"FOO = 3", "FOO", GcodeStyle::Identifier},
        {"#5 = IN12", "IN12", GcodeStyle::Input},
        {"OUT3 = 1", "OUT3", GcodeStyle::Output},
        {"#<depth> = 2", "#<depth>", GcodeStyle::Variable},
        {"#depth = 2", "#depth", GcodeStyle::Variable},
        {"%", "%", GcodeStyle::Special},
        {"  /G1 X1", "/", GcodeStyle::Special},
    };
    for (const auto& c : cases)
        ExpectToken(c.line, c.token, c.style);
}

TEST(GcodeTokenizer, CoversEveryStyleNumberAndNoOther)
{
    // A sample program with every token class: each style appears and no
    // byte gets a number outside the table.
    const char* program[] = {"%",
                             "O100 (sample)",
                             "N10 G90 G54 T1 M6",
                             "N20 G0 X-1.5 Y2 Z.5 S9000 M3",
                             "N30 G1 Z-1 F300 ; plunge",
                             "/N40 #1 = SQRT[#2] + 4",
                             "N50 IF [#<depth> GT 3] THEN GOTO :end",
                             "N60 OUT1 = IN2",
                             "N70 MSG \"done\"",
                             "N80 M30",
                             "\x02"};
    // Marks the styles met anywhere in the program, one element per style number.
    bool seen[kGcodeStyleCount] = {};
    for (const char* line : program)
        for (uint8_t s : Styles(line)) {
            // Must come before the next line, where s is the index: a byte still at 0xff would
            // reach past the end of the array. ASSERT leaves the test at once.
            ASSERT_LT(s, kGcodeStyleCount) << line;
            seen[s] = true;
        }
    // EXPECT lets the loop go on, so one run names all the styles that are missing.
    for (int s = 0; s < kGcodeStyleCount; ++s)
        EXPECT_TRUE(seen[s]) << "style " << s << " never given";
}

TEST(GcodeTokenizer, StylesALongLineCompletelyAndOnlyItsBytes)
{
    // The repeated piece is 10 bytes long: X at 0, "1.25" at 1 to 4, a space at 5, Y at 6, "-3" at
    // 7 and 8, and a space at 9. The loop stops at 65540 bytes, the first multiple of 10 that is
    // not below 65536.
    std::string line;
    while (line.size() < 64 * 1024)
        line += "X1.25 Y-3 ";
    // An unclosed comment at the very end shows that the tokenizer got that far with its rules
    // intact.
    line += "(tail";
    // Four extra bytes behind the line act as a guard. The span passed on covers the line alone,
    // so they must still hold 0xee afterwards.
    std::vector<uint8_t> styles(line.size() + 4, 0xee);
    GcodeTokenizer::StyleLine(line, std::span(styles).first(line.size()));
    // Steps from one repeated piece to the next, the last starting at 65530. ASSERT stops at the
    // first wrong byte, where EXPECT could print thousands of messages.
    for (size_t i = 0; i < 64 * 1024; i += 10) {
        ASSERT_EQ(styles[i], uint8_t(GcodeStyle::Coord)) << i;
        ASSERT_EQ(styles[i + 1], uint8_t(GcodeStyle::Number)) << i;
        ASSERT_EQ(styles[i + 5], uint8_t(GcodeStyle::Active)) << i;
        ASSERT_EQ(styles[i + 7], uint8_t(GcodeStyle::Number)) << i; // "-3" after an address letter
    }
    EXPECT_EQ(styles[line.size() - 1], uint8_t(GcodeStyle::Comment));
    for (size_t i = line.size(); i < styles.size(); ++i)
        EXPECT_EQ(styles[i], 0xee) << "wrote past the line";
}

} // namespace
