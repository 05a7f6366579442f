/*
 * Checks the logic of the key and pot tests without a window or a module, by passing input words
 * and values straight to Tick. HandsetKeyTest remembers held keys and the lit LED from tick to
 * tick, so a press is a tick with the key after a good read without it. HandsetPotTest::Tick is
 * called without an object, and each case stands alone.
 */
#include "handwheel/HandsetKeyTest.h"
#include "handwheel/HandsetPotTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pin 9 gives 1 << 8 = 0x0100. The pin has to be at least 1, or the shift count would be negative.
uint32_t Pin(int pin)
{
    return 1u << (pin - 1); // input word bit of a pin below 30
}

// Skips the three leading bytes, so the record must hold at least that many.
std::string Text(const std::vector<uint8_t>& record)
{
    return std::string(record.begin() + 3, record.end());
}

TEST(HandsetKeyTest, AxisKeyWalksTheAxisLedsAndResumesWhereItStopped)
{
    HandsetKeyTest test;
    test.Tick(0u, 0); // nothing held at the start
    std::vector<uint16_t> words;
    // Seven presses for six axis LEDs: the walk goes from 0x02 to 0x40, and the seventh press
    // wraps to 0x02.
    for (int press = 0; press < 7; ++press) {
        test.Tick(Pin(2), 0);
        words.push_back(test.Tick(0u, 0).outputs);
    }
    EXPECT_EQ((std::vector<uint16_t>{0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x02}), words);
    EXPECT_EQ(2, test.State());
    test.Tick(Pin(9), 0); // park: LED 10
    EXPECT_EQ(0x0400, test.Tick(0u, 0).outputs);
    // Park replaced the axis LED, so this press brings 0x02 back instead of moving on to 0x04.
    EXPECT_EQ(0x02, test.Tick(Pin(2), 0).outputs); // the axis LED lit last
}

TEST(HandsetKeyTest, LedChangesOnPressOnlyAndZeroPutsThemOut)
{
    HandsetKeyTest test;
    test.Tick(0u, 0); // nothing held at the start
    auto r = test.Tick(Pin(10), 0);
    EXPECT_EQ(0x0800, r.outputs);
    // The returned word has pin n at bit n, one higher than in the input word.
    EXPECT_EQ(1u << 10, *r.pins);
    r = test.Tick(0u, 0); // released: the LED stays
    EXPECT_EQ(0x0800, r.outputs);
    EXPECT_EQ(0u, *r.pins);
    r = test.Tick(Pin(8), 0);
    EXPECT_EQ(0, r.outputs);
    EXPECT_EQ("state = 08      pos = 000       ", Text(r.display));
    // Three leading bytes and 32 characters of text.
    EXPECT_EQ(35u, r.display.size());
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x02, 0x00}), std::vector<uint8_t>(r.display.begin(), r.display.begin() + 3));
}

TEST(HandsetKeyTest, TwoKeysInOneTickTakeTheEarlierOfTheList)
{
    HandsetKeyTest test;
    test.Tick(0u, 0); // nothing held at the start
    // Pin 9 wins over pin 2, so the list is not in pin order.
    EXPECT_EQ(0x0400, test.Tick(Pin(2) | Pin(9) | Pin(10), 0).outputs);
    EXPECT_EQ(9, test.State());
    EXPECT_EQ(0x0400, test.Tick(Pin(6) | Pin(7), 0).outputs); // enable and panic change nothing
}

TEST(HandsetKeyTest, KeysHeldAtTheStartOrOverAFailedReadCountFromTheNextGoodRead)
{
    HandsetKeyTest test;
    EXPECT_EQ(0, test.Tick(Pin(1), 0).outputs); // held when the test began
    // The failed read drops what was known of the keys, so pin 1, still down, counts as a press at
    // the next good read.
    auto r = test.Tick(std::nullopt, std::nullopt);
    EXPECT_FALSE(r.pins);
    EXPECT_FALSE(r.meter);
    EXPECT_EQ(0x0001, test.Tick(Pin(1), 0).outputs);
}

TEST(HandsetKeyTest, WheelCounterKeepsItsSign)
{
    HandsetKeyTest test;
    auto r = test.Tick(0u, -5);
    EXPECT_EQ(-5, *r.meter);
    EXPECT_EQ("state = 00      pos = -05       ", Text(r.display));
    // 433 comes out as 33: the four hundreds are dropped.
    EXPECT_EQ(33, *test.Tick(0u, 433).meter);
}

TEST(HandsetPotTest, MetersAndLedsFollowTheModule)
{
    struct Case {
        int32_t feed, spindle, position;
        std::array<int, 3> meters;
    };
    for (const Case& c :
         {Case{0, 0, 0, {0, 1, 0}}, Case{500, 500, 3, {50, 4, 50}}, Case{1000, 1000, 7, {100, 8, 100}}}) {
        const auto r = HandsetPotTest::Tick(0u, std::array<int32_t, 6>{0, 0, 0, c.feed, c.spindle, c.position});
        // The order is feed / 10, position + 1, spindle / 10; the middle case gives 50, 4, 50.
        EXPECT_EQ(c.meters, *r.meters) << c.feed;
    }
    const auto pins = [](std::initializer_list<int> list) {
        uint32_t word = 0;
        for (int pin : list)
            word |= 1u << (pin < 30 ? pin - 1 : pin - 15);
        return word;
    };
    struct Keys {
        std::initializer_list<int> held;
        uint16_t leds;
    };
    // Pins 1, 10, 11 and 12 light between them the same four lower LEDs as the single cases
    // before, so these LEDs answer to more than one pin.
    for (const Keys& k : {Keys{{37}, 0x01}, Keys{{35}, 0x02}, Keys{{31}, 0x04}, Keys{{8, 33}, 0x08}, Keys{{6}, 0x10},
                          Keys{{1, 10, 11, 12, 6}, 0x1F}, Keys{{}, 0}}) {
        const auto r = HandsetPotTest::Tick(pins(k.held), std::nullopt);
        EXPECT_EQ(k.leds, r.outputs);
        for (int pin : k.held)
            EXPECT_TRUE(HandsetPotTest::PinSet(*r.pins, pin)) << pin;
        EXPECT_FALSE(r.meters);
    }
    EXPECT_EQ(0, HandsetPotTest::Tick(std::nullopt, std::nullopt).outputs);
}

} // namespace
