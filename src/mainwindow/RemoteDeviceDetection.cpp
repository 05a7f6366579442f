/*
 * Lists the known devices as factories and probes them in list order. A device object comes into
 * being only when its turn comes, and one that does not connect is gone before the next is made,
 * so two probes never run side by side. The first connected device ends the search.
 */
#include "mainwindow/RemoteDeviceDetection.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "handwheel/AnalogueRemoteControl.h"
#include "handwheel/CablePendant.h"
#include "handwheel/RadioHandWheel.h"
#include "handwheel/RemoteControl.h"
#include "handwheel/WirelessPendant.h"

namespace {

template <typename Device>
RemoteDeviceDetection::Candidate Make(const char* name, bool handWheel, RCEventSink* sink,
                                      const HandWheelServices& services)
{
    // The services are copied into the factory, but the sink stays a bare pointer and must still
    // be alive when the factory runs.
    return {name, handWheel, [sink, services] { return std::make_unique<Device>(sink, services); }};
}

} // namespace

std::vector<RemoteDeviceDetection::Candidate> RemoteDeviceDetection::UsbDevices(RCEventSink* sink,
                                                                                const HandWheelServices& services)
{
    return {Make<RemoteControl>(TextMark("Remote control"), false, sink, services),
            Make<AnalogueRemoteControl>(TextMark("Analogue remote control"), false, sink, services),
            Make<RadioHandWheel>(TextMark("Radio hand-wheel"), true, sink, services),
            Make<CablePendant>(TextMark("USB hand-wheel"), true, sink, services),
            Make<WirelessPendant>(TextMark("Wireless USB hand-wheel"), true, sink, services)};
}

RemoteDeviceDetection::Result RemoteDeviceDetection::Detect(const std::vector<Candidate>& candidates)
{
    Result result;
    for (const Candidate& candidate : candidates) {
        LogMessage(18, "Checking for %s", candidate.name.c_str());
        std::unique_ptr<USB_HandWheel> device = candidate.make();
        // A factory may give null; the search then goes on with the next candidate.
        if (!device)
            continue;
        device->Init();
        if (!device->IsConnected())
            continue; // deleted here: its reader stops
        LogMessage(18, "%s found, Init OK", candidate.name.c_str());
        // Ownership moves to the result, otherwise the device would be deleted with the loop pass.
        result.device = std::move(device);
        result.name = candidate.name;
        result.handWheel = candidate.handWheel;
        return result;
    }
    LogMessage(18, "no handwheel found");
    // The result still has its defaults here: null device, empty name.
    return result;
}
