/*
 * Tests the search for a connected remote device in two layers. Fake candidates first log their
 * creation, initialisation and deletion, which fixes the order and lifetime the search must keep.
 * The real device classes then run on a fake HID system with a fake clock, to show which one is
 * chosen for a given set of interfaces. A found device there has to be released while the fake
 * time is moving, so those tests go through the fixture's helper instead of just dropping the
 * result.
 */
#include "mainwindow/RemoteDeviceDetection.h"
#include "../handwheel/FakeHidSystem.h"
#include "FakeUsbDevice.h"
#include "foundation/FakeClock.h"
#include "handwheel/AnalogueRemoteControl.h"
#include "handwheel/CablePendant.h"
#include "handwheel/HandWheelServices.h"
#include "handwheel/RadioHandWheel.h"
#include "handwheel/RemoteControl.h"
#include "handwheel/WirelessPendant.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Candidates that record when each is made, initialised and deleted.
std::vector<RemoteDeviceDetection::Candidate> Candidates(const std::vector<bool>& connects, Lines& log)
{
    // Candidates from index 2 on are marked as hand-wheels. Each factory copies its name and
    // connected state but refers to the log, so the log must outlive the candidates and any device
    // they made, whose deletion still writes to it.
    std::vector<RemoteDeviceDetection::Candidate> list;
    for (size_t i = 0; i < connects.size(); ++i) {
        const std::string name = "device " + std::to_string(i);
        const bool connected = connects[i];
        list.push_back({name, i >= 2, [name, connected, &log] {
                            log.push_back(name + " made");
                            return std::make_unique<FakeUsbDevice>(
                                USB_HandWheel::HW_HANDWHEEL, connected,
                                [name, &log](const std::string& what) { log.push_back(name + " " + what); });
                        }});
    }
    return list;
}

} // namespace

// Device 3 is connected too but has no line in the log, because the search stops at device 2
// before making it. Each missing device is deleted before the next is made, so two are not alive
// together during the search.
TEST(RemoteDeviceDetectionTest, KeepsOnlyTheFirstConnectedDeviceAndDeletesEachMissingOneAtOnce)
{
    Lines log;
    RemoteDeviceDetection::Result found = RemoteDeviceDetection::Detect(Candidates({false, false, true, true}, log));
    ASSERT_NE(nullptr, found.device);
    EXPECT_EQ("device 2", found.name);
    EXPECT_TRUE(found.handWheel);
    EXPECT_EQ((Lines{"device 0 made", "device 0 init", "device 0 deleted", "device 1 made", "device 1 init",
                     "device 1 deleted", "device 2 made", "device 2 init"}),
              log);
    log.clear();
    found.device.reset();
    // The result owns the device, and resetting it is what deletes it.
    EXPECT_EQ(Lines{"device 2 deleted"}, log);
}

TEST(RemoteDeviceDetectionTest, NoDeviceGivesAnEmptyResultAfterTryingAll)
{
    Lines log;
    const RemoteDeviceDetection::Result found = RemoteDeviceDetection::Detect(Candidates({false, false, false}, log));
    EXPECT_EQ(nullptr, found.device);
    EXPECT_EQ("", found.name);
    // Three candidates with three lines each: made, init and deleted.
    EXPECT_EQ(9u, log.size());
    EXPECT_EQ("device 2 deleted", log.back());
}

// The real devices on fake HID interfaces: which one each present set yields.
class UsbDetectionTest : public ::testing::Test {
protected:
    // The order of these members matters: hid refers to clock and services to both, so they are
    // built in this order and destroyed in reverse.
    FakeClock clock;
    FakeHidSystem hid{clock};
    HandWheelServices services{hid, clock, [] { return nullptr; }, [](int) { return 60.0; }};

    // The searches finish without the fake time moving; moving it would end an Init's wait early.
    RemoteDeviceDetection::Result Detect()
    {
        return RemoteDeviceDetection::Detect(RemoteDeviceDetection::UsbDevices(nullptr, services));
    }
    // Open readers end at their next read time-out, so the fake time moves.
    void Release(RemoteDeviceDetection::Result& result)
    {
        // Deleting the device blocks until its readers have ended, so it runs on a second thread
        // while this one advances the clock. Resetting it directly here would wait for a time-out
        // that never comes.
        auto gone = std::async(std::launch::async, [&] { result.device.reset(); });
        // The zero wait only polls the future, so the clock keeps being driven until the deletion
        // is complete. After that the captured reference to result is no longer in use.
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
};

// The list order is the search priority, and callers see these names and flags in the result.
// Nothing is detected here; only the candidate list is read.
TEST_F(UsbDetectionTest, TheFiveDevicesInOrder)
{
    const auto list = RemoteDeviceDetection::UsbDevices(nullptr, services);
    Lines names;
    std::vector<bool> wheels;
    for (const auto& c : list) {
        names.push_back(c.name);
        wheels.push_back(c.handWheel);
    }
    EXPECT_EQ((Lines{"Remote control", "Analogue remote control", "Radio hand-wheel", "USB hand-wheel",
                     "Wireless USB hand-wheel"}),
              names);
    EXPECT_EQ((std::vector<bool>{false, false, true, true, true}), wheels);
}

// Interfaces stay in the fake system from round to round. At i = 3 both hidraw5 and hidraw4 are
// present, and the search must return "USB hand-wheel" because it comes before the wireless one in
// the list.
TEST_F(UsbDetectionTest, EachDeviceAloneIsFoundAndAnEarlierOneWins)
{
    struct Device {
        const char* path;
        uint16_t vendor;
        uint16_t product;
        const char* name;
    };
    const Device devices[] = {
        {"/dev/hidraw1", RemoteControl::kVendorId, RemoteControl::kProductId, "Remote control"},
        {"/dev/hidraw2", AnalogueRemoteControl::kVendorId, AnalogueRemoteControl::kProductId,
         "Analogue remote control"},
        {"/dev/hidraw3", RadioHandWheel::kVendorId, RadioHandWheel::kProductId, "Radio hand-wheel"},
        {"/dev/hidraw4", CablePendant::kVendorId, CablePendant::kProductId, "USB hand-wheel"},
        {"/dev/hidraw5", WirelessPendant::kVendorId, WirelessPendant::kProductId, "Wireless USB hand-wheel"},
    };
    // Added from the last to the first: each round the new one is the earliest present.
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(devices[i].name);
        hid.AddInterface(devices[i].path, devices[i].vendor, devices[i].product, 0);
        if (i == 2) // the radio hand-wheel reads its wheel on interface 1
            hid.AddInterface(std::string(devices[i].path) + "w", devices[i].vendor, devices[i].product, 1);
        // The path gets a suffix so that the second interface has an entry of its own, with the
        // same vendor and product.
        RemoteDeviceDetection::Result found = Detect();
        // Has to stop the test on failure, since the type check below dereferences the device.
        ASSERT_NE(nullptr, found.device);
        EXPECT_EQ(devices[i].name, found.name);
        EXPECT_EQ(i >= 2, found.handWheel);
        EXPECT_EQ(i >= 2 ? USB_HandWheel::HW_HANDWHEEL : USB_HandWheel::HW_REMOTE_CONTROL, found.device->GetType());
        // Ends this round's device before the next search, so its open handles do not carry over
        // into the next round or the final count.
        Release(found);
    }
    // Only the kept device's interfaces are open while it lives; none after.
    EXPECT_EQ(0, hid.OpenHandles());
}

// No device is kept, so there is no reader to wait for and Release is not needed. The handle count
// shows that the failed tries left nothing open.
TEST_F(UsbDetectionTest, NothingConnected)
{
    RemoteDeviceDetection::Result found = Detect();
    EXPECT_EQ(nullptr, found.device);
    EXPECT_EQ(0, hid.OpenHandles());
}
