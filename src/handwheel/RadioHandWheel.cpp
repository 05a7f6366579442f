/*
 * Decodes the two report streams of the radio hand-wheel into events and wheel positions. Data
 * reports set the axis, step mode and selector that GetJogSettings turns into speed and step;
 * wheel reports move the position, announce a jog with those settings and change the overrides. A
 * changed setting, a key change or a zero wheel count ends a running jog. Both callbacks share
 * plain members, so they must not run at the same time.
 */
#include "handwheel/RadioHandWheel.h"

#include "foundation/TextMark.h"
#include "handwheel/RCEvent.h"
#include "motion/BackEnd.h"

#include <algorithm>

namespace {

struct KeyBit {
    int byte;
    uint8_t mask;
    int code; // plus the selected axis when axisKey
    bool axisKey;
};

// In the order the keys are reported.
constexpr KeyBit kKeys[9] = {
    {7, 0x40, 100, false}, {6, 0x01, 101, false}, {5, 0x04, 120, true},  {5, 0x40, 110, true},  {5, 0x20, 104, false},
    {5, 0x02, 105, false}, {5, 0x10, 106, false}, {5, 0x08, 107, false}, {7, 0x01, 108, false},
};

// The first set bit in this order wins; with none set the result is -1, and wheel reports then
// start no jog.
int SelectedAxis(uint8_t b)
{
    if (b & 0x10)
        return 0;
    if (b & 0x08)
        return 1;
    if (b & 0x20)
        return 2;
    if (b & 0x04)
        return 3;
    return -1;
}

double Clamp(double percent)
{
    return std::clamp(percent, 0.0, 150.0);
}

} // namespace

RadioHandWheel::RadioHandWheel(RCEventSink* mainWindow, const HandWheelServices& services)
    : HidHandWheel(mainWindow, services, Verbatim("Radio hand-wheel"), kVendorId, kProductId)
{
    StartReader(
        HidMode::Interfaces, [this](const uint8_t* r, int n, int t) { OnDataReport(r, n, t); },
        [this](const uint8_t* r, int n, int t) { OnWheelReport(r, n, t); });
}

RadioHandWheel::~RadioHandWheel()
{
    // The callbacks use this object's members, so the shutdown has to come before those are
    // destroyed.
    Shutdown();
}

void RadioHandWheel::SetListenerEnabled(bool enable, RCEventSink* sink)
{
    // Gates wheel reports only; data reports are still decoded, so the axis and step settings stay
    // current while disabled.
    m_enabled = enable;
    if (!enable)
        m_wheelActive = false;
    USB_HandWheel::SetListenerEnabled(enable, sink);
}

void RadioHandWheel::OnDataReport(const uint8_t* report, int length, int)
{
    if (length != kReportLength)
        return;
    bool changed = false;
    m_axis = SelectedAxis(report[7]);
    if (m_axis != m_previousAxis) {
        changed = true;
        m_previousAxis = m_axis;
    }
    if (report[7] & 0x02) {
        m_feedOverride = 100.0;
        PostOverride(RCEvent::FlagFeedOverride);
    }
    // With neither bit set the step mode keeps its last value, as does the selector below; the
    // axis instead falls back to -1.
    if (report[6] & 0x04)
        m_stepMode = false;
    if (report[6] & 0x40)
        m_stepMode = true;
    if (m_stepMode != m_previousStepMode) {
        changed = true;
        m_previousStepMode = m_stepMode;
    }
    if (report[6] & 0x20)
        m_selector = 1;
    if (report[6] & 0x10)
        m_selector = 2;
    if (report[6] & 0x08)
        m_selector = 3;
    if (m_selector != m_previousSelector) {
        changed = true;
        m_previousSelector = m_selector;
    }
    if (changed && BackEndJogOn())
        PostJogOff();
    PostKeys(report);
}

void RadioHandWheel::PostKeys(const uint8_t* report)
{
    // At most one jog-off per report, sent before the first key event.
    bool jogChecked = false;
    for (int i = 0; i < 9; ++i) {
        const bool bit = (report[kKeys[i].byte] & kKeys[i].mask) != 0;
        if (bit == m_keys[i])
            continue;
        RCEvent e;
        e.flags = RCEvent::FlagKey;
        // The keys pull their bit low while pressed.
        e.keyDown = m_keys[i];
        e.keyCode = kKeys[i].code + (kKeys[i].axisKey ? m_axis : 0);
        // Stored only after keyDown was taken from the old bit: high before means low, so pressed,
        // now.
        m_keys[i] = bit;
        if (!jogChecked) {
            jogChecked = true;
            if (BackEndJogOn())
                PostJogOff();
        }
        Post(e);
    }
}

bool RadioHandWheel::GetJogSettings(double& speed, double& step) const
{
    if (m_axis < 0 || m_axis > 3 || m_selector < 1 || m_selector > 3 || !m_services.maxVelocity)
        return false;
    // With a maximum velocity of 60, v is 40: selector 2 gives speed 2 and step 0.1 in step mode,
    // otherwise speed 20 and step 0.025 * 40 = 1.
    const double v = m_services.maxVelocity(m_axis) * 2.0 / 3.0;
    if (m_stepMode) {
        static constexpr double kSteps[3] = {0.01, 0.1, 1.0};
        speed = 0.05 * v;
        step = kSteps[m_selector - 1];
    } else {
        static constexpr double kSpeeds[3] = {0.1, 0.5, 0.9};
        static constexpr double kSteps[3] = {0.05 * 0.05, 0.05 * 0.5, 0.05 * 0.9};
        speed = kSpeeds[m_selector - 1] * v;
        // This is 0.05 times the speed, but at least 0.01.
        step = std::max(kSteps[m_selector - 1] * v, 0.01);
    }
    return true;
}

void RadioHandWheel::OnWheelReport(const uint8_t* report, int length, int timeStamp)
{
    if (length != kReportLength || !m_enabled)
        return;
    m_timeStamp = timeStamp;
    // The byte is signed: 0xFE is two counts back.
    const int counts = static_cast<int8_t>(report[1]);
    if (counts != 0) {
        m_wheelPosition += counts;
        const auto backEnd = ActiveBackEnd();
        if (m_axis >= 0 && m_axis <= 3 && backEnd) {
            // It asks the jog again whenever the back-end's has ended.
            bool unused = true;
            WheelCount(*backEnd, m_axis, m_wheelPosition, timeStamp, unused);
            double speed = 0.0, step = 0.0;
            if ((!m_wheelActive || !backEnd->IsHandwheelJogActive()) && GetJogSettings(speed, step)) {
                PostJogOn(m_axis, step, speed);
                m_wheelActive = true;
            }
        }
    } else if (BackEndJogOn()) {
        PostJogOff();
    }
    const int feed = static_cast<int8_t>(report[2]);
    if (feed != 0) {
        // Each count is 3 percent: -2 counts take 100 to 94.
        m_feedOverride = Clamp(m_feedOverride + 3.0 * feed);
        PostOverride(RCEvent::FlagFeedOverride);
    }
    const int spindle = static_cast<int8_t>(report[3]);
    if (spindle != 0) {
        m_spindleOverride = Clamp(m_spindleOverride + 3.0 * spindle);
        PostOverride(RCEvent::FlagSpindleOverride);
    }
}

void RadioHandWheel::PostOverride(int flag)
{
    RCEvent e;
    e.flags = flag;
    e.feedOverride = m_feedOverride;
    e.spindleOverride = m_spindleOverride;
    Post(e);
}

void RadioHandWheel::PostJogOff()
{
    // Cleared before the call below, so IsWheelActive is already false while it runs and a later
    // wheel count may announce a jog again.
    m_wheelActive = false;
    PostJogOffAndWait();
}
