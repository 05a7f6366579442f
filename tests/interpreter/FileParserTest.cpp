/*
 * Feeds short program texts to PlainReader and checks the value read, the column reached and the
 * code of the error raised. CodeOf runs one reader call and yields its error code, with 0 expected
 * where nothing is raised. The reader carries its position from call to call, so the steps inside
 * a test depend on their order. After an error, GetErrorPos gives the line, start and length that
 * were recorded. The random tests use fixed seeds, so a failing text comes up again on the next
 * run.
 */
#include "interpreter/FileParser.h"
#include "interpreter/TextControl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "support/ReaderTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct NumberCase {
    const char* text;
    // Selects ReadInt when true and ReadNumber when false; the two differ on signs and decimal
    // points, as "-5" and "1.5" show.
    bool readInt;
    // Empty in rows that expect an error, since no value is returned then.
    std::optional<double> value;
    int32_t error;
    int column; // after the number, or where the error was raised
};

class NumberReader : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberReader, ReadsTheDialectsNumbers)
{
    const NumberCase& c = GetParam();
    PlainReader reader{std::string(c.text)};
    double value = 0.0;
    const int32_t code = CodeOf([&] { value = c.readInt ? reader.ReadInt() : reader.ReadNumber(); });
    EXPECT_EQ(code, c.error);
    // When the reader throws, the assignment in the lambda never happens and value keeps its 0.0,
    // so error rows skip this comparison.
    if (c.value) {
        EXPECT_EQ(value, *c.value); // exact: the nearest double to the decimal
    }
    EXPECT_EQ(reader.GetColumn(), c.column);
}

// Where the column stops tells how far the reader got. ReadInt takes all ten digits of
// "2147483648", one above the 32-bit maximum, before raising -1008, but stops at column 1 on the
// point of "1.5". ReadNumber ends "1e5" at the e with value 1, as it knows no exponents, and
// refuses "1.2.3" at the second point, column 3. A lone point reads as 0, while a lone minus is an
// error.
INSTANTIATE_TEST_SUITE_P(Table, NumberReader,
                         ::testing::Values(NumberCase{"12", true, 12.0, 0, 2}, NumberCase{"+5", true, 5.0, 0, 2},
                                           NumberCase{"-5", true, {}, -1014, 2}, NumberCase{"1.5", true, {}, -1012, 1},
                                           NumberCase{"2147483647", true, 2147483647.0, 0, 10},
                                           NumberCase{"2147483648", true, {}, -1008, 10},
                                           NumberCase{"99999999999999999999", true, {}, -1008, 20},
                                           NumberCase{"X", true, {}, -1011, 0}, NumberCase{".", false, 0.0, 0, 1},
                                           NumberCase{"-.5", false, -0.5, 0, 3}, NumberCase{"-", false, {}, -1011, 1},
                                           NumberCase{"1.23456", false, 1.23456, 0, 7},
                                           NumberCase{"3.3", false, 3.3, 0, 3}, NumberCase{"0.1", false, 0.1, 0, 3},
                                           NumberCase{"123456.789012", false, 123456.789012, 0, 13},
                                           NumberCase{"5.", false, 5.0, 0, 2}, NumberCase{"7X", false, 7.0, 0, 1},
                                           NumberCase{"1.2.3", false, {}, -1012, 3},
                                           NumberCase{"1e5", false, 1.0, 0, 1}, NumberCase{"007", true, 7.0, 0, 3},
                                           NumberCase{"0.", false, 0.0, 0, 2}, NumberCase{"0.000", false, 0.0, 0, 5}));

// Numbers far beyond what a program needs still read as the nearest double.
TEST(FileParser, ExtremeNumbersKeepTheirMagnitude)
{
    struct Case {
        std::string text;
        double value;
    };
    // The second text is 1e-331, below the smallest double above zero (about 4.9e-324), so it
    // rounds to 0. The third is 1e320, above the largest double (about 1.8e308), so it becomes
    // infinity. The 500 leading zeros of the first must not count towards its size.
    const Case cases[] = {
        {std::string(500, '0') + "12.5", 12.5},
        {"0." + std::string(330, '0') + "1", 0.0},
        {"1" + std::string(320, '0'), HUGE_VAL},
        {"1" + std::string(500, '0') + ".5", HUGE_VAL},
    };
    for (const Case& c : cases) {
        PlainReader reader{c.text};
        // Prints the length of the text on failure, because the text itself runs to hundreds of
        // digits.
        EXPECT_EQ(reader.ReadNumber(), c.value) << c.text.size();
        EXPECT_TRUE(reader.AtEndOfLine());
    }
}

// Every decimal reads as the double nearest to it, short or long: random
// digit strings of 1 to 24 digits with the point anywhere, against strtod.
TEST(FileParser, DecimalsReadAsTheNearestDouble)
{
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 24);
        std::string text;
        for (int d = 0; d < digits; ++d)
            text.push_back(static_cast<char>('0' + random() % 10));
        // The range includes text.size(), so the point can also stand before the first digit or
        // after the last one.
        const size_t at = random() % (text.size() + 1);
        text.insert(at, ".");
        if (random() % 2 != 0)
            text.insert(0, "-");
        PlainReader reader{text};
        const double value = reader.ReadNumber();
        const double expected = text == "." || text == "-." ? 0.0 : std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(value, expected) << text;
        // Negative zero compares equal to zero, so a text such as "-0." needs this separate check
        // to show that its sign survived.
        ASSERT_EQ(std::signbit(value), std::signbit(expected)) << text;
    }
}

// Words read the same whatever stands between them and however their numbers
// are written: every token starts and ends where the text says, and every
// number is the double nearest to it.
TEST(FileParser, WordsReadTheSameWhateverSeparatesThem)
{
    // The empty separator puts words directly against each other, as in "A12B-0.5", so a number
    // has to end at the next letter by itself. The others cover blanks, comments, a byte above
    // 0x7F and a control character.
    const char* const separators[] = {"", " ", "  ", "\t", " (note) ", "(a)(b)", " \x81", "\x0B "};
    const char* const numbers[] = {"12",   "-0.5",  "+3.",    "007.250", "1234567890.12345", "1234567890123456",
                                   ".5",   "-.125", "0",      "-0",      "99999.99999",      "000000000000000000001.5",
                                   "250.", "1.000", "-12345", "6.02"};
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        struct Word {
            int start, end;
            double value;
        };
        std::vector<Word> words;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int w = 0; w < count; ++w) {
            line += separators[random() % std::size(separators)];
            const std::string number = numbers[random() % std::size(numbers)];
            // Taken after the separator is appended, so it is the column of the word's letter and
            // must match the token start once the separator has been skipped.
            const int start = static_cast<int>(line.size());
            line += static_cast<char>('A' + random() % 26);
            line += number;
            // The end is the line length right after the number, which is the column just behind
            // its last digit or point.
            words.push_back({start, static_cast<int>(line.size()), std::strtod(number.c_str(), nullptr)});
        }
        PlainReader reader{line};
        for (const Word& w : words) {
            reader.SkipBlanksAndComments();
            ASSERT_EQ(reader.GetTokenStart(), w.start) << line;
            reader.ReadWordLetter();
            const double value = reader.ReadNumber();
            ASSERT_EQ(value, w.value) << line;
            ASSERT_EQ(std::signbit(value), std::signbit(w.value)) << line;
            ASSERT_EQ(reader.GetColumn(), w.end) << line;
        }
        // Skipping at the end of the line must neither fail nor move on, as no word follows the
        // last one.
        reader.SkipBlanksAndComments();
        EXPECT_TRUE(reader.AtEndOfLine()) << line;
    }
}

TEST(FileParser, ReadsWordLettersNamesAndStrings)
{
    // In the raw string, \n is a backslash and an n. ReadString has to turn the pair into one line
    // feed, which the comparison with "a\nb" below checks.
    PlainReader reader{std::string(R"(G#x "a\nb" _Name1+ 9)")};
    EXPECT_EQ(reader.ReadWordLetter(), 'G');
    EXPECT_EQ(reader.ReadWordLetter(), '#');
    EXPECT_EQ(CodeOf([&] { reader.ReadWordLetter(); }), -1004); // lower case
    reader.NextChar();
    reader.SkipBlanks();
    std::string text;
    reader.ReadString(text);
    EXPECT_EQ(text, "a\nb");
    reader.SkipBlanks();
    // The name runs up to the blank, so the digit and the plus sign belong to it.
    ASSERT_TRUE(reader.ReadName(text));
    EXPECT_EQ(text, "_Name1+");
    reader.SkipBlanks();
    // The reader now stands at 9. A digit can begin neither a name nor a word, and both calls
    // answer with -1003.
    EXPECT_EQ(CodeOf([&] { reader.ReadName(text); }), -1003);
    EXPECT_EQ(CodeOf([&] { reader.ReadWordLetter(); }), -1003);
}

TEST(FileParser, StringErrorsMarkTheirPlace)
{
    struct Case {
        const char* text;
        int32_t code;
        int start, length;
    };
    // In the first text the opening quote is column 0 and the backslash column 3, so the mark
    // covers only the q at column 4. The unclosed string is marked from its quote over all five
    // characters. Without any opening quote the mark is empty, with length 0.
    for (const Case& c : {Case{R"("ab\qc")", -1004, 4, 1}, Case{R"("open)", -1013, 0, 5}, Case{"abc", -1013, 0, 0}}) {
        PlainReader reader{std::string(c.text)};
        std::string out;
        EXPECT_EQ(CodeOf([&] { reader.ReadString(out); }), c.code) << c.text;
        int line = 0, start = 0, length = 0;
        reader.GetErrorPos(line, start, length);
        EXPECT_EQ(line, 1) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_FALSE(reader.LineIsValid());
    }
}

TEST(FileParser, SkipsBlanksHighBytesAndCommentsOverLineEnds)
{
    PlainReader reader{std::string("\t\x81 (first\ncontinued) X1\n\nY2")};
    reader.SkipBlanksAndComments();
    EXPECT_EQ(reader.GetLineNumber(), 2);
    EXPECT_EQ(reader.CurrChar(), 'X');
    EXPECT_EQ(reader.GetTokenStart(), reader.GetColumn());
    EXPECT_EQ(reader.ReadWordLetter(), 'X');
    EXPECT_EQ(reader.ReadNumber(), 1.0);

    ASSERT_TRUE(reader.NextLine()); // the empty line
    EXPECT_TRUE(reader.AtEndOfLine());
    EXPECT_EQ(reader.CurrChar(), '\0');
    // Stepping on at the end of a line keeps returning the null character and does not run into
    // the next line.
    EXPECT_EQ(reader.NextChar(), '\0');
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(reader.CurrChar(), 'Y');
    // After the last line the reader has no current line and reports number 0; asking again gives
    // false once more.
    EXPECT_FALSE(reader.NextLine());
    EXPECT_EQ(reader.GetLineNumber(), 0);
    EXPECT_FALSE(reader.NextLine());
}

TEST(FileParser, UnclosedCommentIsReportedWhereItOpens)
{
    PlainReader reader{std::string("G0 (never closed\nG1 X2\n")};
    reader.ReadWordLetter();
    reader.ReadInt();
    // The search for the closing bracket finds none in the rest of the text, yet the record stays
    // on the opening line: column 3, with 13 characters up to the end of that line.
    EXPECT_EQ(CodeOf([&] { reader.SkipBlanksAndComments(); }), -1010);
    int line = 0, start = 0, length = 0;
    reader.GetErrorPos(line, start, length);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 13);
}

TEST(FileParser, LaterErrorReplacesTheRecordExceptNumberOutOfRange)
{
    PlainReader reader{std::string("X1 Y2 Z3")};
    reader.SkipBlanks();
    reader.NextChar();
    // The record spans from the token start to the current column: SkipBlanks set the start to 0
    // and NextChar moved to 1, which gives length 1.
    EXPECT_EQ(CodeOf([&] { reader.ThrowError(ErrorCode::UnexpectedCharacter); }), -1004);
    for (int i = 0; i < 3; ++i)
        reader.NextChar();
    // Three steps lead from column 1 to column 4, the digit 2. SkipBlanks has nothing to skip
    // there but sets the token start to 4, which the later record uses.
    reader.SkipBlanks();
    // The out-of-range error is still thrown with its own code, but the record keeps the earlier
    // -1004 and its place.
    EXPECT_EQ(CodeOf([&] { reader.ThrowError(ErrorCode::NumberOutOfRange); }), -1008);
    int line = 0, start = 0, length = 0;
    reader.GetErrorPos(line, start, length);
    EXPECT_EQ(reader.GetErrorCode(), -1004);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 1);

    reader.NextChar();
    EXPECT_EQ(CodeOf([&] { reader.ThrowError(Error_t(-1011)); }), -1011);
    reader.GetErrorPos(line, start, length);
    EXPECT_EQ(reader.GetErrorCode(), -1011);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 1);

    reader.ClearError();
    EXPECT_TRUE(reader.NoErrorRecorded());
    EXPECT_EQ(CodeOf([&] { reader.ThrowError(ErrorCode::NumberOutOfRange); }), -1008);
    EXPECT_EQ(reader.GetErrorCode(), -1008); // nothing was recorded before
}

TEST(FileParser, MatchTextRestoresThePositionOnMismatch)
{
    PlainReader reader{std::string("ABS(1)")};
    EXPECT_FALSE(reader.MatchText("ASIN("));
    EXPECT_EQ(reader.GetColumn(), 0);
    EXPECT_EQ(reader.CurrChar(), 'A');
    // All six characters of the line match before the seventh is missing, so the position has to
    // be restored from the end of the line too.
    EXPECT_FALSE(reader.MatchText("ABS(1)X")); // runs past the end of the line
    EXPECT_FALSE(reader.AtEndOfLine());
    EXPECT_TRUE(reader.MatchText("ABS("));
    EXPECT_EQ(reader.CurrChar(), '1');
}

TEST(FileParser, FindsLabelsFromTheCurrentLineOn)
{
    PlainReader reader{std::string("G0\n(c) L1A\n  L10 X1\n%\nL2")};
    // An empty label counts as found where the reader stands, without moving it.
    EXPECT_TRUE(reader.FindLabel("", false));
    EXPECT_EQ(reader.GetLineNumber(), 1);
    // L1 followed by a letter is not the label; followed by a digit it is.
    ASSERT_TRUE(reader.FindLabel("L1", false));
    EXPECT_EQ(reader.GetLineNumber(), 3);
    // After a match the reader stands directly behind the label text, here at the 0 of L10.
    EXPECT_EQ(reader.CurrChar(), '0');
    // A search for "%" differs from the others in that it stops on the sign and not behind it.
    ASSERT_TRUE(reader.FindLabel("%", false));
    EXPECT_EQ(reader.GetLineNumber(), 4);
    EXPECT_EQ(reader.CurrChar(), '%');
    // No wrap to the start.
    EXPECT_FALSE(reader.FindLabel("L1", true));
    // A label that is missing is reported on the line the search started from, not past the end.
    int line = 0, start = 0, length = 0;
    reader.GotoLine(2);
    // The second argument decides how a missing label is told: true returns false, false raises an
    // error. That error is -1030 for a label and -1057 for "%".
    EXPECT_EQ(CodeOf([&] { reader.FindLabel("L3", false); }), -1030);
    reader.GetErrorPos(line, start, length);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(reader.GetLineNumber(), 2);
    PlainReader noPercent{std::string("G0\nG1")};
    EXPECT_FALSE(noPercent.FindLabel("%", true));
    noPercent.GotoLine(1);
    EXPECT_EQ(CodeOf([&] { noPercent.FindLabel("%", false); }), -1057);
    noPercent.GetErrorPos(line, start, length);
    EXPECT_EQ(line, 1);
}

TEST(FileParser, ErrorLineCountsWithinTheFileThatHoldsIt)
{
    // The process id in the names keeps test processes that run at the same time from overwriting
    // each other's files.
    const std::string main = ::testing::TempDir() + "fileparser_main_" + std::to_string(::getpid()) + ".nc";
    const std::string sub = ::testing::TempDir() + "fileparser_sub_" + std::to_string(::getpid()) + ".nc";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(main) << "%\nG0\nG1\n";
    std::ofstream(sub) << "L5\nX?\n";
    PlainReader reader;
    reader.NewMainFile(main);
    EXPECT_EQ(reader.GetFileName(), main);
    EXPECT_EQ(reader.GetLineNumber(), 1);
    // Both files share one text with running line numbers; LoadFile returns the number at which
    // the new file begins.
    const int first = reader.GetText()->LoadFile(sub);
    ASSERT_EQ(first, 6);
    reader.GotoLine(first);
    ASSERT_TRUE(reader.FindLabel("L5", false));
    ASSERT_TRUE(reader.NextLine());
    reader.NextChar();
    EXPECT_EQ(CodeOf([&] { reader.ReadNumber(); }), -1011);
    int line = 0, start = 0, length = 0;
    reader.GetErrorPos(line, start, length);
    // The bad word is on the second line of the sub file, so the error gives 2 and not its number
    // in the joint text, which is above 6.
    EXPECT_EQ(line, 2);
    std::remove(main.c_str());
    std::remove(sub.c_str());
}

TEST(FileParser, NestedReaderSharesTheTextAndContinuesWhereItStands)
{
    // Allocated on the heap so that the test can end the outer reader itself, after the nested one
    // has gone.
    auto* outer = new PlainReader(std::string("CALL \"sub.nc\"\nG1\nG2"));
    // For a reader made from a string, the name comes from the quoted part of the text here, and
    // from the whole line "G0 X1" at the end of the test.
    EXPECT_EQ(outer->GetFileName(), "sub.nc");
    {
        PlainReader nested(outer);
        EXPECT_EQ(outer->GetText(), nested.GetText());
        EXPECT_EQ(nested.GetText()->GetUseCount(), 2);
        EXPECT_TRUE(nested.AtEndOfLine());
        EXPECT_EQ(nested.GetFileName(), "sub.nc");
        ASSERT_TRUE(nested.NextLine());
        EXPECT_EQ(nested.GetLineNumber(), 2);
        EXPECT_EQ(nested.CurrChar(), 'G');
    }
    // The destructor of the nested reader has given up its share of the text.
    EXPECT_EQ(outer->GetText()->GetUseCount(), 1);
    delete outer;

    PlainReader plain{std::string("G0 X1")};
    EXPECT_EQ(plain.GetFileName(), "G0 X1");
}

// Garbled program text: every reader either reads its item or raises a coded
// error, and the reader stays on a line of the text or at its end.
TEST(FileParser, GarbledTextRaisesOnlyCodedErrors)
{
    const char alphabet[] = "0123456789.+-()\"\\%LGXa_ \t\r\n\x80";
    std::mt19937 random(99);
    // The bounds are inclusive and sizeof counts the closing null, so the last real character has
    // the index sizeof - 2.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text.push_back(alphabet[pick(random)]);
        PlainReader reader{text};
        // Twelve steps call each of the six readers twice, the second time from wherever the first
        // round left the position.
        for (int step = 0; step < 12; ++step) {
            try {
                switch (step % 6) {
                case 0:
                    reader.SkipBlanksAndComments();
                    break;
                case 1:
                    reader.ReadNumber();
                    break;
                case 2: {
                    std::string out;
                    reader.ReadString(out);
                    break;
                }
                case 3: {
                    std::string out;
                    reader.ReadName(out);
                    break;
                }
                case 4:
                    reader.ReadWordLetter();
                    break;
                default:
                    // Step 5 looks for L1 and step 11 for "%". With true, a missing label is a
                    // normal result and raises nothing.
                    reader.FindLabel(step < 6 ? "L1" : "%", true);
                    break;
                }
            } catch (const Error_t& e) {
                ASSERT_LT(e.GetCode(), 0);
                // Leaves the line that raised the error, so that the next readers do not just meet
                // the same character; without a further line the round ends.
                if (!reader.NextLine())
                    break;
            }
            const int line = reader.GetLineNumber();
            ASSERT_TRUE(line == 0 || reader.GetText()->GetLine(line) != std::nullopt) << text;
            if (line != 0) {
                // The column may equal the length of the line, which is the end-of-line position,
                // but must not go beyond it.
                ASSERT_LE(reader.GetColumn(), static_cast<int>(reader.GetText()->GetLine(line).value_or("").size()));
            }
        }
    }
}

} // namespace
