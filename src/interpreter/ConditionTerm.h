#pragma once

#include <cstdint>

// One entry of a condition in postfix form.
struct ConditionTerm {
    enum Kind : int32_t { Input = 0, Output = 1, Net = 2, Comparison = 3, Operator = 4 };
    enum Compare : int16_t {
        Less = 0,
        LessEqual = 1,
        Equal = 2,
        GreaterEqual = 3,
        Greater = 4,
        NotEqual = 5,
        BitAnd = 6
    };
    enum Logic : int16_t { And = 0, Or = 1, Not = 2 };

    int32_t kind = 0;
    int32_t number = 0; // signal, net or variable number
    double value = 0.0; // comparison value
    uint8_t state = 0;  // expected signal state
    int16_t op = 0;
};
