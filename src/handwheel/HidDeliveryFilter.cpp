/*
 * Judges each report against the last accepted one or, for a wheel, against zero and the time
 * since the last accepted report.
 */
#include "handwheel/HidDeliveryFilter.h"

#include <algorithm>
#include <cstring>

HidDeliveryFilter::HidDeliveryFilter(Kind kind, int64_t nowMicros) : m_kind(kind), m_lastWheelMicros(nowMicros)
{
    Reset();
}

void HidDeliveryFilter::Reset()
{
    // Any report whose compared bytes are not all 0x55 now counts as changed.
    std::memset(m_last, 0x55, sizeof m_last);
}

bool HidDeliveryFilter::Differs(const uint8_t* report, int first, int last) const
{
    for (int i = first; i <= last; ++i)
        if (report[i] != m_last[i])
            return true;
    return false;
}

bool HidDeliveryFilter::Accept(const uint8_t* report, int length, int64_t nowMicros)
{
    if (length <= 0)
        return false;
    length = std::min(length, kReportSize);
    // Bytes past the report read as zero.
    uint8_t r[kReportSize] = {};
    std::memcpy(r, report, length);

    bool accept = false;
    switch (m_kind) {
    case Kind::Changed:
        accept = std::memcmp(r, m_last, length) != 0;
        break;
    case Kind::Collection:
        // A set counter passes even when the position bytes repeat, since equal counts in a row
        // are separate movements.
        accept = length == 8 ? Differs(r, 2, 5) || r[6] != 0 : Differs(r, 1, 3) || r[4] != 0;
        break;
    case Kind::Wheel:
        accept = std::any_of(r, r + length, [](uint8_t b) { return b != 0; }) ||
                 nowMicros - m_lastWheelMicros > kWheelQuietMicros;
        if (accept)
            m_lastWheelMicros = nowMicros;
        // Returns before the copy below, because the wheel rule depends on time and never reads
        // m_last.
        return accept;
    }
    if (accept)
        std::memcpy(m_last, r, length);
    return accept;
}
