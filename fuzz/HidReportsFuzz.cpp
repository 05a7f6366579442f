// Reports of any length and content, as the HID readers would hand them
// over, fed to each USB device's decoder: the radio hand-wheel's data and
// wheel interfaces, the wireless pendant, the remote control, the cable
// pendant and the analogue remote control. Each input is a sequence of
// records: target byte, length byte, report bytes. The pendants' frames and
// the remote controls' lines are built after every record.
#include "QuietLog.h"
#include "foundation/AxisVector.h"
#include "foundation/Clock.h"
#include "handwheel/AnalogueRemoteControl.h"
#include "handwheel/CablePendant.h"
#include "handwheel/RCEvent.h"
#include "handwheel/RCEventSink.h"
#include "handwheel/RadioHandWheel.h"
#include "handwheel/RemoteControl.h"
#include "handwheel/WirelessPendant.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "platform/HidSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class NoDevices : public HidSystem {
public:
    std::vector<HidDeviceInfo> Enumerate(uint16_t, uint16_t) override { return {}; }
    std::unique_ptr<HidDevice> Open(const std::string&, std::string& error) override
    {
        error = "none";
        return nullptr;
    }
};

// A back-end whose wheel jog never runs, so no decoder waits.
class IdleBackEnd : public BackEnd {
public:
    int GetState() const override { return 0; }
    double GetSpindleOverride() const override { return 100.0; }
    void SetHomedMask(int) override {}
    AxisVector GetActualPosition() const override { return {}; }
};

class CheckingSink : public RCEventSink {
public:
    void QueueRCEvent(const RCEvent& e) override
    {
        if (e.feedOverride < 0.0 || e.feedOverride > 150.0 || e.spindleOverride < 0.0 || e.spindleOverride > 150.0)
            std::abort();
        if ((e.flags & RCEvent::FlagJog) != 0 && e.axis >= 0 && e.stepMode < 0 &&
            (e.jogSpeed < 0.0 || e.jogStep <= 0.0))
            std::abort();
        if ((e.flags & (RCEvent::FlagJogSpeed | RCEvent::FlagJogStep)) != 0 && (e.jogSpeed < 0.0 || e.jogStep < 0.0))
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NoDevices hid;
    static IdleBackEnd backEnd;
    static CheckingSink sink;
    static const auto mapping = [] {
        auto m = std::make_shared<AxisMapping>();
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 5};
        m->Assign(names);
        return m;
    }();
    HandWheelServices services{hid, Clock::System(), [] { return &backEnd; }, [](int axis) { return 10.0 * axis; }};
    services.axisMapping = mapping;
    services.jogStep = [](int, int level) { return level == 0 ? 0.1 : 0.01; };
    RadioHandWheel radio(&sink, services);
    WirelessPendant pendant(&sink, services);
    radio.SetListenerEnabled(true, &sink);
    RemoteControl remote(&sink, services);
    pendant.SetListenerEnabled(true, &sink);
    remote.SetListenerEnabled(true, &sink);
    CablePendant cable(&sink, services);
    cable.SetListenerEnabled(true, &sink);
    AnalogueRemoteControl analogue(&sink, services);
    analogue.SetListenerEnabled(true, &sink);
    RemoteDisplayState shown;
    for (bool& used : shown.axisNameUsed)
        used = true;
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t target = data[i] % 6;
        const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
        // A copy of exactly the record's length, so reading past it is caught.
        const std::vector<uint8_t> report(data + i + 2, data + i + 2 + length);
        const int n = static_cast<int>(report.size());
        if (target == 0)
            radio.OnDataReport(report.data(), n, static_cast<int>(i));
        else if (target == 1)
            radio.OnWheelReport(report.data(), n, static_cast<int>(i));
        else if (target == 2)
            pendant.OnDataReport(report.data(), n, static_cast<int>(i));
        else if (target == 3)
            remote.OnDataReport(report.data(), n, static_cast<int>(i));
        else if (target == 4)
            cable.OnDataReport(report.data(), n, static_cast<int>(i));
        else
            analogue.OnDataReport(report.data(), n, static_cast<int>(i));
        shown.workOffset = static_cast<int>(i % 12);
        for (const std::string& line : remote.BuildLines(shown))
            if (line.size() != 16)
                std::abort();
        (void)pendant.BuildFrame(AxisVector(), (i & 1) != 0, (i & 2) != 0);
        (void)cable.BuildFrame(AxisVector(), AxisVector(), 100.0, -100.0, (i & 1) != 0, (i & 2) != 0);
        const auto out = analogue.BuildReport(shown);
        if (out[51] != 0x0D || analogue.Page() < 0 || analogue.Page() > 4)
            std::abort();
        i += 2 + length;
    }
    return 0;
}
