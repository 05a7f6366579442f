#pragma once
// Number text and parsing shared by the parameter files, dialogs and import filters.
// Numbers are always written with '.' whatever the locale; reading accepts '.' and
// the locale's own decimal separator.

#include <cstdint>
#include <string>

namespace Utils {

// Fixed-point text with '.' as separator, rounded half up to `decimals` (0 to 9;
// values outside are clamped). A magnitude above 4294967295 gives "OVFL" (with "-"
// for negatives); a NaN gives "NAN". With trimZeros trailing zeros of the fraction
// are removed down to one digit. With 0 decimals no '.' is written.
std::string FormatNumber(double value, int decimals, bool trimZeros);

// The text under which the parameter files store a double: FormatNumber with 9
// trimmed decimals when that text reads back to exactly this value, so files of
// such values keep their bytes; otherwise the shortest text that does ("5e+09",
// "0.30000000000000004"). Infinities and NaN give FormatNumber's marks.
std::string FormatExactNumber(double value);
// The same for a float that is read back as a double and narrowed again.
std::string FormatExactFloat(float value);

// Parses the whole text as a double. Every '.' in `text` is replaced by the locale's
// decimal separator first (the caller's text changes). True only when the whole,
// non-empty text is a finite number. When only a leading part is a finite number,
// *out receives it and the result is false. Not-a-number, infinities and overflow
// give false with *out untouched.
bool ParseDouble(std::string& text, double* out);
// ParseDouble of a copy; 0.0 when it fails.
double TextToDouble(const std::string& text);

// Base-10 parse of the whole text (leading blanks, optional sign). Outside the
// 32-bit range *out is clamped and the result is false. Other failures leave *out.
bool ParseInt(const std::string& text, int32_t* out);
int32_t TextToInt(const std::string& text);

// Base-16 parse of the whole text ("0x" prefix allowed). Values up to FFFFFFFF are
// taken as the 32-bit pattern (FFFFFFFF is -1), so IntToHexText round-trips; a value
// that needs more than 32 bits fails with *out untouched.
bool ParseHex(const std::string& text, int32_t* out);
int32_t HexTextToInt(const std::string& text);

// Upper-case hexadecimal of the 32-bit pattern, zero-padded to `digits`, then only
// the last `digits` characters.
std::string IntToHexText(int32_t value, int digits);
std::string IntToText(int32_t value);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

double MmToInch(double mm);

// Takes the next comma-separated field off the front of `line`. A ';' starts a
// comment: first on the line it ends the list, inside a field it cuts the field.
std::string NextListField(std::string& line);

} // namespace Utils
