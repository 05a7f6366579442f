// Command records: the bytes of every record type and the value encodings.

#include "driver/LinkRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// CopyTo writes through a bare pointer, so the vector gets its full Size() first.
Bytes BytesOf(const LinkRecord& r)
{
    Bytes b(r.Size());
    r.CopyTo(b.data());
    return b;
}

// One builder call and the record it must give: a type byte, a byte with the length of the data,
// then the data itself, multi-byte values low byte first.
struct RecordCase {
    const char* name;
    // Returns whether the builder took its arguments. Nop and Simple return a record instead, so
    // their cases assign it and return true.
    std::function<bool(LinkRecord&)> build;
    Bytes expected;
};

class RecordBytes : public ::testing::TestWithParam<RecordCase> {};
} // namespace

TEST_P(RecordBytes, MatchesTheWireLayout)
{
    const RecordCase& c = GetParam();
    LinkRecord r;
    // A refused builder leaves the record as it was, so comparing its bytes would say nothing
    // about the layout.
    ASSERT_TRUE(c.build(r));
    EXPECT_EQ(BytesOf(r), c.expected);
}

// 0x12345 does not fit 16 bits: Positions keeps the low half, so 45 23 goes out and the leading 1
// is dropped, while -1 becomes FF FF.
static const int32_t kTwoCounts[2] = {0x12345, -1};
static const int32_t kParValues[2] = {1, -1};
static const int32_t kTargets[2] = {1, 2};

// Override percentages go out with 100 as 0x0400: feed 50 gives 0x0200, feed 150 is held at
// 0x0400, and spindle 200 is held at 0x0600, which is 150. With the last argument false,
// Acceleration drops its fourth value and Pwm its final field; StopMasks sends two masks instead
// of three, and the third shows up in the first, 0x123456 with 0x010000 giving 0x133456. A
// handwheel mode of 0 zeroes the whole payload. The display text is written as two literals
// because the hex escape would otherwise swallow the 1.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, RecordBytes,
    ::testing::Values(
        RecordCase{"nop", [](LinkRecord& r) { r = LinkRecord::Nop(); return true; }, {0x00, 0x00}},
        RecordCase{"setAxisPosition", [](LinkRecord& r) { return r.SetAxisPosition(2, -2); },
                   {0x01, 0x05, 0x02, 0xFE, 0xFF, 0xFF, 0xFF}},
        RecordCase{"positionsLow16", [](LinkRecord& r) { return r.Positions(0x1234, kTwoCounts, 2); },
                   {0x02, 0x06, 0x34, 0x12, 0x45, 0x23, 0xFF, 0xFF}},
        RecordCase{"accelerationOld", [](LinkRecord& r) { return r.Acceleration(0x0CCC, 8, 0, 0x1999, false); },
                   {0x03, 0x06, 0xCC, 0x0C, 0x08, 0x00, 0x00, 0x00}},
        RecordCase{"acceleration135", [](LinkRecord& r) { return r.Acceleration(0x0CCC, 8, 0, 0x1999, true); },
                   {0x03, 0x08, 0xCC, 0x0C, 0x08, 0x00, 0x00, 0x00, 0x99, 0x19}},
        RecordCase{"velocity", [](LinkRecord& r) { return r.Velocity(0x7FFF); }, {0x04, 0x02, 0xFF, 0x7F}},
        RecordCase{"stop", [](LinkRecord& r) { r = LinkRecord::Simple(CMD_STOP); return true; }, {0x05, 0x00}},
        RecordCase{"feedOverrideHalf", [](LinkRecord& r) { return r.FeedOverride(50); }, {0x06, 0x02, 0x00, 0x02}},
        RecordCase{"feedOverrideClamped", [](LinkRecord& r) { return r.FeedOverride(150); },
                   {0x06, 0x02, 0x00, 0x04}},
        RecordCase{"outputs", [](LinkRecord& r) { return r.Outputs(5, 0xA55A); }, {0x09, 0x04, 0x05, 0x00, 0x5A, 0xA5}},
        RecordCase{"clearBuffer", [](LinkRecord& r) { r = LinkRecord::Simple(CMD_CLEAR_BUFFER); return true; },
                   {0x0A, 0x00}},
        RecordCase{"stopMasks135", [](LinkRecord& r) { return r.StopMasks(0x123456, 0xABCDEF, 0x010000, true); },
                   {0x0B, 0x09, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x00, 0x00, 0x01}},
        RecordCase{"stopMasksOld", [](LinkRecord& r) { return r.StopMasks(0x123456, 0xABCDEF, 0x010000, false); },
                   {0x0B, 0x06, 0x56, 0x34, 0x13, 0xEF, 0xCD, 0xAB}},
        RecordCase{"mappingPair", [](LinkRecord& r) { return r.MappingPair(3, 4); }, {0x0C, 0x02, 0x03, 0x04}},
        RecordCase{"pwmNew", [](LinkRecord& r) { return r.Pwm(7, 50, 0.5, true); },
                   {0x0D, 0x06, 0x07, 0x00, 0xFF, 0x7F, 0xFF, 0x01}},
        RecordCase{"pwmOld", [](LinkRecord& r) { return r.Pwm(7, 120, 0.5, false); },
                   {0x0D, 0x04, 0x07, 0x00, 0xFF, 0xFF}},
        RecordCase{"spindleOverride", [](LinkRecord& r) { return r.SpindleOverride(200); },
                   {0x10, 0x02, 0x00, 0x06}},
        RecordCase{"ubufOutput", [](LinkRecord& r) { return r.UbufOutput(7, true); }, {0x11, 0x02, 0x07, 0x01}},
        RecordCase{"thc",
                   [](LinkRecord& r) {
                       // The data is 26 bytes, hence the length byte 0x1A. The limits are signed
                       // 32-bit values, so a lowerLimit of -100 appears as 9C FF FF FF.
                       ThcSettings s;
                       s.axis = 2;
                       s.on = true;
                       s.gain = 2.0;
                       s.inverted = true;
                       s.setVoltage = 100;
                       s.divider = 50;
                       s.lowerLimit = -100;
                       s.upperLimit = 1000;
                       s.acceleration = 10;
                       s.velocity = 1000;
                       s.autoMode = 1;
                       s.deadBand = 5;
                       return r.Thc(s);
                   },
                   {0x14, 0x1A, 0x10, 0x02, 0xFF, 0x03, 0x00, 0xFE, 0x33, 0x03, 0x9C, 0xFF, 0xFF, 0xFF,
                    0xE8, 0x03, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x28, 0x00}},
        RecordCase{"setParameter", [](LinkRecord& r) { return r.SetParameter(0x0102, kParValues, 2); },
                   {0x16, 0x0A, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        RecordCase{"setParameterNoValues", [](LinkRecord& r) { return r.SetParameter(0x0102, nullptr, 0); },
                   {0x16, 0x02, 0x02, 0x01}},
        RecordCase{"getParameter", [](LinkRecord& r) { return r.GetParameter(0x0304, 2); },
                   {0x17, 0x03, 0x04, 0x03, 0x02}},
        RecordCase{"syncedOutput", [](LinkRecord& r) { return r.SyncedOutput(0x0102, 3, false); },
                   {0x18, 0x04, 0x02, 0x01, 0x03, 0x00}},
        RecordCase{"handwheelMode", [](LinkRecord& r) { return r.HandwheelMode(1, 100, 0.025, 0.02); },
                   {0x19, 0x06, 0xB7, 0xD1, 0x00, 0x00, 0x05, 0x10}},
        RecordCase{"handwheelModeOff", [](LinkRecord& r) { return r.HandwheelMode(0, 100, 0.025, 0.02); },
                   {0x19, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        RecordCase{"handwheelTarget", [](LinkRecord& r) { return r.HandwheelTarget(-1, kTargets, 2); },
                   {0x1A, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
        RecordCase{"displayText", [](LinkRecord& r) { return r.DisplayText(1, "\xC4" "1"); },
                   {0x1B, 0x04, 0x01, 0x00, 0x8E, 0x31}},
        RecordCase{"modbusRequest",
                   [](LinkRecord& r) {
                       // This array is gone when the lambda returns, yet the bytes are compared
                       // afterwards, so the record must hold its own copy of the request.
                       const uint8_t req[3] = {1, 3, 0};
                       return r.ModbusRequest(req, 3);
                   },
                   {0x1C, 0x03, 0x01, 0x03, 0x00}},
        RecordCase{"modbusFetch", [](LinkRecord& r) { r = LinkRecord::Simple(CMD_MODBUS_FETCH); return true; },
                   {0x1D, 0x00}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(RecordBytes, LongRecordsCarryTheirWholeData)
{
    // Each key byte equals its index, so a shifted or shortened copy shows: the last one, 127, has
    // to land at 129, behind the two header bytes.
    uint8_t key[128];
    for (int i = 0; i < 128; ++i)
        key[i] = static_cast<uint8_t>(i);
    LinkRecord r;
    ASSERT_TRUE(r.UpdateKey(key));
    Bytes b = BytesOf(r);
    ASSERT_EQ(b.size(), 130u);
    EXPECT_EQ(b[0], 0x0E);
    // 0x80 is 128, which tells that the length byte is unsigned and leaves out the two header
    // bytes.
    EXPECT_EQ(b[1], 0x80);
    EXPECT_EQ(b[129], 127);

    uint8_t block[224];
    std::fill(std::begin(block), std::end(block), 0xAB);
    // The same record is built again, so the shorter or longer data of the previous builder must
    // not linger in its size.
    ASSERT_TRUE(r.FirmwareBlock(0x8000, block, 224));
    b = BytesOf(r);
    ASSERT_EQ(b.size(), 228u);
    // The length 0xE2 is 226: two address bytes, 00 80 for 0x8000, and 224 data bytes. With the
    // header that makes 228.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0x0F, 0xE2, 0x00, 0x80, 0xAB}));

    uint8_t req[254] = {};
    ASSERT_TRUE(r.ModbusRequest(req, 254));
    // 254 request bytes are the most that is accepted, as 255 is refused below, and give a record
    // of 256 bytes with the header.
    EXPECT_EQ(r.Size(), 256u);
}

TEST(RecordBytes, RefusesArgumentsOutsideTheirFields)
{
    LinkRecord r = LinkRecord::Nop();
    const int32_t seven[7] = {};
    uint8_t block[256] = {};
    // Axes are numbered from 0, so 5 is the last one accepted and 6 is refused.
    EXPECT_FALSE(r.SetAxisPosition(6, 0));
    // Positions needs one to six counts. SetParameter differs at the lower end: no values at all
    // is a valid record there, and only the seventh is too many.
    EXPECT_FALSE(r.Positions(1, seven, 0));
    EXPECT_FALSE(r.Positions(1, seven, 7));
    EXPECT_FALSE(r.SetParameter(1, seven, 7));
    EXPECT_FALSE(r.GetParameter(1, 7));
    EXPECT_FALSE(r.HandwheelTarget(0, seven, 7));
    // The four refusals each break something else: 33 is no multiple of 32, 256 bytes with their
    // address overflow the length byte, 0x8020 lies beyond the accepted 0x8000, and 0x0010 is not
    // a multiple of 32.
    EXPECT_FALSE(r.FirmwareBlock(0x20, block, 33));
    EXPECT_FALSE(r.FirmwareBlock(0x20, block, 256));
    EXPECT_FALSE(r.FirmwareBlock(0x8020, block, 32));
    EXPECT_FALSE(r.FirmwareBlock(0x0010, block, 32));
    EXPECT_FALSE(r.ModbusRequest(block, 255));
    EXPECT_FALSE(r.ModbusRequest(block, 0));
    EXPECT_FALSE(r.DisplayText(0, ""));
    ThcSettings bad;
    // Equal limits leave no range between them, which Thc refuses.
    bad.upperLimit = bad.lowerLimit;
    bad.velocity = 1;
    EXPECT_FALSE(r.Thc(bad));
    EXPECT_EQ(r.type, CMD_NOP); // a refused builder leaves the record alone
}

TEST(ValueEncoding, VelocityScalesToTheMaximumAndRejectsAboveHalfAStep)
{
    uint16_t raw = 1;
    EXPECT_TRUE(EncodeVelocity(100, 100, &raw));
    EXPECT_EQ(raw, 65535);
    // Half of 65535 is 32767.5, and the fraction is cut off rather than rounded up.
    EXPECT_TRUE(EncodeVelocity(50, 100, &raw));
    EXPECT_EQ(raw, 32767);
    // Half a step is 0.5 / 65535, about 0.00000763 of the maximum, so 1.0000076 is still taken and
    // 1.000008 is not.
    EXPECT_TRUE(EncodeVelocity(100 * 1.0000076, 100, &raw));
    EXPECT_EQ(raw, 65535); // half a step above: clamped, not wrapped to 0
    EXPECT_FALSE(EncodeVelocity(100 * 1.000008, 100, &raw));
    EXPECT_FALSE(EncodeVelocity(-1, 100, &raw));
    // A maximum of 0 cannot be divided by; the call succeeds with 0 whatever velocity is asked
    // for.
    EXPECT_TRUE(EncodeVelocity(5, 0, &raw));
    EXPECT_EQ(raw, 0);
}

TEST(ValueEncoding, AccelerationFieldsAndTheirLimits)
{
    uint16_t a, f, t, e;
    // The values fit 65535 * 1000 / (100 * 200) = 3276.75, cut to 3276, and the same with 2000
    // gives 6553. Times are counted in steps of 1.25 ms.
    ASSERT_TRUE(EncodeAcceleration(100, 1000, 0.005, 0, 2000, &a, &f, &t, &e));
    EXPECT_EQ(a, 3276);
    EXPECT_EQ(f, 8); // 5 ms is raised to 10 ms
    EXPECT_EQ(t, 0);
    EXPECT_EQ(e, 6553);

    ASSERT_TRUE(EncodeAcceleration(100, 1000, 0.05, 0.0125, 0, &a, &f, &t, &e));
    // 0.05 s is 40 steps of 1.25 ms, and 0.0125 s is 10.
    EXPECT_EQ(f, 40);
    EXPECT_EQ(t, 10);

    // Above the field width the value stays at the maximum instead of wrapping.
    ASSERT_TRUE(EncodeAcceleration(1, 1e6, 200, 0, 0, &a, &f, &t, &e));
    EXPECT_EQ(a, 65535);
    EXPECT_EQ(f, 65535);

    // A zero in either of the first two arguments is refused instead of being encoded.
    EXPECT_FALSE(EncodeAcceleration(0, 1000, 0.01, 0, 0, &a, &f, &t, &e));
    EXPECT_FALSE(EncodeAcceleration(100, 0, 0.01, 0, 0, &a, &f, &t, &e));
}
