#pragma once

class RemoteControlHost;
class USB_HandWheel;
struct RCEvent;

// Turns the data events of a USB device into wheel jogs, jog settings,
// overrides and remote keys. While a jog on or off is handled (its homing
// question may run a nested event loop) a second one is dropped whole.
class RemoteControlEvents {
public:
    explicit RemoteControlEvents(RemoteControlHost& host) : m_host(host) {}

    // device: the one that sent the event (its type and jog step), may be null.
    void Handle(const RCEvent& event, USB_HandWheel* device);

private:
    // False when the event is to be dropped.
    bool HandleJog(const RCEvent& event, USB_HandWheel* device, double& step, double& speed);

    RemoteControlHost& m_host;
    bool m_inJogEvent = false;
    int m_refusedAxis = -1; // the selected axis last refused for want of a right
};
