#include "handwheel/HidDeliveryFilter.h"

#include "FakeHidSystem.h"

#include <gtest/gtest.h>

namespace {

bool Accept(HidDeliveryFilter& f, const std::string& hex, int64_t micros = 0)
{
    const std::vector<uint8_t> r = FakeHidSystem::Hex(hex);
    return f.Accept(r.data(), static_cast<int>(r.size()), micros);
}

} // namespace

TEST(HidDeliveryFilter, ChangedReportsOnly)
{
    HidDeliveryFilter f(HidDeliveryFilter::Kind::Changed);
    EXPECT_TRUE(Accept(f, "00 01 02"));
    EXPECT_FALSE(Accept(f, "00 01 02"));
    EXPECT_TRUE(Accept(f, "00 01 03"));
    EXPECT_TRUE(Accept(f, "00 01 02"));
    // After a reconnection the same report is new again...
    f.Reset();
    EXPECT_TRUE(Accept(f, "00 01 02"));
    // ...unless it is made of the fill bytes.
    f.Reset();
    EXPECT_FALSE(Accept(f, "55 55 55"));
}

TEST(HidDeliveryFilter, CollectionRules)
{
    struct Case {
        const char* report;
        bool accepted;
    };
    // 8-byte reports compare bytes 2..5 and pass with a non-zero byte 6;
    // other lengths compare bytes 1..3 and pass with a non-zero byte 4.
    const Case cases[] = {
        {"04 00 01 02 03 04 00 00", true}, {"04 09 01 02 03 04 00 09", false}, // bytes 1 and 7 do not count
        {"04 00 01 02 03 04 01 00", true}, {"04 00 01 02 03 04 01 00", true},  // a counter repeats
        {"04 00 01 02 03 05 00 00", true}, {"04 00 01 02 03 05 00 00", false}, {"06 01 02 03 00 00", true},
        {"06 01 02 03 00 07", false},      {"06 01 02 03 01", true},           {"06 01 02 03 01", true},
        {"06 01 02 04 00", true},
    };
    HidDeliveryFilter f(HidDeliveryFilter::Kind::Collection);
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, Accept(f, c.report)) << c.report;
}

TEST(HidDeliveryFilter, AllZeroWheelReportOnlyAfterTwoQuietSeconds)
{
    HidDeliveryFilter f(HidDeliveryFilter::Kind::Wheel, 0);
    EXPECT_TRUE(Accept(f, "00 03 00 00", 100000));
    EXPECT_TRUE(Accept(f, "00 03 00 00", 200000)); // repeats are passed
    EXPECT_FALSE(Accept(f, "00 00 00 00", 200000 + 1500000));
    EXPECT_FALSE(Accept(f, "00 00 00 00", 200000 + 2000000));
    EXPECT_TRUE(Accept(f, "00 00 00 00", 200000 + 2001000));
    // The delivery restarts the quiet spell.
    EXPECT_FALSE(Accept(f, "00 00 00 00", 200000 + 3000000));
    EXPECT_TRUE(Accept(f, "00 00 00 00", 200000 + 4002000));
}

TEST(HidDeliveryFilter, OverlongReportIsCut)
{
    HidDeliveryFilter f(HidDeliveryFilter::Kind::Changed);
    std::vector<uint8_t> big(1000, 0x11);
    EXPECT_TRUE(f.Accept(big.data(), static_cast<int>(big.size()), 0));
    EXPECT_FALSE(f.Accept(big.data(), static_cast<int>(big.size()), 0));
    EXPECT_FALSE(f.Accept(big.data(), 0, 0));
}
