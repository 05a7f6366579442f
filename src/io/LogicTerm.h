#pragma once

#include <cstdint>
#include <string>

class LogicArray;
class BackEndSignals;

// One operand of a logic line: a plain value, an input or output signal or a net.
class LogicTerm {
public:
    enum Kind : int32_t { Plain = 0, Input = 1, Output = 2, Net = 3 };
    enum Mode { PlainMode = 0, InputMode = 1, OutputMode = 2 };

    // Takes the next comma field off text. Unknown markers and nets outside the
    // array's bounds leave a plain value 0; a net inside grows the net table.
    void Parse(std::string& text, Mode mode, LogicArray& array);
    // Signals outside 0..2047 read false whatever the "!".
    bool Evaluate(const LogicArray& array, const BackEndSignals& io) const;
    std::string GetText() const;
    // A signal number the signal tables hold.
    bool IsSignalInRange() const;

    int32_t m_number = 0;
    int32_t m_kind = Plain;
    bool m_negated = false;
};
