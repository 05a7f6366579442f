/*
 * Turns the pendant's input reports into jog and key events and builds the frame for its display.
 * The reader passes each report to OnDataReport, which handles the axis selector first, then the
 * wheel counts, and last the keys and step selector through PostKeys. The first count on a
 * selected axis starts a jog with the values from GetJogSettings; m_jogStarted holds back further
 * starts until PostJogOff clears it. BuildFrame reads the axis, mode and overrides that the reader
 * thread writes, which is why those members are atomic.
 */
#include "handwheel/WirelessPendant.h"

#include "foundation/AxisVector.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "handwheel/RCEvent.h"
#include "motion/BackEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct StepCode {
    int code;
    double step;      // step mode
    double stepSpeed; // step mode, share of v
    double continuousSpeed;
};

constexpr StepCode kStepCodes[] = {
    {13, 0.001, 0.02, 0.02}, {14, 0.01, 0.05, 0.05}, {15, 0.1, 0.05, 0.10}, {16, 1.0, 0.05, 0.30},
    {26, 1.0, 0.05, 0.60},   {27, 1.0, 0.05, 0.90},  {28, 1.0, 0.05, 0.90},
};

bool IsAxisCode(int code)
{
    return code >= 17 && code <= 22;
}

void PutWord(uint8_t* out, int value)
{
    out[0] = static_cast<uint8_t>(value & 0xFF);
    out[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

} // namespace

WirelessPendant::WirelessPendant(RCEventSink* mainWindow, const HandWheelServices& services)
    : HidHandWheel(mainWindow, services, Verbatim("Wireless pendant"), kVendorId, kProductId)
{
    StartReader(HidMode::Collections, [this](const uint8_t* r, int n, int t) { OnDataReport(r, n, t); });
}

WirelessPendant::~WirelessPendant()
{
    // The reader's callback uses members of this class, which are gone by the time the base
    // destructor runs, so the shutdown has to happen here.
    Shutdown();
}

bool WirelessPendant::GetJogSettings(double& speed, double& step) const
{
    const int axis = m_axis;
    if (axis < 0 || axis > 5 || !m_services.maxVelocity)
        return false;
    const StepCode* entry = nullptr;
    for (const StepCode& c : kStepCodes)
        if (c.code == m_stepCode)
            entry = &c;
    // An unlisted step code, such as the initial 0, yields no settings, and the wheel then starts
    // no jog.
    if (entry == nullptr)
        return false;
    // With a maximum velocity of 60, v is 40. Code 15 then gives speed 2 and step 0.1 in step
    // mode, or speed 4 and step 0.2 in continuous mode.
    const double v = m_services.maxVelocity(axis) * 2.0 / 3.0;
    if (m_stepMode) {
        speed = entry->stepSpeed * v;
        step = entry->step;
    } else {
        speed = entry->continuousSpeed * v;
        step = std::max(0.05 * speed, 0.01);
    }
    return true;
}

void WirelessPendant::OnDataReport(const uint8_t* report, int length, int timeStamp)
{
    if (length != kReportLength)
        return;
    // The count is a signed byte: 0xFF is one count backwards.
    int counts = static_cast<int8_t>(report[6]);
    LogMessage(LogInOutput | LogVerbose, "Pendant report: ID:%d, Btn1:%d, Btn2:%d, StepMode:%d, Wheel:%d, WheelMode:%d",
               report[0], report[2], report[3], report[4], counts, report[5]);
    // A turned selector ends the jog of the old axis, and the counts of this report are dropped
    // because they can't be assigned to either axis. A code that is neither 6 nor an axis leaves
    // m_axis as it was; the IsAxisCode test below keeps the wheel idle meanwhile.
    if (report[5] != m_axisCode) {
        const int code = report[5];
        if (code == 6)
            m_axis = -1;
        else if (IsAxisCode(code))
            m_axis = code - 17;
        m_axisCode = code;
        PostJogOff();
        counts = 0;
    }
    if (counts != 0) {
        m_counter += counts;
        const auto backEnd = ActiveBackEnd();
        if (IsAxisCode(m_axisCode) && backEnd) {
            WheelCount(*backEnd, m_axis, m_counter, timeStamp, m_jogStarted);
            double speed = 0.0, step = 0.0;
            // If the settings are not available, m_jogStarted stays false and the next count tries
            // again.
            if (!m_jogStarted && GetJogSettings(speed, step)) {
                PostJogOn(m_axis, step, speed);
                m_jogStarted = true;
            }
        }
    }
    PostKeys(report);
}

void WirelessPendant::PostKeys(const uint8_t* report)
{
    int k = report[2];
    // Code 12 acts as a modifier for the second key: 12 with 4 gives 104, and 12 alone gives no
    // key. After a combination, the first report without the modifier counts as no key, so a
    // second key released late is not taken for a press.
    if (report[2] == 12) {
        const bool combined = report[3] >= 4 && report[3] <= 13;
        k = combined ? 100 + report[3] : 0;
        m_modifierUsed = m_modifierUsed || combined;
    } else if (m_modifierUsed) {
        k = 0;
        m_modifierUsed = false;
    }
    if (k == 0 && m_lastKey != 0) {
        RCEvent e;
        e.flags = RCEvent::FlagKey;
        e.keyCode = m_lastKey;
        e.keyDown = false;
        m_lastKey = 0;
        Post(e);
        return;
    }
    // A held key is reported again with every report: press only once.
    const bool pressed = k != 0 && k != m_lastKey;
    if (k != 0)
        m_lastKey = k;
    bool stop = false;
    int code = 0;
    RCEvent e;
    if (pressed) {
        if (k == 1) {
            code = m_axis >= 0 ? 200 + m_axis : 0;
        } else if ((k >= 2 && k <= 11) || k == 13 || k == 16 || (k >= 108 && k <= 111) || k == 113) {
            code = k;
            stop = true;
        } else if (k == 14 || k == 15) {
            m_stepMode = k == 15;
            // No press is posted for the mode keys, so forgetting the key here prevents a release
            // event.
            m_lastKey = 0;
            return;
        } else if (k == 104) {
            m_feedOverride = std::min(m_feedOverride * 1.1, 150.0);
        } else if (k == 105) {
            m_feedOverride = std::max(m_feedOverride / 1.1, 1.0);
        } else if (k == 106) {
            m_spindleOverride = std::min(m_spindleOverride * 1.1, 150.0);
        } else if (k == 107) {
            m_spindleOverride = std::max(m_spindleOverride / 1.1, 1.0);
        }
    }
    if (report[4] != m_stepCode) {
        m_stepCode = report[4];
        stop = true;
    }
    // A running jog keeps its old speed and step. Ending it lets the next wheel count start one
    // with the new selection.
    if (stop && BackEndJogOn())
        PostJogOff();
    if (!pressed)
        return;
    e.keyDown = true;
    if (k == 104 || k == 105) {
        e.flags = RCEvent::FlagFeedOverride;
        e.feedOverride = m_feedOverride;
    } else if (k == 106 || k == 107) {
        e.flags = RCEvent::FlagSpindleOverride;
        e.spindleOverride = m_spindleOverride;
    } else {
        e.flags = RCEvent::FlagKey;
        e.keyCode = code;
    }
    Post(e);
}

void WirelessPendant::PostJogOff()
{
    m_jogStarted = false;
    PostJogOffAndWait();
}

void WirelessPendant::EncodeCoordinate(double value, uint8_t* out)
{
    // Adding half a thousandth before the split rounds and carries into the whole part: 0.9996
    // becomes 1 and 0. For -1.5 the words are 1 and 5000 with bit 15 set, sent as 01 00 88 93.
    const double r = std::fabs(value) + 0.0005;
    const double whole = std::floor(r);
    const int thousandths = static_cast<int>((r - whole) * 1000.0);
    PutWord(out, static_cast<int>(static_cast<uint16_t>(static_cast<int64_t>(whole))));
    PutWord(out + 2, thousandths * 10 | (value < 0 ? 0x8000 : 0));
}

std::array<uint8_t, WirelessPendant::kFrameLength> WirelessPendant::BuildFrame(const AxisVector& position, bool work,
                                                                               bool inch) const
{
    std::array<uint8_t, kFrameLength> frame{};
    frame[0] = 0xFE;
    frame[1] = 0xFD;
    frame[3] = static_cast<uint8_t>((m_stepMode ? 1 : 2) | (work ? 0 : 0x80));
    // The display has three lines, so axes 3 to 5 replace 0 to 2 once one of them is selected.
    const int first = m_axis >= 3 ? 3 : 0;
    for (int i = 0; i < 3; ++i) {
        const int axis = first + i;
        double value = position[axis];
        if (inch && axis < 3)
            value /= 25.4;
        EncodeCoordinate(value, frame.data() + 4 + 4 * i);
    }
    PutWord(frame.data() + 16, static_cast<int>(m_feedOverride));
    PutWord(frame.data() + 18, static_cast<int>(m_spindleOverride));
    return frame;
}

bool WirelessPendant::UpdateDisplay()
{
    AxisVector position;
    const bool work = m_services.displayPosition && m_services.displayPosition(position);
    const bool inch = m_services.displayInch && m_services.displayInch();
    // The temporary frame lives until the call returns, so the pointer stays valid during the
    // sending.
    return SendPendantFrame(BuildFrame(position, work, inch).data(), 3);
}

bool WirelessPendant::ResetDisplay()
{
    return SendBlankPendantFrame();
}
