/*
 * Fills command records for a module: a type, a payload length and the payload bytes, with
 * multi-byte numbers low byte first. The building methods overwrite the record they are called on
 * and return false for arguments that cannot be encoded; a record is meant for use only after
 * true. CopyTo then writes it out in wire order. EncodeVelocity and EncodeAcceleration turn
 * physical values into the 16-bit numbers that Velocity and Acceleration take. Some layouts depend
 * on the module's firmware, which the caller passes as a flag.
 */
#include "driver/LinkRecord.h"

#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "foundation/TextMark.h"

#include <cmath>
#include <cstring>

using LinkFrame::Put16;
using LinkFrame::Put32;

namespace {
// trunc toward zero, then clamped to the field; clamping is logged.
uint32_t Field(double x, uint32_t max, const char* what)
{
    // Written as a negated test so that NaN lands here too instead of reaching the integer cast.
    // Zero returns 0 without a warning.
    if (!(x > 0)) { // negative and NaN
        if (x < 0 || std::isnan(x))
            LinkLog(LINK_WARN, "%s out of range (%g), set to 0", what, x);
        return 0;
    }
    double t = std::trunc(x);
    // Checked before the cast, as converting a double beyond the integer's range is undefined:
    // 70000 with max 0xFFFF gives 65535 and a warning.
    if (t > max) {
        LinkLog(LINK_WARN, "%s out of range (%g), clamped to %u", what, x, max);
        return max;
    }
    return static_cast<uint32_t>(t);
}

// NaN fails both comparisons and comes back unchanged, so callers must rule it out first.
double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void Put24(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
} // namespace

// Writes len + 2 bytes; out must have room for them.
void LinkRecord::CopyTo(uint8_t* out) const
{
    out[0] = type;
    out[1] = len;
    std::memcpy(out + 2, data, len);
}

LinkRecord LinkRecord::Nop()
{
    return Simple(CMD_NOP);
}

LinkRecord LinkRecord::Simple(LinkCommand t)
{
    LinkRecord r;
    r.type = t;
    r.len = 0;
    return r;
}

bool LinkRecord::SetAxisPosition(int axis, int32_t count)
{
    if (axis < 0 || axis > 5)
        return false;
    // The length of 5 is one axis byte and a 32-bit count.
    type = CMD_SET_AXIS_POSITION;
    len = 5;
    data[0] = static_cast<uint8_t>(axis);
    Put32(data + 1, static_cast<uint32_t>(count));
    return true;
}

bool LinkRecord::Positions(uint16_t ref, const int32_t* counts, int n)
{
    if (!counts || n < 1 || n > 6)
        return false;
    type = CMD_POSITIONS;
    len = static_cast<uint8_t>(2 + 2 * n);
    Put16(data, ref);
    // Only the low 16 bits of each count are sent: 70000 goes out as 4464 and -1 as 0xFFFF. Six
    // counts make a 14-byte payload.
    for (int i = 0; i < n; ++i)
        Put16(data + 2 + 2 * i, static_cast<uint16_t>(counts[i] & 0xFFFF));
    return true;
}

bool LinkRecord::Acceleration(uint16_t accel, uint16_t filter, uint16_t third, uint16_t estop, bool v135)
{
    type = CMD_ACCELERATION;
    // The emergency stop word exists only in the longer layout; without v135 the estop argument is
    // ignored.
    len = v135 ? 8 : 6;
    Put16(data, accel);
    Put16(data + 2, filter);
    Put16(data + 4, third);
    if (v135)
        Put16(data + 6, estop);
    return true;
}

bool LinkRecord::Velocity(uint16_t raw)
{
    type = CMD_VELOCITY;
    len = 2;
    Put16(data, raw);
    return true;
}

static bool OverrideRecord(LinkRecord& r, LinkCommand t, double percent, double max)
{
    // NaN would pass through Clamp and make the integer cast undefined.
    if (std::isnan(percent))
        return false;
    r.type = t;
    r.len = 2;
    // 1024 stands for 100 percent, so 50 gives 512 and the spindle's upper limit of 150 gives
    // 1536.
    Put16(r.data, static_cast<uint16_t>(std::trunc(1024.0 * Clamp(percent, 0, max) / 100.0)));
    return true;
}

bool LinkRecord::FeedOverride(double percent)
{
    return OverrideRecord(*this, CMD_FEED_OVERRIDE, percent, 100);
}

bool LinkRecord::SpindleOverride(double percent)
{
    return OverrideRecord(*this, CMD_SPINDLE_OVERRIDE, percent, 150);
}

bool LinkRecord::Outputs(uint16_t ref, uint16_t word)
{
    type = CMD_OUTPUTS;
    len = 4;
    Put16(data, ref);
    Put16(data + 2, word);
    return true;
}

bool LinkRecord::StopMasks(uint32_t select, uint32_t state, uint32_t estopSelect, bool v135)
{
    type = CMD_STOP_MASKS;
    // The long layout carries three 24-bit masks. The short one has no separate emergency stop
    // mask, so those inputs are merged into the select mask. Bits 24 to 31 are dropped in both.
    if (v135) {
        len = 9;
        Put24(data, select);
        Put24(data + 3, state);
        Put24(data + 6, estopSelect);
    } else {
        len = 6;
        Put24(data, select | estopSelect);
        Put24(data + 3, state);
    }
    return true;
}

bool LinkRecord::MappingPair(uint8_t first, uint8_t second)
{
    type = CMD_MAPPING_PAIR;
    len = 2;
    data[0] = first;
    data[1] = second;
    return true;
}

bool LinkRecord::Pwm(uint16_t ref, double dutyPercent, double value, bool newerThan131)
{
    if (std::isnan(dutyPercent) || std::isnan(value))
        return false;
    type = CMD_PWM;
    // The second value is sent only in the 6-byte layout, yet a NaN in it is refused for both.
    len = newerThan131 ? 6 : 4;
    Put16(data, ref);
    // The full 16-bit range stands for 100 percent: 50 gives 32767 after truncation, and duties
    // outside 0 to 100 are clamped.
    Put16(data + 2, static_cast<uint16_t>(std::trunc(65535.0 * Clamp(dutyPercent, 0, 100) / 100.0)));
    if (newerThan131) {
        // Negative values would wrap; the 10-bit field takes 0 for them.
        double t = std::trunc(1023.9 * value);
        // The upper limit is applied before the cast to keep the conversion defined. A value of
        // 0.5 gives 511 and 1.0 gives 1023, the highest 10-bit number.
        uint32_t v = t > 0 ? (t > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(t)) : 0;
        Put16(data + 4, static_cast<uint16_t>(v & 0x3FF));
    }
    return true;
}

bool LinkRecord::UpdateKey(const uint8_t key[128])
{
    if (!key)
        return false;
    type = CMD_UPDATE_KEY;
    len = 128;
    std::memcpy(data, key, 128);
    return true;
}

bool LinkRecord::FirmwareBlock(uint16_t address, const uint8_t* bytes, int m)
{
    // Data comes in whole 32-byte units, at most seven. An eighth would make the payload 258
    // bytes, more than the one-byte length can express.
    if (!bytes || m < 32 || m > 224 || m % 32 != 0)
        return false;
    // The start address must lie on a 32-byte boundary; 0x8000 itself is still accepted.
    if (address % 32 != 0 || address > 0x8000)
        return false;
    type = CMD_FIRMWARE_BLOCK;
    len = static_cast<uint8_t>(2 + m);
    Put16(data, address);
    std::memcpy(data + 2, bytes, static_cast<size_t>(m));
    return true;
}

bool LinkRecord::UbufOutput(uint8_t bit, bool on)
{
    type = CMD_UBUF_OUTPUT;
    len = 2;
    data[0] = bit;
    data[1] = on ? 1 : 0;
    return true;
}

bool LinkRecord::Thc(const ThcSettings& s)
{
    // The negated comparisons also refuse a NaN divider or velocity. Equal limits are refused, as
    // the upper one must be greater.
    if (s.axis < 0 || s.axis > 5 || !(s.divider > 0) || s.upperLimit <= s.lowerLimit || !(s.velocity > 0) ||
        std::isnan(s.gain) || std::isnan(s.setVoltage) || std::isnan(s.deadBand))
        return false;
    type = CMD_THC;
    len = 26;
    data[0] = 16;
    data[1] = static_cast<uint8_t>(s.axis);
    data[2] = 255;
    data[3] = s.on ? 3 : 0;
    // The gain is sent in 1/256 steps. The clamp keeps it between 1 and 32512, so it fits a signed
    // 16-bit field even when negated: 1.5 gives 384, or -384 when inverted.
    int gain = static_cast<int>(std::trunc(Clamp(s.gain, 1.0 / 256, 127) * 256));
    if (s.inverted)
        gain = -gain;
    Put16(data + 4, static_cast<uint16_t>(static_cast<int16_t>(gain)));
    // After the divider, the range 0 to 10 maps to 0 to 4095: setVoltage 100 with divider 20 gives
    // 5 and is sent as 2047.
    Put16(data + 6, static_cast<uint16_t>(std::trunc(Clamp(s.setVoltage / s.divider, 0, 10) * 409.5)));
    Put32(data + 8, static_cast<uint32_t>(s.lowerLimit));
    Put32(data + 12, static_cast<uint32_t>(s.upperLimit));
    Put32(data + 16, static_cast<uint32_t>(s.acceleration < 50 ? 50 : s.acceleration));
    Put16(data + 20, static_cast<uint16_t>(Field(s.velocity / 200.0, 0xFFFF, Verbatim("THC velocity"))));
    Put16(data + 22, s.autoMode);
    // Uses the same scale as the set voltage, but is limited by the 16-bit field and not by 10.
    Put16(data + 24, static_cast<uint16_t>(Field(s.deadBand / s.divider * 409.5, 0xFFFF, Verbatim("THC dead band"))));
    return true;
}

bool LinkRecord::SetParameter(uint16_t id, const int32_t* values, int n)
{
    // No values at all is valid, and then the pointer may be null; the payload is just the id.
    if (n < 0 || n > 6 || (n > 0 && !values))
        return false;
    type = CMD_SET_PARAMETER;
    len = static_cast<uint8_t>(2 + 4 * n);
    Put16(data, id);
    for (int i = 0; i < n; ++i)
        Put32(data + 2 + 4 * i, static_cast<uint32_t>(values[i]));
    return true;
}

bool LinkRecord::GetParameter(uint16_t id, int n)
{
    if (n < 0 || n > 6)
        return false;
    type = CMD_GET_PARAMETER;
    len = 3;
    Put16(data, id);
    // Only the number of values wanted is sent, with the same limit of 6 as in SetParameter.
    data[2] = static_cast<uint8_t>(n);
    return true;
}

bool LinkRecord::SyncedOutput(uint16_t ref, uint8_t bit, bool on)
{
    type = CMD_SYNCED_OUTPUT;
    len = 4;
    Put16(data, ref);
    data[2] = bit;
    data[3] = on ? 1 : 0;
    return true;
}

bool LinkRecord::HandwheelMode(double v, double vmax, double t1, double t2)
{
    type = CMD_HANDWHEEL_MODE;
    len = 6;
    // Cleared first so that switching the mode off sends six zero bytes. The record is already
    // overwritten here when an unusable vmax returns false below.
    std::memset(data, 0, 6);
    if (!(v > 0))
        return true; // mode off
    if (!(vmax > 0))
        return false;
    double frac = v / vmax / 200.0;
    if (frac > 1)
        frac = 1;
    // The fraction is sent scaled by 2^30: v equal to vmax gives 0.005, sent as 5368709. The cap
    // at 1 above keeps the result within 32 bits.
    Put32(data, Field(std::ldexp(frac, 30), 0xFFFFFFFFu, "hand-wheel velocity"));
    // Both times are counted in fixed steps in one byte, so they are clamped with a warning above
    // 1.275 and 0.31875.
    data[4] = static_cast<uint8_t>(Field(t1 / 0.005, 255, "hand-wheel time"));
    data[5] = static_cast<uint8_t>(Field(t2 / 0.00125, 255, "hand-wheel filter time"));
    return true;
}

bool LinkRecord::HandwheelTarget(int32_t first, const int32_t* targets, int n)
{
    if (!targets || n < 1 || n > 6)
        return false;
    type = CMD_HANDWHEEL_TARGET;
    // Unlike Positions, the targets go out as full 32-bit numbers, so six of them make 28 bytes.
    len = static_cast<uint8_t>(4 + 4 * n);
    Put32(data, static_cast<uint32_t>(first));
    for (int i = 0; i < n; ++i)
        Put32(data + 4 + 4 * i, static_cast<uint32_t>(targets[i]));
    return true;
}

bool LinkRecord::DisplayText(uint16_t word, const char* text)
{
    uint8_t enc[61];
    int m = FormatDisplayText(enc, text);
    // Null or empty text encodes to nothing and is refused. Otherwise up to 60 characters follow
    // the word, without the terminator.
    if (m < 1)
        return false;
    type = CMD_DISPLAY_TEXT;
    len = static_cast<uint8_t>(2 + m);
    Put16(data, word);
    std::memcpy(data + 2, enc, static_cast<size_t>(m));
    return true;
}

bool LinkRecord::ModbusRequest(const uint8_t* bytes, int m)
{
    // With its type and length bytes, the largest request fills 256 bytes, the same as
    // kMaxPayload.
    if (!bytes || m < 1 || m > 254)
        return false;
    type = CMD_MODBUS_REQUEST;
    len = static_cast<uint8_t>(m);
    std::memcpy(data, bytes, static_cast<size_t>(m));
    return true;
}

bool EncodeVelocity(double v, double vmax, uint16_t* raw)
{
    if (std::isnan(v) || v < 0)
        return false;
    // Without a usable maximum, NaN included, there is no scale; the call succeeds with 0.
    if (!(vmax > 0)) {
        *raw = 0;
        return true;
    }
    // The factor allows half a raw step (0.5 / 65535) above vmax for rounding errors. The scaled
    // value then stays at about 65535.5 at most and truncates to 65535; half of vmax gives 32767.
    if (v > vmax * 1.0000076295109483)
        return false;
    *raw = static_cast<uint16_t>(Field(65535.0 * v / vmax, 0xFFFF, "velocity"));
    return true;
}

// An acceleration becomes the raw velocity gained per 0.005 of time, on the scale where vmax is
// 65535: vmax 100 and accel 500 need 0.2, or 40 steps, giving 1638. On false the outputs are
// untouched.
bool EncodeAcceleration(double vmax, double accel, double filterTime, double thirdTime, double estopDecel,
                        uint16_t* accelRaw, uint16_t* filterRaw, uint16_t* thirdRaw, uint16_t* estopRaw)
{
    if (!(vmax > 0) || !(accel > 0))
        return false;
    *accelRaw = static_cast<uint16_t>(Field(65535.0 / ((vmax / accel) / 0.005), 0xFFFF, "acceleration"));
    // Counted in steps of 0.00125 with a floor of 8, so filter times below 0.01, zero included,
    // are raised to it.
    uint32_t f = Field(filterTime / 0.00125, 0xFFFF, "filter time");
    *filterRaw = static_cast<uint16_t>(f < 8 ? 8 : f);
    *thirdRaw = static_cast<uint16_t>(Field(thirdTime / 0.00125, 0xFFFF, "third time"));
    *estopRaw =
        estopDecel > 0
            ? static_cast<uint16_t>(Field(65535.0 / ((vmax / estopDecel) / 0.005), 0xFFFF, "e-stop acceleration"))
            : 0;
    return true;
}
