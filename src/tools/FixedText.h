#pragma once

#include <string>

// printf's "%.<decimals>f" with '.' whatever the locale (ties as printf
// rounds them: the exact binary value, halves to even).
std::string FixedText(double value, int decimals);
