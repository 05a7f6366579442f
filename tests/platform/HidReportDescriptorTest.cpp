/*
 * Checks how HID reports are told apart by id: whether a report descriptor declares ids, where
 * sysfs keeps that descriptor for a hidraw node, and how a read is shaped accordingly. The answer
 * of UsesReportIds corresponds to the flag ReadWithId takes, which decides whether a zero id is
 * put in front of the data. Reads go through a lambda in place of a device, so no hardware is
 * needed.
 */
#include "platform/HidReportDescriptor.h"
#include "platform/HidapiDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A keyboard-like descriptor without report ids.
const std::vector<uint8_t> kUnnumbered = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                                          0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};

// Two collections: input report 4 and feature report 6.
const std::vector<uint8_t> kNumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04, 0x15,
                                        0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02,
                                        0xC0, 0xA1, 0x01, 0x85, 0x06, 0x95, 0x07, 0xB1, 0x02, 0xC0};

} // namespace

TEST(HidReportDescriptor, FindsReportIdItems)
{
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds(kUnnumbered));
    EXPECT_TRUE(HidReportDescriptor::UsesReportIds(kNumbered));
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds({}));
}

TEST(HidReportDescriptor, DataBytesThatLookLikeReportIdAreSkipped)
{
    // 0x85 as the data of a 2-byte logical maximum and inside a long item.
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds({0x26, 0x85, 0x00, 0x75, 0x08}));
    // The byte after 0xFE is the number of data bytes, here 2, so both 0x85 are data and the walk
    // resumes at 0x75. In the next case the length is 1, which makes the second 0x85 a real item.
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds({0xFE, 0x02, 0x10, 0x85, 0x85, 0x75, 0x08}));
    EXPECT_TRUE(HidReportDescriptor::UsesReportIds({0xFE, 0x01, 0x10, 0x85, 0x85, 0x01}));
    // A truncated item neither crashes nor counts.
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds({0x27, 0x85}));
    // The long item ends before its length byte, so there is no length to read.
    EXPECT_FALSE(HidReportDescriptor::UsesReportIds({0xFE}));
}

TEST(HidReportDescriptor, SysfsPathOnlyForHidrawNodes)
{
    EXPECT_EQ("/sys/class/hidraw/hidraw3/device/report_descriptor", HidReportDescriptor::SysfsPath("/dev/hidraw3"));
    EXPECT_EQ("/tmp/s/class/hidraw/hidraw0/device/report_descriptor",
              HidReportDescriptor::SysfsPath("/dev/hidraw0", "/tmp/s"));
    EXPECT_EQ("", HidReportDescriptor::SysfsPath("1-2:1.0"));
    EXPECT_EQ("", HidReportDescriptor::SysfsPath("/dev/input/event3"));
    // Starting with a hidraw name is not enough: the rest of the path must not lead elsewhere.
    EXPECT_EQ("", HidReportDescriptor::SysfsPath("/dev/hidraw0/../sda"));
}

TEST(HidapiDevice, UnnumberedReportsGetIdZeroInFront)
{
    const std::vector<uint8_t> raw = {0x11, 0x22, 0x33};
    int askedSize = 0;
    auto rawRead = [&](uint8_t* b, size_t s, int) {
        askedSize = static_cast<int>(s);
        std::memcpy(b, raw.data(), raw.size());
        return static_cast<int>(raw.size());
    };
    // Filled with 0xAA so that the 0x00 expected in front can only have been written by the call.
    uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(4, HidapiDevice::ReadWithId(rawRead, false, buffer, sizeof buffer, 100));
    // One of the 8 bytes is held back for the id, and the returned length counts it: 3 bytes read
    // become 4.
    EXPECT_EQ(7, askedSize);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33}), std::vector<uint8_t>(buffer, buffer + 4));

    // With numbered reports the device sends the id itself, so the full size is asked for and
    // nothing is added.
    ASSERT_EQ(3, HidapiDevice::ReadWithId(rawRead, true, buffer, sizeof buffer, 100));
    EXPECT_EQ(8, askedSize);
    EXPECT_EQ(raw, std::vector<uint8_t>(buffer, buffer + 3));
}

TEST(HidapiDevice, TimeoutAndErrorPassThroughWithoutId)
{
    uint8_t buffer[4];
    // Counting an id here would turn a timeout (0) into a one-byte report and an error (-1) into a
    // timeout.
    for (int result : {0, -1}) {
        auto rawRead = [&](uint8_t*, size_t, int) { return result; };
        EXPECT_EQ(result, HidapiDevice::ReadWithId(rawRead, false, buffer, sizeof buffer, 10));
        EXPECT_EQ(result, HidapiDevice::ReadWithId(rawRead, true, buffer, sizeof buffer, 10));
    }
    // A buffer of size 0 has no room for the id, so the call fails although the read would report
    // 1 byte.
    EXPECT_EQ(-1, HidapiDevice::ReadWithId([](uint8_t*, size_t, int) { return 1; }, false, buffer, 0, 10));
}
