/*
 * Checks Base64, CRC-32 and text scrambling against known results and by round trip. Scrambled
 * text is itself Base64, over a payload four bytes longer than the text, so the helper that
 * decodes Base64 also serves to measure that payload. The damage test then alters a scrambled text
 * one character at a time and expects an error word in place of the text.
 */
#include "foundation/encryptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps just the number of bytes Base64Decode reports. The buffer starts out as 0x7f, so a count
// larger than what was written shows up in the comparison as stray 0x7f bytes.
std::string Decode(const std::string& text)
{
    std::vector<char> out(text.size() * 3 / 4 + 3, '\x7f');
    int n = encryptions::Base64Decode(out.data(), text);
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(Encryptions, Base64MatchesTheStandardVectors)
{
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        std::string plain = c.plain;
        EXPECT_EQ(encryptions::Base64Encode(plain.data(), static_cast<int>(plain.size())), c.encoded);
        EXPECT_EQ(Decode(c.encoded), plain) << c.encoded;
    }
    // Every byte value survives the round trip.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // 256 bytes are 85 groups of 3 plus 1 byte, so the text also ends in a padded group. The two
    // searches prove that both non-alphanumeric characters of the alphabet were exercised.
    std::string enc = encryptions::Base64Encode(all.data(), static_cast<int>(all.size()));
    EXPECT_NE(enc.find('+'), std::string::npos);
    EXPECT_NE(enc.find('/'), std::string::npos);
    EXPECT_EQ(Decode(enc), all);
}

TEST(Encryptions, Base64DecodeStopsAtFillOrForeignCharacters)
{
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"Zm9vYmFy", "foobar"}, {"Zm9v=Ymfy", "foo"}, // stops at the first '='
        {"Zm9v YmFy", "foo"},                         // and at a blank
        {"Zm9vYg", "foob"},                           // trailing group of 2 gives 1 byte
        {"Zm9vYmE", "fooba"},                         // trailing group of 3 gives 2 bytes
        {"Zm9vY", "foo"},                             // a single trailing character gives nothing
        {"-Zm9v", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
    EXPECT_TRUE(encryptions::IsBase64Char('+'));
    EXPECT_TRUE(encryptions::IsBase64Char('z'));
    EXPECT_FALSE(encryptions::IsBase64Char('='));
    // A byte above 127, which is negative where char is signed.
    EXPECT_FALSE(encryptions::IsBase64Char('\xC3'));
}

TEST(Encryptions, Crc32IsTheStandardReflectedChecksum)
{
    const std::string check = "123456789";
    EXPECT_EQ(encryptions::Crc32(0, check.data(), 9), 0xCBF43926u);
    EXPECT_EQ(encryptions::Crc32(0, "", 0), 0u);
    // Continuing from a partial result gives the checksum of the whole.
    uint32_t part = encryptions::Crc32(0, check.data(), 4);
    EXPECT_EQ(encryptions::Crc32(part, check.data() + 4, 5), 0xCBF43926u);
    EXPECT_EQ(encryptions::Crc32(0, "The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Encryptions, ScrambleRoundTripsAndHidesTheText)
{
    const std::string texts[] = {
        "a", "1234.5", "Operating hours: 12345", "Grüße, µm and °", std::string(500, 'x'),
    };
    for (const std::string& t : texts) {
        std::string s = encryptions::Scramble(t);
        // A text as short as "a" can turn up in the Base64 output by chance.
        if (t.size() >= 4) {
            EXPECT_EQ(s.find(t), std::string::npos) << "the text shows through: " << t;
        }
        EXPECT_EQ(encryptions::Unscramble(s), t);
        // The payload is the text's bytes plus the 4-byte checksum.
        EXPECT_EQ(Decode(s).size(), t.size() + 4);
    }
}

TEST(Encryptions, UnscrambleDetectsDamage)
{
    std::string s = encryptions::Scramble("Maintenance 4711");
    ASSERT_EQ(encryptions::Unscramble(s), "Maintenance 4711");
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '=')
            continue;
        std::string tampered = s;
        // 'A' becomes 'B' so that the character really changes at every position.
        tampered[i] = tampered[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(encryptions::Unscramble(tampered), "CRC-Error") << "position " << i;
    }
    EXPECT_EQ(encryptions::Unscramble(""), "LEN-Error");
    EXPECT_EQ(encryptions::Unscramble("AAAAAA=="), "LEN-Error"); // 4 bytes
    // An empty text leaves only the 4 checksum bytes, the same length as the case above, so it
    // does not round trip.
    EXPECT_EQ(encryptions::Unscramble(encryptions::Scramble("")), "LEN-Error");
    EXPECT_EQ(encryptions::Unscramble("!!!!"), "LEN-Error");
}

} // namespace
