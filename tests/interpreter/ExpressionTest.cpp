/*
 * Tests the parsers for expressions, conditions, quoted texts and print lists in a program line. A
 * test gives a short text to a reader, calls one parse function and compares the result, the error
 * code (0 for none) and often the place where the reader stopped. Variable values come from the
 * fixture's own view, but the axis mapping and PrintDecimals are shared by the whole process, so
 * SetUp sets both again before each test. The last tests probe the limits with deep nesting and
 * random text.
 */
#include "interpreter/Condition.h"
#include "interpreter/ConditionSignals.h"
#include "interpreter/Expressions.h"
#include "interpreter/FileParser.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include "support/ReaderTestSupport.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <random>
#include <set>

namespace {

// A reader that reads # and letter variables from its own view, as the interpreter does.
class VarReader : public FileParser {
public:
    VarReader(const std::string& text, Parameters& v) : FileParser(text), view(v) {}
    double ReadVariable() override { return ReadViewVariable(*this, view, "test"); }
    bool HasVariables() const override { return true; }
    // Held by reference, so the values must outlive the reader, and a later SetVar on them is seen
    // by it.
    Parameters& view;
};

// An XYZ machine: no A, B, C, U, V or W axis.
class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A slot that is not zero makes its letter a usable axis. With zeros from the fourth slot
        // on, reading A or W raises -1002.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        // A "%" item in a print list changes this global for good, so a test that ran earlier
        // could otherwise change the digits expected here.
        PrintDecimals = 3;
        m_view.SetVar(1, 5.0);
        m_view.SetVar(10, 7.0);
        // Plain letters lie in alphabetical order with A at 30, so P, 15 letters on, is 45 and X,
        // 23 letters on, is 53. P3 is a variable of its own, apart from P.
        m_view.SetVar(59, 3.5);  // P3
        m_view.SetVar(45, -2.0); // P
        m_view.SetVar(53, 4.0);  // X
    }

    Parameters m_view;
};

struct ExprCase {
    const char* text;
    // Empty where an error is expected, and then no value is compared.
    std::optional<double> value;
    int32_t error;
    int column; // where the reader stands afterwards (-1: not checked)
};

class ExpressionTable : public ExpressionTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(ExpressionTable, Evaluates)
{
    const ExprCase& c = GetParam();
    VarReader reader(c.text, m_view);
    double value = 0.0;
    // If the parser raises an error, the assignment never happens and value stays 0.
    EXPECT_EQ(CodeOf([&] { value = ParseSumExpression(reader); }), c.error);
    if (c.value) {
        EXPECT_NEAR(value, *c.value, 1e-12);
    }
    if (c.column >= 0) {
        EXPECT_EQ(reader.GetColumn(), c.column);
    }
}

constexpr double pi = std::numbers::pi;

// Powers group from the left, so 2^3^2 is 8^2 = 64, and a leading sign applies after the power:
// -2^2 is -4. Bit operations bind weaker than sums, so 1+1|4 is 2|4 = 6, and they round their
// operands first: 2.5&3 becomes 3&3 = 3. ROUND takes halves upwards, giving 3 for 2.5 but -2 for
// -2.5. A sign is accepted only at the start of an expression, so 2*-3 fails at column 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionTable,
    ::testing::Values(ExprCase{"2+3*4", 14, 0, 5}, ExprCase{"2^3^2", 64, 0, 5}, ExprCase{"-2^2", -4, 0, 4},
                      ExprCase{"2*3^2", 36, 0, 5}, ExprCase{"10-2-3", 5, 0, 6}, ExprCase{"8/2/2", 2, 0, 5},
                      ExprCase{"+3-1", 2, 0, 4}, ExprCase{"(1+2)*3", 9, 0, 7}, ExprCase{"5|2", 7, 0, 3},
                      ExprCase{"6&3", 2, 0, 3}, ExprCase{"2.5&3", 3, 0, 5}, ExprCase{"1+1|4", 6, 0, 5},
                      // A blank ends the expression; end of line or a blank where an operand belongs does not.
                      ExprCase{"1 +2", 1, 0, 1}, ExprCase{"1+ 2", {}, -1011, -1}, ExprCase{"1+", {}, -1011, -1},
                      ExprCase{"", {}, -1011, 0}, ExprCase{"|1", {}, -1011, 0}, ExprCase{"2*-3", {}, -1011, 2},
                      ExprCase{"7/0", {}, -1068, 3}, ExprCase{"7/(1-1)", {}, -1068, -1},
                      ExprCase{"(1+2", {}, -1010, -1}, ExprCase{"ABS(1", {}, -1010, -1}, ExprCase{"x", {}, -1011, 0},
                      // Functions take radians.
                      ExprCase{"SIN(0)", 0, 0, 6}, ExprCase{"COS(3.14159265358979)", -1, 0, -1},
                      ExprCase{"ATAN(1)*4", pi, 0, 9}, ExprCase{"SIN(ASIN(0.5))", 0.5, 0, -1},
                      ExprCase{"ACOS(0)", pi / 2, 0, -1}, ExprCase{"TAN(0)", 0, 0, -1}, ExprCase{"SQRT(16)", 4, 0, -1},
                      ExprCase{"ABS(-3)", 3, 0, -1}, ExprCase{"EXP(0)+LOG(1)", 1, 0, -1},
                      ExprCase{"ROUND(2.5)", 3, 0, -1}, ExprCase{"ROUND(-2.5)", -2, 0, -1},
                      // 32-bit integer operations refuse values that do not fit.
                      ExprCase{"3000000000|1", {}, -1008, -1}, ExprCase{"1&-3000000000", {}, -1011, -1},
                      ExprCase{"ROUND(9999999999)", {}, -1008, -1},
                      // Variables.
                      ExprCase{"#1+1", 6, 0, 4}, ExprCase{"#[5+5]", 7, 0, 6}, ExprCase{"#[1000]", {}, -1009, -1},
                      ExprCase{"#[2-3]", {}, -1009, -1}, ExprCase{"#1000", 0, 0, 5},
                      ExprCase{"#99999999999", {}, -1008, -1}, ExprCase{"#[1+2", {}, -1010, -1},
                      ExprCase{"P3", 3.5, 0, 2}, ExprCase{"P[1+2]", 3.5, 0, 6}, ExprCase{"P[10]", {}, -1009, -1},
                      ExprCase{"P12", {}, -1009, -1}, ExprCase{"P", -2, 0, 1}, ExprCase{"X*2", 8, 0, 3},
                      ExprCase{"E", {}, -1015, -1}, ExprCase{"N", {}, -1015, -1}, ExprCase{"O", {}, -1015, -1},
                      ExprCase{"A", {}, -1002, -1}, ExprCase{"W+1", {}, -1002, -1}));

TEST_F(ExpressionTest, ReaderWithoutVariablesRefusesThem)
{
    // For such a reader '#' is no start of an operand, so the error is the same -1011 as for a
    // missing one. Functions need no variables and still work.
    PlainReader reader{std::string("2*#1")};
    EXPECT_EQ(CodeOf([&] { ParseSumExpression(reader); }), -1011);
    PlainReader functions{std::string("ABS(-2)*2")};
    EXPECT_EQ(ParseSumExpression(functions), 4.0);
}

TEST_F(ExpressionTest, ConfiguredAxisLettersAreVariables)
{
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    // The fourth slot now holds an axis, so A reads variable 30 instead of raising -1002: 90 / 2 =
    // 45.
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    m_view.SetVar(30, 90.0);
    VarReader reader("A/2", m_view);
    EXPECT_EQ(ParseSumExpression(reader), 45.0);
}

TEST_F(ExpressionTest, QuotedTextEscapes)
{
    struct Case {
        const char* text;
        std::string result;
        int32_t error;
    };
    const Case cases[] = {
        {R"("a\x41b" tail)", "aAb", 0}, {R"("q\"\\\n\r\f")", "q\"\\\n\r\f", 0},
        {"\"\xC3\xA4\"", "??", 0},      {R"("\xC4")", "?", 0},
        {R"("\x4G")", "", -1006},       {R"("\q")", "", -1004},
        {R"("open)", "", -1013},        {R"("ends\)", "", -1013},
    };
    for (const Case& c : cases) {
        PlainReader reader{std::string(c.text)};
        std::string result;
        EXPECT_EQ(CodeOf([&] { result = ParseQuotedText(reader); }), c.error) << c.text;
        // After an error result was never assigned, so the expected text is empty in those cases.
        EXPECT_EQ(result, c.result) << c.text;
    }
    PlainReader reader{std::string(R"("x" tail)")};
    ParseQuotedText(reader);
    // The reader stops right behind the closing quote and leaves the blank to its caller.
    EXPECT_EQ(reader.CurrChar(), ' ');
}

TEST_F(ExpressionTest, PrintListFormatsNumbersAndKeepsItsDecimals)
{
    m_view.SetVar(2, 1.0 / 3.0);
    VarReader first(R"("X=";#1 ; " Y=" ;#2)", m_view);
    // A whole number keeps one decimal, so 5 prints as 5.0, while 1/3 is cut to the three decimals
    // set in SetUp.
    EXPECT_EQ(ParsePrintArguments(first), "X=5.0 Y=0.333");
    VarReader second(R"(%5;#2;"|")", m_view);
    EXPECT_EQ(ParsePrintArguments(second), "0.33333|");
    // The decimals stay for later statements.
    VarReader third("#2", m_view);
    // This is a new reader without a "%" item, so the five decimals can only come from the global
    // setting.
    EXPECT_EQ(ParsePrintArguments(third), "0.33333");
    VarReader bad(R"("a" #1)", m_view);
    // Items must be separated by a semicolon; a blank alone is not enough.
    EXPECT_EQ(CodeOf([&] { ParsePrintArguments(bad); }), -1004);
}

TEST_F(ExpressionTest, SkipSemicolon)
{
    PlainReader reader{std::string(" ;  X , Y")};
    // The blanks on both sides of the semicolon are skipped as well, so the caller can read the
    // next item at once.
    EXPECT_TRUE(SkipSemicolon(reader));
    EXPECT_EQ(reader.CurrChar(), 'X');
    reader.NextChar();
    // False means that no semicolon was found, but the reader has moved on all the same: the
    // blanks and the comma are behind it.
    EXPECT_FALSE(SkipSemicolon(reader));
    EXPECT_EQ(reader.CurrChar(), 'Y');
}

// A signal is on exactly when its number is in the matching set, so a test lists only the active
// ones.
class FakeSignals : public ConditionSignals {
public:
    bool GetInput(int signal) const override { return inputs.count(signal) != 0; }
    bool GetOutputState(int signal) const override { return outputs.count(signal) != 0; }
    bool GetNet(int net) const override { return nets.count(net) != 0; }
    std::set<int> inputs, outputs, nets;
};

struct CondCase {
    const char* text;
    std::optional<bool> result;
    int32_t error;
    // A 0 means that the whole line was read.
    char stopsAt; // the character the reader stands on afterwards
};

class ConditionTable : public ExpressionTest, public ::testing::WithParamInterface<CondCase> {};

TEST_P(ConditionTable, ParsesAndEvaluates)
{
    const CondCase& c = GetParam();
    FakeSignals signals;
    signals.inputs = {5};
    signals.outputs = {2};
    signals.nets = {7};
    // Slightly off 1 to show the tolerance of 0.001 given to Evaluate: #3=1 and #3<=1 hold because
    // the difference is only 0.00001. The strict comparisons ignore it, so #3>1 holds too. In the
    // same way 5 passes for >=5.0001.
    m_view.SetVar(3, 1.00001);
    VarReader reader(c.text, m_view);
    Condition condition;
    EXPECT_EQ(CodeOf([&] { ParseCondition(reader, condition); }), c.error) << c.text;
    if (c.result) {
        // A bare bit test is true when a bit remains: with #1 = 5, #1&4 leaves 4 and holds, while
        // #1&2 leaves 0 and does not.
        EXPECT_EQ(condition.Evaluate(m_view, "test", 0.001, &signals), *c.result) << c.text;
    }
    // Checked for failed cases too, because the position shows which character the parser objected
    // to.
    EXPECT_EQ(reader.CurrChar(), c.stopsAt) << c.text;
}

// #1 is 5, #10 is 7, #3 is 1.00001; input 5, output 2 and net 7 are on.
INSTANTIATE_TEST_SUITE_P(
    Table, ConditionTable,
    ::testing::Values(CondCase{"#1=5", true, 0, 0}, CondCase{"#1 <> 5", false, 0, 0}, CondCase{"#3=1", true, 0, 0},
                      CondCase{"#3>1", true, 0, 0}, CondCase{"#3<=1", true, 0, 0}, CondCase{"#3<1.00002", true, 0, 0},
                      CondCase{"#1>=5.0001", true, 0, 0}, CondCase{"#1<5", false, 0, 0}, CondCase{"#1&4", true, 0, 0},
                      CondCase{"#1&2", false, 0, 0}, CondCase{"#1=5 & #10=7", true, 0, 0},
                      CondCase{"#1=5 & #10=8", false, 0, 0}, CondCase{"#1=4 | #10=7", true, 0, 0},
                      CondCase{"!(#1=4 | #10=8)", true, 0, 0}, CondCase{"(#1=5)&!(#10>=7)", false, 0, 0},
                      // Without a blank the '&' belongs to the compared value: #1 = (1&#10), then '=' stops.
                      CondCase{"#1=1&#10=7", false, 0, '='}, CondCase{"#I5=1", true, 0, 0},
                      CondCase{"!#I3=1", true, 0, 0}, CondCase{"#I[2+3]=0", false, 0, 0},
                      CondCase{"#O2=1 & #N7=1", true, 0, 0}, CondCase{"#N8=1", false, 0, 0},
                      CondCase{"#I3=2", {}, -1023, '2'}, CondCase{"#I3", {}, -1023, 0},
                      CondCase{"#Ix=1", {}, -1023, 'x'}, CondCase{"#I3=10", {}, -1023, '0'},
                      CondCase{"#1 5", {}, -1024, '5'}, CondCase{"(#1=5", {}, -1010, 0},
                      CondCase{"E=1", {}, -1015, '='}));

TEST_F(ExpressionTest, ConditionDepthIsLimited)
{
    // Depth 1 is "#1=5", depth 2 is "#1=4 | (#1=5)" and so on. As #1 is 5, each outer term is
    // false and the result depends on the innermost one, so a true result shows that the nesting
    // was followed to the bottom.
    auto nested = [](int depth) {
        std::string s = "#1=5";
        for (int i = 1; i < depth; ++i)
            s = "#1=4 | (" + s + ")";
        return s;
    };
    Condition condition;
    VarReader deepest(nested(Condition::MaxPending), m_view);
    ParseCondition(deepest, condition);
    EXPECT_EQ(condition.GetMaxDepth(), Condition::MaxPending);
    // No signals are needed here, since the terms read only variables.
    EXPECT_TRUE(condition.Evaluate(m_view, "test", 0.001, nullptr));
    // One level more than the limit must be refused with an error while parsing, not cut down to
    // the part that fits.
    VarReader tooDeep(nested(Condition::MaxPending + 1), m_view);
    EXPECT_EQ(CodeOf([&] { ParseCondition(tooDeep, condition); }), -1044);
}

// Every kind of nesting meets one bound while it is read, however deep the line goes.
TEST_F(ExpressionTest, NestingIsBoundedWhileReading)
{
    struct Form {
        const char* open;
        const char* inner;
        char close;
        bool condition;
    };
    // Brackets, functions, signs, variable indexes and negated conditions each open a level in
    // their own way, and each of them must count towards the same limit.
    const Form forms[] = {
        {"(", "1", ')', false},  {"ABS(", "1", ')', false}, {"-(", "1", ')', false},
        {"#[", "1", ']', false}, {"(", "#1=5", ')', true},  {"!(", "#1=4", ')', true},
    };
    auto parse = [&](const Form& f, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += f.open;
        // For "ABS(" and depth 2 this gives "ABS(ABS(1))", so the text is well formed at any depth
        // and the only thing to object to is the nesting.
        text += f.inner + std::string(depth, f.close);
        VarReader reader(text, m_view);
        const int32_t code = CodeOf([&] {
            if (f.condition) {
                Condition condition;
                ParseCondition(reader, condition);
            } else {
                ParseSumExpression(reader);
            }
        });
        int line = 0, column = 0, length = 0;
        // Asked for after a good parse as well, but the column matters only where an error is
        // expected.
        reader.GetErrorPos(line, column, length);
        return std::make_pair(code, column);
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.open);
        EXPECT_EQ(parse(f, FileParser::MaxNesting).first, 0);
        // The error points into the opening one level too deep.
        const int width = static_cast<int>(std::strlen(f.open));
        // The first depth lies just past the limit. The second would exhaust the stack if the
        // parser went all the way down before it counted.
        for (int depth : {FileParser::MaxNesting + 1, 100000}) {
            const auto [code, column] = parse(f, depth);
            EXPECT_EQ(code, -1044) << depth;
            // Columns grow by the width of the opening: for "ABS(" the error must lie between 4 *
            // MaxNesting and 4 * (MaxNesting + 1), whatever the depth of the text.
            EXPECT_GE(column, width * FileParser::MaxNesting) << depth;
            EXPECT_LE(column, width * (FileParser::MaxNesting + 1)) << depth;
        }
    }
}

TEST_F(ExpressionTest, SingleInputConditionIsReported)
{
    Condition condition;
    int signal = 0, state = 0;
    VarReader single("#I12=0", m_view);
    ParseCondition(single, condition);
    // Succeeds only when the condition consists of one input term, and then gives the input's
    // number and the state it is compared with, here 12 and 0.
    ASSERT_TRUE(condition.GetSingleInput(signal, state));
    EXPECT_EQ(signal, 12);
    EXPECT_EQ(state, 0);
    VarReader two("#I12=0 | #I13=1", m_view);
    ParseCondition(two, condition);
    EXPECT_FALSE(condition.GetSingleInput(signal, state));
    condition.Clear();
    // A term of an unknown kind is dropped without an error, so the list is still empty after
    // Clear.
    condition.AddSignalTerm(3, 1, 1); // not a signal kind
    EXPECT_TRUE(condition.GetTerms().empty());
}

// Any text, however garbled, either reads or raises a coded error, and the
// reader never runs past the end of its line.
TEST_F(ExpressionTest, GarbledTextRaisesOnlyCodedErrors)
{
    // Holds the characters that mean something to the parsers, plus two bytes outside ASCII, which
    // are negative where char is signed.
    const char alphabet[] = "0123456789.+-*/^&|()[]#=<>!\"\\ %;ABCEINOPSXZabx\t\x80\xff";
    // The fixed seed makes the texts the same on each run with the same library, so a failure can
    // be repeated.
    std::mt19937 random(1234);
    // Both ends of the range are included and sizeof counts the closing zero, so the last real
    // character is at sizeof - 2. No text contains a zero byte.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text.push_back(alphabet[pick(random)]);
        for (int kind = 0; kind < 3; ++kind) {
            // Each parser gets a fresh reader, so all three start at column 0 of the same text.
            VarReader reader(text, m_view);
            try {
                if (kind == 0) {
                    ParseSumExpression(reader);
                } else if (kind == 1) {
                    Condition condition;
                    ParseCondition(reader, condition);
                    // Runs without signals on purpose: a condition on an input, output or net must
                    // cope with the null pointer.
                    condition.Evaluate(m_view, "test", 0.001, nullptr);
                } else {
                    ParsePrintArguments(reader);
                }
            } catch (const Error_t& e) {
                // Only Error_t is caught, so an exception of any other type fails the test. The
                // reader must also have noted the error itself, not just raised it.
                ASSERT_LT(e.GetCode(), 0) << text;
                ASSERT_NE(reader.GetErrorCode(), 0) << text;
            }
            // Holds after success and after an error alike. The column may equal the length, which
            // is the end of the line.
            ASSERT_LE(reader.GetColumn(), static_cast<int>(std::strlen(text.c_str()))) << text;
        }
    }
    // A random text may have contained a "%" item with digits, so the usual decimals are put back.
    PrintDecimals = 3;
}

} // namespace
