/*
 * Checks the relay's wire format byte by byte: frame headers, the hello text, window images, input
 * events and files. A case encodes a value or builds the bytes by hand, then compares fixed
 * offsets or decodes them again, often after changing one field to see the message refused. The
 * cases share no state and open no connection; Le32 supplies the four-byte fields that are patched
 * into otherwise valid messages.
 */
#include "support/RelayProtocol.h"

#include <lz4.h>

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

using RP = RelayProtocol;

// Shifts put the lowest byte first whatever the host's byte order: Le32(97) gives 97, 0, 0, 0.
std::vector<uint8_t> Le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

TEST(RelayHeader, RoundTripAndLittleEndianLayout)
{
    // The length has four different bytes, so a swapped order would show at offsets 8 and 11. It
    // is also above MaxPayload: EncodeHeader writes it unchecked and only DecodeHeader refuses it.
    const auto h = RP::EncodeHeader(RP::MsgWindowsBlob, 0x05020304, 7, 0x1122334455667788ull);
    EXPECT_EQ(h[0], 0xB2);
    EXPECT_EQ(h[3], 0xB2);
    EXPECT_EQ(h[4], 1);
    EXPECT_EQ(h[5], 0);
    EXPECT_EQ(h[6], 17);
    EXPECT_EQ(h[8], 0x04);
    EXPECT_EQ(h[11], 0x05);
    EXPECT_EQ(h[12], 7);
    EXPECT_EQ(h[16], 0x88);
    EXPECT_EQ(h[23], 0x11);
    // Length above the maximum: the header itself is refused.
    EXPECT_FALSE(RP::DecodeHeader(h.data()));
    // The limit is inclusive: exactly MaxPayload decodes, one more does not.
    const auto ok = RP::EncodeHeader(RP::MsgPing, RP::MaxPayload, 9, 42);
    const auto decoded = RP::DecodeHeader(ok.data());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->type, RP::MsgPing);
    EXPECT_EQ(decoded->length, RP::MaxPayload);
    EXPECT_EQ(decoded->sequence, 9u);
    EXPECT_EQ(decoded->time, 42u);
    const auto over = RP::EncodeHeader(RP::MsgPing, RP::MaxPayload + 1, 9, 42);
    EXPECT_FALSE(RP::DecodeHeader(over.data()));
}

TEST(RelayHeader, WrongMagicOrVersionIsRefused)
{
    // A fresh header each time leaves just one magic byte wrong, so a decoder that compared only
    // some of the four would fail here.
    for (int i = 0; i < 4; ++i) {
        auto h = RP::EncodeHeader(RP::MsgPing, 0, 1, 0);
        h[static_cast<size_t>(i)] ^= 0x01;
        EXPECT_FALSE(RP::DecodeHeader(h.data())) << "magic byte " << i;
    }
    auto h = RP::EncodeHeader(RP::MsgPing, 0, 1, 0);
    h[4] = 2;
    EXPECT_FALSE(RP::DecodeHeader(h.data()));
}

TEST(RelayHeader, TimeCountsFrom1601)
{
    // The argument is in microseconds since 1970: 11644473600 seconds lie between 1601 and 1970,
    // times 1000000.
    EXPECT_EQ(RP::TimeSince1601(0), 11644473600000000ull);
    EXPECT_EQ(RP::TimeSince1601(1), 11644473600000001ull);
}

TEST(RelayHello, MembersInOrderWithoutAnEmptyMachineId)
{
    EXPECT_EQ(RP::HelloText("tok", "m-1"), R"({"role":"client","token":"tok","machine_id":"m-1"})");
    // An empty token stays as an empty member, while an empty machine id leaves its member out.
    EXPECT_EQ(RP::HelloText("", ""), R"({"role":"client","token":""})");
    EXPECT_EQ(RP::HelloText("a\"b\\c\n", ""), R"({"role":"client","token":"a\"b\\c\n"})");
}

TEST(RelayWindowBlob, LayoutAndPixelsUnpackToTheImage)
{
    // A row takes 31 * 3 = 93 bytes, not a multiple of four. Rows padded to 96 would unpack to 672
    // bytes instead of 651.
    const int w = 31, h = 7;
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
    std::iota(rgb.begin(), rgb.end(), 0);
    const std::vector<uint8_t> blob = RP::WindowBlob(-5, 12, w, h, rgb.data());
    ASSERT_GE(blob.size(), RP::WindowHeaderSize);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[1], 0);
    int32_t x;
    // Offset 2 is not aligned for an int32_t, so the bytes are copied out rather than read through
    // a cast pointer.
    std::memcpy(&x, &blob[2], 4);
    EXPECT_EQ(x, -5);
    uint32_t n;
    std::memcpy(&n, &blob[18], 4);
    // The size field counts only the packed bytes after the header. A mismatch stops the case,
    // since n is the input length for the unpacking below.
    ASSERT_EQ(n, blob.size() - RP::WindowHeaderSize);
    std::vector<uint8_t> back(rgb.size());
    const int got =
        LZ4_decompress_safe(reinterpret_cast<const char*>(blob.data() + RP::WindowHeaderSize),
                            reinterpret_cast<char*>(back.data()), static_cast<int>(n), static_cast<int>(back.size()));
    // LZ4 returns the number of bytes written, or a negative value for a malformed block.
    EXPECT_EQ(got, static_cast<int>(rgb.size()));
    EXPECT_EQ(back, rgb);
}

TEST(RelayInputEvent, TwentySevenBytesAtLeastAndLettersMapToUpperCase)
{
    std::vector<uint8_t> e(27, 0);
    e[0] = RP::KeyDown;
    const auto x = Le32(static_cast<uint32_t>(-3));
    std::copy(x.begin(), x.end(), e.begin() + 4);
    // The key sits at offset 16; 97 is 'a' and must decode as 65, 'A'.
    const auto key = Le32(97);
    std::copy(key.begin(), key.end(), e.begin() + 16);
    EXPECT_FALSE(RP::DecodeInputEvent(e.data(), 26));
    const auto decoded = RP::DecodeInputEvent(e.data(), e.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, RP::KeyDown);
    EXPECT_EQ(decoded->x, -3);
    EXPECT_EQ(decoded->key, 65u);
    // Overwriting the low byte is enough, as the other three are already 0.
    e[16] = 13; // other keys stay
    EXPECT_EQ(RP::DecodeInputEvent(e.data(), e.size())->key, 13u);
}

TEST(RelayFile, RoundTripAndAnEmptyNameIsValid)
{
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 % 13);
    for (const char* name : {"report.txt", ""}) {
        const auto payload = RP::EncodeFile(name, data);
        ASSERT_TRUE(payload);
        auto withExtra = *payload;
        withExtra.push_back(0xEE); // bytes after the block are ignored
        const auto file = RP::DecodeFile(withExtra.data(), withExtra.size());
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->name, name);
        EXPECT_EQ(file->data, data);
        EXPECT_FALSE(RP::DecodeFile(payload->data(), payload->size() - 1)) << "short payload";
    }
    // A file without data cannot be encoded, which matches DecodeFile refusing an announced size
    // of 0.
    EXPECT_FALSE(RP::EncodeFile("empty", {}));
}

TEST(RelayFile, NamesAreCleanedOrTheFileDropped)
{
    struct Case {
        std::string name;
        std::optional<std::string> clean;
    };
    // Both kinds of slash separate folders. The last component decides, so "dir/.." is dropped
    // like "..", and 255 characters is the longest name kept.
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"../../etc/passwd", "passwd"},
        {"C:\\x\\y.nc", "y.nc"},
        {"..", std::nullopt},
        {"dir/..", std::nullopt},
        {"bad\nname", std::nullopt},
        {"tab\t", std::nullopt},
        {std::string(256, 'n'), std::nullopt},
        {std::string(255, 'n'), std::string(255, 'n')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RP::CleanFileName(c.name), c.clean) << c.name.substr(0, 20);

    const std::vector<uint8_t> data(100, 'x');
    auto payload = RP::EncodeFile("ok.txt", data);
    ASSERT_TRUE(payload);
    // A peer's name with folders is reduced to its last component.
    std::vector<uint8_t> foreign = *payload;
    const std::string pathName = "../ok.txt";
    // Removes the 6 characters of "ok.txt"; the packed block behind them stays as it was.
    foreign.erase(foreign.begin() + RP::FileHeaderSize, foreign.begin() + RP::FileHeaderSize + 6);
    foreign.insert(foreign.begin() + RP::FileHeaderSize, pathName.begin(), pathName.end());
    // The name grew from 6 to 9 characters, so the length at offset 8 must follow, or the block
    // would be looked for 3 bytes too early.
    const auto len = Le32(static_cast<uint32_t>(pathName.size()));
    std::copy(len.begin(), len.end(), foreign.begin() + 8);
    const auto file = RP::DecodeFile(foreign.data(), foreign.size());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "ok.txt");
}

// The name alone is read from the header for a file refused unpacked: its
// header checks are the whole file's, the block's unpacked size is not read.
TEST(RelayFile, AnnouncedSizesAreChecked)
{
    const std::vector<uint8_t> data(100, 'x');
    const auto good = *RP::EncodeFile("f", data);
    struct Case {
        // Offset 0 holds the unpacked size, 4 the packed size and 8 the name length.
        size_t offset;
        uint32_t value;
        bool nameRead;
        const char* what;
    } cases[] = {
        {0, 0, false, "size 0"},
        {0, 99, true, "block unpacks to more than announced"},
        {0, 101, true, "block unpacks to less than announced"},
        {0, RP::MaxFileSize + 1, false, "above the file limit"},
        {4, 0, false, "packed size 0"},
        {4, 0xFFFFFFF0u, false, "12 + L + P beyond 32 bits"},
        {8, 0xFFFFFFFFu, false, "name length beyond the payload"},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy, so a single field differs from the valid payload.
        std::vector<uint8_t> p = good;
        const auto v = Le32(c.value);
        std::copy(v.begin(), v.end(), p.begin() + static_cast<long>(c.offset));
        EXPECT_FALSE(RP::DecodeFile(p.data(), p.size())) << c.what;
        EXPECT_EQ(RP::DecodeFileName(p.data(), p.size()), c.nameRead ? std::optional<std::string>("f") : std::nullopt)
            << c.what;
    }
    EXPECT_EQ(RP::DecodeFileName(good.data(), good.size()), std::optional<std::string>("f"));
    // The three size fields take 12 bytes, so 11 cuts into the last one.
    EXPECT_FALSE(RP::DecodeFile(good.data(), 11));
    EXPECT_FALSE(RP::DecodeFileName(good.data(), 11));
}

} // namespace
