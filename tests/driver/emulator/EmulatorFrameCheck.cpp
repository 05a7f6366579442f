#include "EmulatorFrameCheck.h"

#include <cstdlib>
#include <cstring>

namespace emu {

namespace {

constexpr size_t kMaxRecords = 10;

// Whether the host sends a record of this type with this many data bytes.
bool KnownRecord(uint8_t type, size_t len)
{
    switch (type) {
    case 0:  // nop
    case 5:  // stop
    case 10: // clear buffer
    case 29: // Modbus fetch
        return len == 0;
    case 1: // set axis position
        return len == 5;
    case 2: // positions, 1 to 6 axes
        return len >= 4 && len <= 14 && len % 2 == 0;
    case 3: // acceleration
        return len == 6 || len == 8;
    case 4:  // velocity
    case 6:  // feed override
    case 12: // mapping pair
    case 16: // spindle override
    case 17: // unbuffered output
        return len == 2;
    case 9:  // outputs
    case 24: // synced output
        return len == 4;
    case 11: // stop masks
        return len == 6 || len == 9;
    case 13: // PWM
        return len == 4 || len == 6;
    case 14: // update key
        return len == 128;
    case 15: // firmware block
        return len >= 34 && len <= 226 && (len - 2) % 32 == 0;
    case 20: // torch-height control
        return len == 26;
    case 22: // set parameter, 0 to 6 values
        return len >= 2 && len <= 26 && (len - 2) % 4 == 0;
    case 23: // get parameter
        return len == 3;
    case 25: // hand-wheel mode
        return len == 6;
    case 26: // hand-wheel targets, 1 to 6 axes
        return len >= 8 && len <= 28 && len % 4 == 0;
    case 27: // display text
        return len >= 3 && len <= 62;
    case 28: // Modbus request
        return len >= 1 && len <= 254;
    default:
        return false;
    }
}

} // namespace

const char* RefusedHostFrame(const HostFrame& f, const std::vector<Record>& records)
{
    if (f.ab != 0xFF)
        return "acknowledge bits";
    if (f.length == 0xFFFF)
        return nullptr;
    if (records.empty() || records.size() > kMaxRecords)
        return "record count";
    for (const Record& r : records)
        if (!KnownRecord(r.type, r.data.size()))
            return "unknown record";
    return nullptr;
}

const char* RefusedStep(const std::vector<Record>& records, const int32_t targets[6], const int32_t counts[6],
                        int32_t maxStep)
{
    int32_t t[6];
    std::memcpy(t, targets, sizeof t);
    for (const Record& r : records) {
        const auto& d = r.data;
        if (r.type == 5 || r.type == 10) { // the axes halt: the next targets start where they stand
            std::memcpy(t, counts, sizeof t);
        } else if (r.type == 1 && d.size() >= 5 && d[0] < 6) {
            t[d[0]] = static_cast<int32_t>(Rd32(d.data() + 1));
        } else if (r.type == 2) {
            const size_t n = (d.size() - 2) / 2;
            for (size_t i = 0; i < n && i < 6; ++i) {
                const uint16_t low = Rd16(d.data() + 2 + 2 * i);
                const int step = static_cast<int16_t>(static_cast<uint16_t>(low - (t[i] & 0xFFFF)));
                if (std::abs(step) > maxStep)
                    return "position step";
                t[i] += step;
            }
        }
    }
    return nullptr;
}

} // namespace emu
