#pragma once

class DravelModule;

// Which network hand-set module provides an input signal.
class HandsetInputs {
public:
    virtual ~HandsetInputs() = default;
    // Null when the signal is undefined or not on a hand-set module.
    virtual DravelModule* HandsetOfInput(int sigNum) const = 0;
};
