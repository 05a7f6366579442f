#pragma once

#include <cstdint>

class Condition;
class ConditionSignals;

// A change of modal state sent down the motion chain in program order.
struct StateCmd {
    StateCmd() = default;
    StateCmd(char c, int32_t n) : code(c), num(n) {}

    char code = 0; // word letter, '#' variable, 'm' plasma spindle on, 'b' backlash directions
    bool flag = false;
    int32_t num = 0; // G, M, L, P, O or variable number; -1: plain assignment of the letter
    double arg = 0.0;
    double argB = 0.0;
    double argC = 0.0;
    const Condition* condition = nullptr; // G4 UNTIL; not owned
    // The signals the interpreter reads its conditions from; null: the back-end's own.
    const ConditionSignals* signals = nullptr;
};
