#pragma once

#include "motion/BackEndHandle.h"

#include <functional>
#include <memory>

class WheelJogRights;

class AxisMapping;
class AxisVector;
struct RemoteDisplayState;
class Clock;
class HidSystem;

// What a USB device needs from the rest of the program. backEnd and
// maxVelocity are called on the reader thread and must be safe there: the
// back-end comes as a lease, so a switch of the machine waits for the call.
struct HandWheelServices {
    HidSystem& hid;
    Clock& clock;
    std::function<BackEndHandle::Lease()> backEnd; // the active back-end, empty when none
    std::function<double(int)> maxVelocity;        // of axis parameter set 0..5
    // For the displays (GUI thread): the position to show in mm, true when
    // it is in work coordinates; and whether lengths are shown in inch.
    std::function<bool(AxisVector&)> displayPosition = {};
    std::function<bool()> displayInch = {};
    // The remote control's display (GUI thread) and its jog knob's top end.
    std::function<RemoteDisplayState()> remoteDisplayState = {};
    std::function<bool()> jogRapid = {};
    // The cable pendant: work coordinates of a machine position and whether
    // all axes are homed (GUI thread); the main window's jog step for an axis
    // and step level, and the half key's offset change for an axis (reader
    // thread: the GUI side brings them to its own thread).
    std::function<AxisVector(const AxisVector&)> machineToWork = {};
    std::function<bool()> allHomed = {};
    std::function<double(int axis, int level)> jogStep = {};
    std::function<void(int axis)> halveAxis = {};
    // The axes in use when the device was made (the analogue remote control's pages).
    std::shared_ptr<const AxisMapping> axisMapping = {};
    // The axes the current user may jog, asked at each wheel count (reader
    // thread). None: every axis, for a device used without users.
    std::shared_ptr<const WheelJogRights> jogRights = {};
};
