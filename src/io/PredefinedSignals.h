#pragma once

#include <string>

// The fixed vocabulary of the predefined signals (numbers below 100): stored
// names, initial invert flags and safety levels, and the hand-set signals.
class PredefinedSignals {
public:
    // Stored name of a predefined input or output, empty when the number has none.
    static std::string InputName(int number);
    static std::string OutputName(int number);
    // Hand-set signals 60..79 of the given variant; empty when the variant lacks it.
    static std::string HandsetInputName(int number, int variant);
    static std::string HandsetOutputName(int number, int variant);
    static bool InputIsActiveLow(int number);
    static int OutputSafetyLevel(int number);
    // "X+", "X-", "Y+", "Y-", "Z+", "Z-" for k 0..5 (hand-set inputs 72 + k).
    static const char* DirectionText(int k);
};
