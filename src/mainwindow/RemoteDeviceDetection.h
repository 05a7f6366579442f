#pragma once

#include "handwheel/USB_HandWheel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RCEventSink;
struct HandWheelServices;

// Which USB hand-wheel or remote control is present: the candidates are
// tried in turn and the first one that is connected after its Init is kept;
// the others are deleted at once. Slow (each Init waits up to 2 s): run it
// off the GUI thread.
class RemoteDeviceDetection {
public:
    struct Candidate {
        std::string name;       // shown as "<name> connected via USB"
        bool handWheel = false; // a hand-wheel rather than a remote control
        std::function<std::unique_ptr<USB_HandWheel>()> make;
    };
    struct Result {
        std::unique_ptr<USB_HandWheel> device; // null when none was found
        std::string name;
        bool handWheel = false;
    };

    // The five USB devices in the order they are looked for: the remote
    // controls first, then the hand-wheels. sink is each device's first
    // listener (added disabled).
    static std::vector<Candidate> UsbDevices(RCEventSink* sink, const HandWheelServices& services);
    static Result Detect(const std::vector<Candidate>& candidates);
};
