#pragma once

#include <cstdint>

// Decides which reports read from one interface reach the device.
class HidDeliveryFilter {
public:
    enum class Kind {
        Changed,    // only a report that differs from the last one
        Collection, // the two-collection pendants: position bytes changed or a counter set
        Wheel,      // any non-zero report; an all-zero one only after a quiet spell
    };

    static constexpr int kReportSize = 64;
    static constexpr int64_t kWheelQuietMicros = 2000000;

    explicit HidDeliveryFilter(Kind kind, int64_t nowMicros = 0);

    // After a (re)connection: the next report counts as new.
    void Reset();
    bool Accept(const uint8_t* report, int length, int64_t nowMicros);

private:
    bool Differs(const uint8_t* report, int first, int last) const;

    Kind m_kind;
    uint8_t m_last[kReportSize];
    int64_t m_lastWheelMicros;
};
