/*
 * Forwards listener changes and posted events to a single RCListenerList, so a derived device only
 * has to call Post and the list decides which sinks receive the event.
 */
#include "handwheel/USB_HandWheel.h"

USB_HandWheel::USB_HandWheel(RCEventSink* mainWindow)
{
    m_listeners.Add(mainWindow);
}

int USB_HandWheel::AddListener(RCEventSink* sink)
{
    return m_listeners.Add(sink);
}

bool USB_HandWheel::RemoveListener(int index)
{
    return m_listeners.Remove(index);
}

bool USB_HandWheel::RemoveListener(RCEventSink* sink)
{
    return m_listeners.Remove(sink);
}

void USB_HandWheel::SetListenerEnabled(bool enable, RCEventSink* sink)
{
    m_listeners.SetEnabled(enable, sink);
}

void USB_HandWheel::Post(const RCEvent& event) const
{
    m_listeners.Post(event);
}
