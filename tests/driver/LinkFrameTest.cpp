// Wire format: header layout, module messages, identification, display text.

#include "driver/LinkFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace LinkFrame;

namespace {
using Bytes = std::vector<uint8_t>;

// The 0x02 in the first byte marks a locally administered address, which cannot clash with one
// assigned by a manufacturer.
const uint8_t kHost[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const uint8_t kModule[6] = {0x00, 0x1E, 0xA1, 0xB2, 0xC3, 0xD4};

// A module frame: header, hlpLen, type, body; llpLen = 2 + body size unless given.
Bytes TypedModuleFrame(uint8_t type, const Bytes& body, int llpLen = -1, uint8_t hlpLen = 0xFF)
{
    // Layout: 20 header bytes, hlpLen at 20, type at 21 and the body from 22. The cases below
    // change bytes by these offsets.
    Bytes f(20, 0);
    Header h;
    std::memcpy(h.dst, kHost, 6);
    std::memcpy(h.src, kModule, 6);
    // Counts the hlpLen and type bytes as well as the body, so a body of 12 gives 14.
    h.llpLen = static_cast<uint16_t>(llpLen >= 0 ? llpLen : static_cast<int>(2 + body.size()));
    h.sn = 1;
    WriteHeader(f.data(), h);
    // 0xFF means "use the body size", so a test cannot ask for that length itself.
    f.push_back(hlpLen == 0xFF ? static_cast<uint8_t>(body.size()) : hlpLen);
    f.push_back(type);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}
} // namespace

TEST(LinkHeader, WritesEveryFieldLittleEndianWithTheTypeBytesInOrder)
{
    Header h;
    const uint8_t dst[6] = {0x00, 0x1E, 0xA1, 0xB2, 0xC3, 0xD4};
    const uint8_t src[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(h.dst, dst, 6);
    std::memcpy(h.src, src, 6);
    h.llpLen = 0x0123;
    h.sn = 0xBEEF;
    h.an = 0x42;
    h.ab = 0xFF;
    uint8_t f[20];
    WriteHeader(f, h);
    // Addresses fill bytes 0 to 11. The type bytes 0x15 0xB3 stay in that order, while llpLen
    // 0x0123 is stored as 23 01 and sn 0xBEEF as EF BE.
    const Bytes expected = {0x00, 0x1E, 0xA1, 0xB2, 0xC3, 0xD4, 0x02, 0x11, 0x22, 0x33,
                            0x44, 0x55, 0x15, 0xB3, 0x23, 0x01, 0xEF, 0xBE, 0x42, 0xFF};
    EXPECT_EQ(Bytes(f, f + 20), expected);

    const Header back = ReadHeader(f);
    EXPECT_EQ(back.llpLen, 0x0123);
    EXPECT_EQ(back.sn, 0xBEEF);
    EXPECT_EQ(back.an, 0x42);
    EXPECT_EQ(back.ab, 0xFF);
    EXPECT_EQ(0, std::memcmp(back.src, src, 6));
}

TEST(LinkHeader, ModuleHandleIsBytesTwoToFiveLeastSignificantFirst)
{
    // The first two address bytes do not enter the key; A1 B2 C3 D4 read from the low end gives
    // 0xD4C3B2A1.
    EXPECT_EQ(MacToKey(kModule), 0xD4C3B2A1u);
    char text[18];
    FormatMacAddress(kModule, text);
    EXPECT_STREQ(text, "00:1E:A1:B2:C3:D4");
}

// Eight bytes are fixed fields and each value after them takes four. Eleven bytes leave three,
// which is no value; twelve give one, 44 give nine, and 52 would hold eleven but the count stops
// at nine.
struct StatusCase {
    const char* name;
    uint8_t hlpLen;
    int expectedCount;
};

class StatusMessage : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMessage, TakesTheFixedFieldsAndWholeCountsOnly)
{
    const StatusCase& c = GetParam();
    Bytes body = {0x34, 0x12, 0x78, 0x56, 0x90, 0xAA, 0xBB, 0xCC};
    // Fills the value area with 1, 2, 3 and so on, so the first value read least significant byte
    // first is 0x04030201. For a length of eight nothing is added.
    for (int i = 0; body.size() < c.hlpLen; ++i)
        body.push_back(static_cast<uint8_t>(i + 1));
    const Bytes f = TypedModuleFrame(0, body);
    Message m;
    ASSERT_TRUE(ParseMessage(f.data(), f.size(), m));
    EXPECT_EQ(m.bufGauge, 0x1234);
    EXPECT_EQ(m.refNum, 0x5678);
    EXPECT_EQ(m.flags, 0x90);
    EXPECT_EQ(m.inputs, 0xCCBBAAu);
    EXPECT_EQ(m.count, c.expectedCount);
    // With a count of 0 no value was sent, so values[0] is not checked.
    if (c.expectedCount > 0) {
        EXPECT_EQ(m.values[0], 0x04030201);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, StatusMessage,
                         ::testing::Values(StatusCase{"eight", 8, 0}, StatusCase{"nine", 9, 0},
                                           StatusCase{"eleven", 11, 0}, StatusCase{"twelve", 12, 1},
                                           StatusCase{"nineAxes", 44, 9}, StatusCase{"moreThanNine", 52, 9}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(StatusMessage, RejectsLengthsThatDoNotFitTheBytesReceived)
{
    Bytes body(12, 0);
    Bytes ok = TypedModuleFrame(0, body);
    Message m;
    EXPECT_TRUE(ParseMessage(ok.data(), ok.size(), m));

    // The payload that arrived is 14 bytes, two plus the body of 12.
    Bytes longLlp = TypedModuleFrame(0, body, 40); // claims more payload than arrived
    EXPECT_FALSE(ParseMessage(longLlp.data(), longLlp.size(), m));

    // Here llpLen is right, but a body of 30 cannot fit into a payload of 14.
    Bytes longHlp = TypedModuleFrame(0, body, -1, 30); // body longer than the payload
    EXPECT_FALSE(ParseMessage(longHlp.data(), longHlp.size(), m));

    // A payload of one byte has no room for both hlpLen and type.
    Bytes tiny = TypedModuleFrame(0, {}, 1);
    EXPECT_FALSE(ParseMessage(tiny.data(), tiny.size(), m));

    // Padding behind a short frame is not an error.
    Bytes padded = TypedModuleFrame(0, body);
    // From 34 bytes to 60, the least an Ethernet frame has without its check sequence. The parser
    // must go by llpLen, not by the number of bytes received.
    padded.resize(60, 0);
    EXPECT_TRUE(ParseMessage(padded.data(), padded.size(), m));
}

// Each case starts from the same valid frame, and change spoils one thing in it, so the verdict
// can be traced to that change.
struct VerdictCase {
    const char* name;
    Verdict expected;
    bool scanning;
    std::function<void(Bytes&)> change;
};

class ReceiveCheck : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ReceiveCheck, SortsFramesBeforeTheyReachAChannel)
{
    const VerdictCase& c = GetParam();
    // A body of eight makes llpLen 10 and hlpLen 8; the length cases raise them to 200 and 9.
    Bytes f = TypedModuleFrame(0, Bytes(8, 0));
    c.change(f);
    EXPECT_EQ(CheckModuleFrame(f.data(), f.size(), kHost, c.scanning), c.expected) << VerdictText(c.expected);
}

// A broadcast frame is taken only while scanning, when modules may answer before they know the
// host. The short case is 19 bytes, one less than the header, and must be sorted out before any
// field is read.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReceiveCheck,
    ::testing::Values(
        VerdictCase{"valid", FRAME_OK, false, [](Bytes&) {}},
        VerdictCase{"short", FRAME_SHORT, false, [](Bytes& f) { f.resize(19); }},
        VerdictCase{"otherType", FRAME_NOT_LINK, false, [](Bytes& f) { f[13] = 0xB4; }},
        VerdictCase{"ownEcho", FRAME_OWN_ECHO, false, [](Bytes& f) { std::memcpy(f.data() + 6, kHost, 6); }},
        VerdictCase{"otherDestination", FRAME_FOREIGN_DEST, false, [](Bytes& f) { f[5] = 0x02; }},
        VerdictCase{"broadcastOutsideScan", FRAME_FOREIGN_DEST, false,
                    [](Bytes& f) { std::memset(f.data(), 0xFF, 6); }},
        VerdictCase{"broadcastWhileScanning", FRAME_OK, true, [](Bytes& f) { std::memset(f.data(), 0xFF, 6); }},
        VerdictCase{"llpLenBeyondFrame", FRAME_BAD_LENGTH, false, [](Bytes& f) { f[14] = 200; }},
        VerdictCase{"hlpLenBeyondPayload", FRAME_BAD_LENGTH, false, [](Bytes& f) { f[20] = 9; }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The two flags are separate: 1.31 sets neither, 1.32 only the first and 1.35 both. With fewer
// than three lines the hardware and software texts both stay empty, even when a second line is
// there. A long software line is cut to 15 characters and still sets the flags.
struct IdentCase {
    const char* name;
    const char* text;
    const char* moduleName;
    const char* hw;
    const char* sw;
    bool newer131;
    bool v135;
};

class IdentText : public ::testing::TestWithParam<IdentCase> {};

TEST_P(IdentText, SplitsNameHardwareAndSoftwareAndSetsTheFeatureFlags)
{
    const IdentCase& c = GetParam();
    Identification id;
    ParseIdentification(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text), id);
    EXPECT_STREQ(id.name, c.moduleName);
    EXPECT_STREQ(id.hw, c.hw);
    EXPECT_STREQ(id.sw, c.sw);
    EXPECT_EQ(id.newerThan131, c.newer131);
    EXPECT_EQ(id.v135, c.v135);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IdentText,
    ::testing::Values(IdentCase{"v131", "Mod X\nHw V1.10\nSw V1.31", "Mod X", "Hw V1.10", "Sw V1.31", false, false},
                      IdentCase{"v132", "Mod X\nHw V1.10\nSw V1.32", "Mod X", "Hw V1.10", "Sw V1.32", true, false},
                      IdentCase{"v135", "Mod X\nHw V1.10\nSw V1.35", "Mod X", "Hw V1.10", "Sw V1.35", true, true},
                      IdentCase{"oneLine", "Only name\nHw V1", "Only name", "", "", false, false},
                      IdentCase{"noLine", "Bare", "Bare", "", "", false, false},
                      IdentCase{"longSw", "N\nH\nSw V1.35 with a long tail", "N", "H", "Sw V1.35 with a", true, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(IdentText, CutsTheTextAt256Bytes)
{
    std::string text(300, 'a');
    Identification id;
    ParseIdentification(reinterpret_cast<const uint8_t*>(text.data()), text.size(), id);
    // The text has no line break, so all of it counts as the name, which needs room for 256
    // characters and the terminator.
    EXPECT_EQ(std::strlen(id.name), 256u);
}

TEST(DisplayText, CutsAt60AndMapsTheLatinUpperHalf)
{
    // Room for 60 characters and the terminating zero; the returned length leaves out the zero.
    uint8_t out[61];
    const std::string seventy(70, 'x');
    EXPECT_EQ(FormatDisplayText(out, seventy.c_str()), 60);
    EXPECT_EQ(out[59], 'x');
    EXPECT_EQ(out[60], 0);

    // The literal is split before the A because a hex escape takes in all the hex digits that
    // follow, and \xDFA would be read as one number.
    const char umlauts[] = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF"
                           "A\xA0\xB0\xFF";
    const int n = FormatDisplayText(out, umlauts);
    // Each byte is mapped once: 0xB0 becomes 0xDF, which must not be mapped again to 0xE7 as an
    // incoming 0xDF is. The letter A and 0xA0 pass unchanged.
    const Bytes expected = {0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE7, 'A', 0xA0, 0xDF, 0x98};
    EXPECT_EQ(Bytes(out, out + n), expected);
    EXPECT_EQ(out[n], 0);
}
