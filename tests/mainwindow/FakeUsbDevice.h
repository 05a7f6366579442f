#pragma once

#include "handwheel/USB_HandWheel.h"

#include <functional>
#include <string>
#include <vector>

// A USB device whose type and connection the test sets; it records the jog
// steps it is told and, through onEvent, its Init and deletion.
class FakeUsbDevice final : public USB_HandWheel {
public:
    explicit FakeUsbDevice(int type, bool connects = true, std::function<void(const std::string&)> onEvent = {})
        : USB_HandWheel(nullptr), m_type(type), m_connects(connects), m_onEvent(std::move(onEvent))
    {}
    ~FakeUsbDevice() override { Note("deleted"); }

    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsWheelActive() const override { return false; }
    bool IsConnected() const override { return m_initDone && m_connects; }
    bool Init() override
    {
        Note("init");
        m_initDone = true;
        return m_connects;
    }
    int GetType() const override { return m_type; }
    void SetJogStep(double step) override { steps.push_back(step); }

    std::vector<double> steps;

private:
    void Note(const std::string& what) const
    {
        if (m_onEvent)
            m_onEvent(what);
    }

    int m_type;
    bool m_connects;
    bool m_initDone = false;
    std::function<void(const std::string&)> m_onEvent;
};
