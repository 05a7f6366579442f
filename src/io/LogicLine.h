#pragma once

#include "io/LogicTerm.h"

#include <array>
#include <string>

class LogicArray;
class BackEndSignals;

// One AND, OR, DFF (level latch) or DEL (on/off delay) element of the logic array.
class LogicLine {
public:
    enum Operation : int32_t { Inactive = 0, And = 1, Or = 2, Dff = 3, Del = 4 };
    static constexpr int kMaxInputs = 8;

    // Parses the output term and the input terms that follow it (at least one);
    // terms beyond kMaxInputs are dropped with a log line.
    void Parse(std::string& text, Operation operation, LogicArray& array);
    void Execute(LogicArray& array, BackEndSignals& io);
    std::string GetText() const;

    int32_t m_inputCount = 0;
    int32_t m_counter = 0;
    int32_t m_operation = Inactive;
    LogicTerm m_output;
    std::array<LogicTerm, kMaxInputs> m_inputs{};
    std::string m_comment;
};
