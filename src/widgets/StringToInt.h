#pragma once

#include <string>

// The leading integer of a field's text: blanks skipped, an optional sign,
// then decimal digits up to the first other character; 0 without digits.
// Beyond the 32-bit range the result is the nearest int.
int StringToInt(const std::wstring& text);
