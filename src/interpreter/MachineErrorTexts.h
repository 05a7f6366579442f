#pragma once

#include <cstdint>
#include <string>

// Error texts that depend on the live machine inputs (emergency stop, limit
// switches, alarm inputs, servo drives). The real-machine back-end registers
// its implementation; without one, fixed texts are used. The registration is
// process-wide because these texts are rows of the error-text catalogue
// (Error_t::SetTextSource), read wherever an error is shown, and a process
// drives at most one real machine.
class MachineErrorTexts {
public:
    virtual ~MachineErrorTexts() = default;
    virtual std::string SwitchErrorText(int32_t code) const = 0;
    // signal 2 or 3
    virtual std::string AlarmErrorText(int signal) const = 0;
    // bit i: servo drive of axis channel i not ready
    virtual std::string ServoErrorText(int32_t mask) const = 0;

    static void SetActive(const MachineErrorTexts* texts);
    static const MachineErrorTexts* GetActive();
};
