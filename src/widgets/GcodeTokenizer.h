#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Style numbers of the program text colouring; the GUI settings colour each.
enum class GcodeStyle : uint8_t {
    Default = 0,     // bytes that belong to no token (control characters)
    Active = 1,      // blanks and text no other class claims
    Comment = 2,     // "( ... )" and "; ..." to the end of the line
    String = 3,      // "..."
    LineNr = 4,      // N word
    Label = 5,       // O word (program or subprogram number) and ":name"
    Feed = 6,        // F word
    Spindle = 7,     // S word
    Tool = 8,        // T word
    Param = 9,       // #123 and the P Q L H D E addresses
    Keyword1 = 10,   // flow words: IF THEN ELSE WHILE DO END GOTO ...
    Keyword2 = 11,   // functions and comparisons: SIN SQRT EQ AND ...
    MovingG = 12,    // G0 G1 G2 G3 and the moving cycles
    NonMovingG = 13, // every other G word
    ControlM = 14,   // program flow M words: M0 M1 M2 M30 M98 M99
    OtherM = 15,     // every other M word
    Coord = 16,      // axis and centre letters X Y Z A B C U V W I J K R
    Number = 17,     // numbers not part of a word coloured as a whole
    Operator = 18,   // + - * / = < > [ ] ,
    Identifier = 19, // other alphabetic words
    Input = 20,      // IN<n>
    Output = 21,     // OUT<n>
    Variable = 22,   // #name and #<name>
    Special = 23,    // "%" and a block skip "/" at the start of a line
};

inline constexpr int kGcodeStyleCount = 24;

// Styles one program line at a time; a line's styles never depend on another
// line, so an editor may restyle any range of lines alone. Works on the bytes
// in place: nothing is allocated, whatever the line length.
class GcodeTokenizer {
public:
    // styles must hold line.size() entries; each byte gets its style number.
    static void StyleLine(std::string_view line, std::span<uint8_t> styles);
};
