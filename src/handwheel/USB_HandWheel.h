#pragma once

#include "handwheel/RCListenerList.h"

class RCEventSink;
struct RCEvent;

// A USB hand-wheel or remote control as the main window and the hot-key
// dialog hold it. The main window is the first listener, added disabled.
class USB_HandWheel {
public:
    enum Type { HW_REMOTE_CONTROL = 2, HW_HANDWHEEL = 3 };

    explicit USB_HandWheel(RCEventSink* mainWindow);
    virtual ~USB_HandWheel() = default;
    USB_HandWheel(const USB_HandWheel&) = delete;
    USB_HandWheel& operator=(const USB_HandWheel&) = delete;

    // Returns the new listener's 1-based index.
    int AddListener(RCEventSink* sink);
    bool RemoveListener(int index);
    bool RemoveListener(RCEventSink* sink);
    virtual void SetListenerEnabled(bool enable, RCEventSink* sink);

    virtual bool UpdateDisplay() = 0;
    virtual bool ResetDisplay() = 0;
    virtual bool IsWheelActive() const = 0;
    virtual bool IsConnected() const = 0;
    // Searches the device (at most 2 s); true when it is open.
    virtual bool Init() = 0;
    virtual int GetType() const = 0;
    virtual void SetJogStep(double step) = 0;

protected:
    void Post(const RCEvent& event) const;

private:
    RCListenerList m_listeners;
};
