#pragma once

#include <string>

// Number texts of the written programs; independent of the locale.
namespace NcNumber {

// Four decimals with a decimal point: 10 gives "10.0000"; never "-0.0000".
std::string Fixed4(double value);
// Fixed notation with the given number of decimals.
std::string Fixed(double value, int decimals);
// The same text put on the end of out: a program has millions of them.
void AppendFixed(std::string& out, double value, int decimals);
// At most six significant digits, trailing zeros dropped, never an exponent:
// 1500 gives "1500", 1234.5 "1234.5", 0.00001 "0.00001".
std::string Feed(double value);
// Comment text: "(" and ")" become "[" and "]", control characters blanks,
// so that outside text cannot end a comment or a line.
std::string CleanComment(const std::string& text);

} // namespace NcNumber
