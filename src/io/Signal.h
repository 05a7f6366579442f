#pragma once

#include <cstdint>
#include <string>

// What input and output signals share: number, stored name and the scaling of
// an analogue value on a Modbus register.
class Signal {
public:
    static constexpr int kCount = 2048;
    // Numbers below this carry the machine's predefined functions.
    static constexpr int kFirstCustom = 100;

    Signal() = default;
    virtual ~Signal() = default;
    Signal(const Signal&) = default;
    Signal& operator=(const Signal&) = default;

    static bool IsValidNumber(int n) { return n >= 0 && n < kCount; }
    static bool IsCustom(int n) { return n >= kFirstCustom; }

    // Refuses a range whose register ends are equal (it would divide by zero).
    bool SetRange(double valueMin, double valueMax, int32_t registerMin, int32_t registerMax);
    // The scaled value of a raw register value; 0 without a usable range.
    double Scale(int32_t raw) const;

    int32_t m_number = 0;
    std::string m_name;
    bool m_hasRange = false;
    int32_t m_registerMin = 0;
    int32_t m_registerMax = 1;
    double m_valueMin = 0.0;
    double m_valueMax = 1.0;
};
