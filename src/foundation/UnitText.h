#pragma once

#include <string>

// The unit of a rotary axis as the operator reads it.
inline constexpr const char* DegreeSign = "°";

// A unit text as shown: the catalogues write the degree as "^0" (their texts
// stay ASCII), which the operator reads as the degree sign.
std::string ShownUnit(std::string unit);
