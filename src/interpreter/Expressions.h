#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class Condition;
class FileParser;
class Parameters;

// Readers of the value side of the dialect. Each starts on the first
// character of its item and leaves the reader on the first character after
// it; errors are raised through the reader, so they carry line and column.
//
// Expressions: no blanks inside (a blank ends the expression); '+', '-' and
// '|' (bitwise or) at the lowest rank, '*', '/', '^' (power) and '&' (bitwise
// and) above, all left-associative; a sign only in front of the first term;
// functions work in radians.

double ParseSumExpression(FileParser& reader);
double ParseTerm(FileParser& reader);
double ParseFactor(FileParser& reader);

enum class ExprFunction { Abs, Sin, Cos, Tan, Sqrt, Asin, Acos, Atan, Exp, Log, Round };
// The argument up to its closing bracket, with the function applied.
double ApplyFunction(FileParser& reader, ExprFunction function);

// "[" expression "]" as a variable number 0 to 999.
int ParseBracketIndex(FileParser& reader);
// The number of the variable written at the current position.
int ParseVariableRef(FileParser& reader);
// The controller channel of an axis letter; AxisNotSupported when the machine has none.
int GetAxisIndex(FileParser& reader, char letter);
// ParseVariableRef, then the variable's value in view (the interpreter's ReadVariable).
double ReadViewVariable(FileParser& reader, const Parameters& view, const std::string& viewName);

// floor(value + 0.5) as a 32-bit integer; NumberOutOfRange when it does not fit.
int32_t RoundToIntChecked(FileParser& reader, double value);

// Text in double quotes with its escapes, through the language catalogue.
std::string ParseQuotedText(FileParser& reader);
// The argument list of PRINT up to the end of the line.
std::string ParsePrintArguments(FileParser& reader);
// Skips blanks, one character and blanks; whether that character was ';'.
bool SkipSemicolon(FileParser& reader);

// Decimals of numbers printed by PRINT; 3 at start, changed by a "%" item.
extern std::atomic<int> PrintDecimals;

// Conditions of IF and UNTIL: '|' or, '&' and, '!' not, brackets; terms are
// #I, #O, #N signal tests or variable comparisons. A condition that needs
// more than Condition::MaxPending pending operands raises FormulaTooComplex.
void ParseCondition(FileParser& reader, Condition& condition);
void ParseConditionOr(FileParser& reader, Condition& condition);
void ParseConditionAnd(FileParser& reader, Condition& condition);
void ParseConditionFactor(FileParser& reader, Condition& condition);
void ParseConditionTerm(FileParser& reader, Condition& condition);
