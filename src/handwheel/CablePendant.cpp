/*
 * Decodes the six-byte reports of a pendant into jog, wheel, override and key events, and packs
 * machine state into its display frame. OnDataReport is the entry for input: it settles a selector
 * change first, then hands wheel counts to OnWheel and the report to PostKeys, which both rely on
 * the axis just stored. m_jogStarted, set with a jog-on event and cleared by StopJog, also picks
 * the state shown in the frame. UpdateDisplay collects its values from the back-end and the
 * service callbacks, with defaults where one is absent.
 */
#include "handwheel/CablePendant.h"

#include "foundation/AxisVector.h"
#include "foundation/TextMark.h"
#include "handwheel/RCEvent.h"
#include "handwheel/WirelessPendant.h"
#include "motion/BackEnd.h"

#include <algorithm>
#include <cmath>

namespace {

// Device key code per key-table position.
constexpr uint8_t kDeviceCodes[CablePendant::kKeys] = {23, 22, 1, 2, 3, 4, 12, 6, 7, 8, 9, 10, 11, 5, 13, 14, 15, 16};
// Positions in kDeviceCodes, not codes from the device: code 12, for instance, sits at position 6
// and is posted as key 7.
constexpr int kResetKey = 0;
constexpr int kJogAxisKey = 2;
constexpr int kHalfKey = 7;
constexpr int kAxisKey = 8;
constexpr int kStepLevelKey = 14;

constexpr int kSelectorOff = 0;
constexpr int kSelectorSpindle = 20;
constexpr int kSelectorFeed = 21;
constexpr int kSelectorA = 24;

// Axis index of an axis selector code, -1 for off and the overrides, -2 for
// a code that leaves the axis as it was.
int AxisOfSelector(int code)
{
    // Axes 0 to 2 have consecutive codes; axis 3 lies apart at 24, behind the override codes.
    if (code >= 17 && code <= 19)
        return code - 17;
    if (code == kSelectorA)
        return 3;
    if (code == kSelectorOff || code == kSelectorSpindle || code == kSelectorFeed)
        return -1;
    return -2;
}

bool IsAxisSelector(int code)
{
    return AxisOfSelector(code) >= 0;
}

// The low two bytes of the value rounded down, two's complement.
void SplitIntegerBytes(double value, uint8_t* out)
{
    // floor, not a plain cast, so negatives go down too: 101.5 gives 65 00 and -0.5 gives FF FF in
    // hex, low byte first.
    const auto whole = static_cast<int64_t>(std::floor(value));
    out[0] = static_cast<uint8_t>(whole & 0xFF);
    out[1] = static_cast<uint8_t>((whole >> 8) & 0xFF);
}

} // namespace

CablePendant::CablePendant(RCEventSink* mainWindow, const HandWheelServices& services)
    : HidHandWheel(mainWindow, services, Verbatim("Cable pendant"), kVendorId, kProductId)
{
    // Started last, because the callback may run on the reader thread while this constructor is
    // still returning.
    StartReader(HidMode::Collections, [this](const uint8_t* r, int n, int t) { OnDataReport(r, n, t); });
}

CablePendant::~CablePendant()
{
    // Done here and not left to the base class: the callback uses members that are gone once this
    // destructor has finished.
    Shutdown();
}

void CablePendant::StopJog()
{
    // Cleared first, so the display drops the jog state during the wait and the next count on an
    // axis can post a new jog-on.
    m_jogStarted = false;
    PostJogOffAndWait();
}

void CablePendant::OnDataReport(const uint8_t* report, int length, int timeStamp)
{
    if (length != kReportLength)
        return;
    // The byte is signed: 0xFF is one count backwards.
    int counts = static_cast<int8_t>(report[4]);
    if (report[3] != m_selector) {
        const int axis = AxisOfSelector(report[3]);
        if (axis != -2)
            m_axis = axis;
        m_selector = report[3];
        // The jog of the old selector ends first; the counts of this report
        // belong to neither, and the new axis starts with one jog-on.
        StopJog();
        counts = 0;
    }
    if (counts != 0)
        OnWheel(counts, timeStamp);
    // Needed for each report, as a release shows only by the key's code no longer being there.
    PostKeys(report);
}

void CablePendant::OnWheel(int counts, int timeStamp)
{
    // Runs on in all selector positions; WheelCount gets this total, while the other branches use
    // the counts of one report.
    m_counter += counts;
    const int selector = m_selector;
    RCEvent e;
    if (selector == kSelectorOff) {
        e.flags = RCEvent::FlagWheelDelta;
        e.wheelDelta = counts;
        Post(e);
    } else if (IsAxisSelector(selector)) {
        bool jogStarted = m_jogStarted;
        if (const auto backEnd = ActiveBackEnd())
            WheelCount(*backEnd, m_axis, m_counter, timeStamp, jogStarted);
        if (!jogStarted) {
            e.flags = RCEvent::FlagJog;
            e.axis = m_axis;
            e.stepMode = m_stepLevel;
            Post(e);
            m_jogStarted = true;
        }
    } else if (selector == kSelectorSpindle || selector == kSelectorFeed) {
        std::atomic<double>& value = selector == kSelectorFeed ? m_feedOverride : m_spindleOverride;
        // Half a percent per count: three counts from 100 give 101.5, and the range ends at 0 and
        // 150.
        value = std::clamp(value + 0.5 * counts, 0.0, 150.0);
        PostOverride(selector == kSelectorFeed);
    }
}

void CablePendant::PostOverride(bool feed)
{
    RCEvent e;
    // Both values are filled in below; the flag tells which one changed.
    e.flags = feed ? RCEvent::FlagFeedOverride : RCEvent::FlagSpindleOverride;
    e.feedOverride = m_feedOverride;
    e.spindleOverride = m_spindleOverride;
    Post(e);
}

void CablePendant::PostKeys(const uint8_t* report)
{
    bool stop = false;
    for (int pos = 0; pos < kKeys; ++pos) {
        // A report carries one key code, so going straight from one key to another gives a release
        // and a press in table order, not in order of time.
        const bool pressed = report[1] == kDeviceCodes[pos];
        if (pressed == m_pressed[pos])
            continue;
        m_pressed[pos] = pressed;
        RCEvent e;
        e.flags = RCEvent::FlagKey;
        e.keyDown = pressed;
        const int axis = m_axis;
        switch (pos) {
        case kResetKey:
            if (report[3] == kSelectorSpindle || report[3] == kSelectorFeed) {
                const bool feed = report[3] == kSelectorFeed;
                (feed ? m_feedOverride : m_spindleOverride) = 100.0;
                e.flags |= feed ? RCEvent::FlagFeedOverride : RCEvent::FlagSpindleOverride;
            }
            break;
        case kJogAxisKey:
            // 200 to 203 for the axes, 0 when the selector is off or on an override.
            e.keyCode = axis >= 0 ? 200 + axis : 0;
            stop = true;
            break;
        case kHalfKey:
            if (pressed && axis >= 0 && m_services.halveAxis)
                m_services.halveAxis(axis);
            break;
        case kAxisKey:
            e.keyCode = axis >= 0 ? 100 + axis : 0;
            break;
        case kStepLevelKey:
            // Acts on release, so holding the key toggles the level once.
            if (!pressed) {
                m_stepLevel = m_stepLevel == 0 ? 1 : 0;
                if (m_services.jogStep)
                    m_jogStep = m_services.jogStep(axis, m_stepLevel);
                stop = true;
            }
            break;
        default:
            e.keyCode = pos + 1;
            stop = true;
            break;
        }
        // The running jog ends before the key event is posted.
        if (stop && BackEndJogOn())
            StopJog();
        e.feedOverride = m_feedOverride;
        e.spindleOverride = m_spindleOverride;
        Post(e);
    }
}

int CablePendant::StepIndex(double step)
{
    // Upper limits of the display's step indexes 0 to 9, with 10 for anything above 0.75; a step
    // of 0.01 passes three limits and gives 3.
    constexpr double kLimits[10] = {0.0025, 0.005, 0.0075, 0.015, 0.025, 0.035, 0.045, 0.075, 0.25, 0.75};
    int index = 0;
    while (index < 10 && step > kLimits[index])
        ++index;
    return index;
}

CablePendant::Frame CablePendant::BuildFrame(const AxisVector& machine, const AxisVector& work, double feed,
                                             double spindleSpeed, bool homed, bool inch) const
{
    Frame frame{};
    frame[0] = 0xFE;
    frame[1] = 0xFD;
    frame[2] = 0x0F;
    // The frame has room for three axes, so the fourth takes the place of the first while it is
    // selected.
    const int first = m_selector == kSelectorA ? 3 : 0;
    const int axes[3] = {first, 1, 2};
    for (int set = 0; set < 2; ++set) {
        const AxisVector& position = set == 0 ? work : machine;
        for (int i = 0; i < 3; ++i) {
            double value = position[axes[i]];
            // Axis 3 is left out of the inch conversion.
            if (inch && axes[i] < 3)
                value /= 25.4;
            // Four bytes per value: work coordinates fill bytes 3 to 14, machine coordinates 15 to
            // 26.
            WirelessPendant::EncodeCoordinate(value, frame.data() + 3 + 12 * set + 4 * i);
        }
    }
    const double feedOverride = m_feedOverride;
    const double spindleOverride = m_spindleOverride;
    SplitIntegerBytes(feedOverride, frame.data() + 27);
    SplitIntegerBytes(spindleOverride, frame.data() + 29);
    SplitIntegerBytes(feed * feedOverride / 100.0, frame.data() + 31);
    SplitIntegerBytes(spindleSpeed * spindleOverride / 100.0, frame.data() + 33);
    const int state = m_jogStarted ? 6 : homed ? 5 : 0;
    // Step index in the low four bits, state in the high four: a homed machine with step 0.01 and
    // no jog gives 0x53.
    frame[35] = static_cast<uint8_t>(StepIndex(m_jogStep) | state << 4);
    frame[36] = inch ? 0x80 : 0;
    return frame;
}

bool CablePendant::UpdateDisplay()
{
    const auto backEnd = ActiveBackEnd();
    // Without a back-end the position, feed and speed are shown as zero.
    const AxisVector machine = backEnd ? backEnd->GetActualPosition() : AxisVector();
    const AxisVector work = m_services.machineToWork ? m_services.machineToWork(machine) : machine;
    const double feed = backEnd ? backEnd->GetActualFeed() : 0.0;
    const double speed = backEnd ? backEnd->GetSpindleSpeed() : 0.0;
    const bool homed = m_services.allHomed && m_services.allHomed();
    const bool inch = m_services.displayInch && m_services.displayInch();
    return SendPendantFrame(BuildFrame(machine, work, feed, speed, homed, inch).data(), 6);
}
