#pragma once

#include <functional>
#include <memory>

class AxisMapping;
class AxisVector;
struct RemoteDisplayState;
class BackEnd;
class Clock;
class HidSystem;

// What a USB device needs from the rest of the program. backEnd and
// maxVelocity are called on the reader thread and must be safe there.
struct HandWheelServices {
    HidSystem& hid;
    Clock& clock;
    std::function<BackEnd*()> backEnd;      // the active back-end, null when none
    std::function<double(int)> maxVelocity; // of axis parameter set 0..5
    // For the displays (GUI thread): the position to show in mm, true when
    // it is in work coordinates; and whether lengths are shown in inch.
    std::function<bool(AxisVector&)> displayPosition = {};
    std::function<bool()> displayInch = {};
    // The remote control's display (GUI thread) and its jog knob's top end.
    std::function<RemoteDisplayState()> remoteDisplayState = {};
    std::function<bool()> jogRapid = {};
    // The axes in use when the device was made (the analogue remote control's pages).
    std::shared_ptr<const AxisMapping> axisMapping = {};
};
