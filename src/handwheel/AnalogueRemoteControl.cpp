/*
 * Turns the HID reports of a hand-held control into RCEvents and sends back a report with three
 * text lines and lamp bits. OnDataReport compares each report with the values kept in m_last and
 * passes changes on to UpdateJogSettings, OnJoysticks and PostKeys. UpdateDisplay builds the
 * output report from the machine's state and sends it when it has changed or has been held back
 * long enough. Both directions depend on m_page, which selects two neighbouring entries of m_axes,
 * and on m_continuous, the jog mode.
 */
#include "handwheel/AnalogueRemoteControl.h"

#include "foundation/TextMark.h"
#include "handwheel/RCEvent.h"
#include "handwheel/RemoteDisplayText.h"
#include "parameters/AxisMapping.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Bit of the key word per key-table entry.
constexpr uint32_t kKeyMasks[12] = {0x400, 0x100, 0x800, 0x200, 0x4, 0x1, 0x8, 0x2, 0x40, 0x10, 0x80, 0x20};
// These are indexes into kKeyMasks; kShiftMask repeats the entry at kShiftKey, so both must change
// together.
constexpr int kShiftKey = 3;
constexpr int kModeKey = 7;
constexpr int kPageKey = 11;
constexpr uint32_t kShiftMask = 0x200;

// The three tables are indexed by selector position 0 to 5: the share of maximum velocity in
// continuous and in step mode, and the jog step.
constexpr double kContinuousShare[6] = {0.02, 0.05, 0.10, 0.30, 0.60, 1.0};
constexpr double kStepShare[6] = {0.02, 0.05, 0.05, 0.05, 0.05, 0.05};
constexpr double kSteps[6] = {0.001, 0.01, 0.1, 1.0, 10.0, 10.0};

constexpr int kRepeatEvery = 149; // unchanged refreshes before the report goes out again

// Sorts a raw joystick byte into 1, -1 or 0. Bytes 101 to 127 give 1 and 229 to 255 give -1; 0 to
// 100 and 128 to 228 count as rest.
int Direction(int j)
{
    if (j >= 101 && j <= 127)
        return 1;
    return j >= 229 ? -1 : 0;
}

} // namespace

AnalogueRemoteControl::AnalogueRemoteControl(RCEventSink* mainWindow, const HandWheelServices& services)
    : HidHandWheel(mainWindow, services, Verbatim("Analogue remote control"), kVendorId, kProductId)
{
    if (services.axisMapping) {
        for (int c = 0; c < AxisMapping::NumChannels; ++c) {
            // Unused channels are left out, so a place in m_axes is not a channel number: with
            // channels 0 and 2 in use, entry 1 holds channel 2.
            if (!services.axisMapping->IsChannelUsed(c))
                continue;
            const std::string name = services.axisMapping->GetChannelName(c);
            m_axes.push_back({c, name.empty() ? ' ' : name[0],
                              AxisMapping::IsRotaryName(services.axisMapping->GetNameOfChannel(c))});
        }
    }
    // Started last, because the report handler works with the axis table filled above.
    StartReader(HidMode::Single, [this](const uint8_t* r, int n, int t) { OnDataReport(r, n, t); });
}

AnalogueRemoteControl::~AnalogueRemoteControl()
{
    // The report handler captures this, so the shutdown comes while the members it uses still
    // exist.
    Shutdown();
}

void AnalogueRemoteControl::OnConnect(bool connected)
{
    {
        // The device shows nothing known after a (re)connection.
        std::lock_guard<std::mutex> lock(m_sentMutex);
        // A built report has 0x0D in byte 51 and so cannot equal this blank one; the next
        // UpdateDisplay therefore sends.
        m_lastSent = OutputReport{};
        m_repeat = 0;
    }
    HidHandWheel::OnConnect(connected);
}

// Maps a knob byte from 0 to 255 onto 0 to 150 percent; 170 gives 100.
double AnalogueRemoteControl::ScaleKnob(int b)
{
    return 150.0 * b / 255.0;
}

// An entry past the table gives 0, which covers the missing second axis when the last page holds
// only one.
double AnalogueRemoteControl::MaxVelocity(size_t entry) const
{
    if (entry >= m_axes.size() || !m_services.maxVelocity)
        return 0.0;
    return m_services.maxVelocity(m_axes[entry].channel);
}

// Derives speeds and step from selector, mode and page, so it has to run after a change of any of
// them. With a maximum of 1000, selector 3 gives speed 300 in continuous mode, and speed 50 with
// step 1.0 in step mode. A selector outside the tables gives full speed and step 0.
void AnalogueRemoteControl::UpdateJogSettings()
{
    const int selector = m_last[4];
    const size_t page = static_cast<size_t>(m_page.load());
    const double m1 = MaxVelocity(page);
    const double m2 = MaxVelocity(page + 1);
    const bool inTable = selector >= 0 && selector <= 5;
    const double share = !inTable ? 1.0 : m_continuous ? kContinuousShare[selector] : kStepShare[selector];
    m_speed1 = share * m1;
    m_speed2 = share * m2;
    m_step = m_continuous || !inTable ? 0.0 : kSteps[selector];
}

void AnalogueRemoteControl::OnDataReport(const uint8_t* report, int length, int)
{
    // Reports of another length are dropped whole, as the code below reads fixed offsets up to
    // byte 8.
    if (length != kReportLength)
        return;
    // Both knobs share one event, so turning them together posts once with two flags.
    RCEvent knobs;
    if (std::abs(report[1] - m_last[0]) > 0) {
        m_last[0] = report[1];
        m_feedOverride = ScaleKnob(report[1]);
        knobs.flags |= RCEvent::FlagFeedOverride;
        knobs.feedOverride = m_feedOverride;
    }
    if (std::abs(report[2] - m_last[1]) > 0) {
        m_last[1] = report[2];
        m_spindleOverride = ScaleKnob(report[2]);
        knobs.flags |= RCEvent::FlagSpindleOverride;
        knobs.spindleOverride = m_spindleOverride;
    }
    if (knobs.flags != 0)
        Post(knobs);
    // Handled before the joysticks, so a jog started by the same report already uses the new speed
    // and step.
    if (report[5] != m_last[4]) {
        m_last[4] = report[5];
        UpdateJogSettings();
    }
    const bool moved = report[3] != m_last[2] || report[4] != m_last[3];
    // Remembered in continuous mode too, so a movement made there is not taken for a new one after
    // the return to step mode.
    m_last[2] = report[3];
    m_last[3] = report[4];
    // In continuous mode the joysticks move nothing: they are direction keys of step mode only.
    if (moved && !m_continuous)
        OnJoysticks(report[3], report[4]);
    PostKeys(report);
}

// Reduces both joysticks to one key code, 0 meaning none, and posts only when that code changes.
// The first axis gives 102 or 104, the second 101 or 103, plus ten times m_page: on page 2 the
// second axis forward is 121. Deflecting both gives 0, which releases the key held so far.
void AnalogueRemoteControl::OnJoysticks(int joystick1, int joystick2)
{
    const int d1 = Direction(joystick1);
    const int d2 = Direction(joystick2);
    const int base = 10 * m_page;
    const bool second = static_cast<size_t>(m_page) + 1 < m_axes.size();
    int code = 0;
    double speed = m_speed2;
    if (d1 != 0 && d2 != 0) {
        speed = std::min(m_speed1.load(), m_speed2.load());
    } else if (d1 != 0) {
        code = (d1 > 0 ? 102 : 104) + base;
        speed = m_speed1;
    } else if (d2 != 0 && second) {
        code = (d2 > 0 ? 101 : 103) + base;
    }
    if (code == m_joystickCode)
        return;
    int flags = 0;
    if (speed != m_lastJogSpeed) {
        flags |= RCEvent::FlagJogSpeed;
        m_lastJogSpeed = speed;
    }
    if (m_step != m_lastJogStep) {
        flags |= RCEvent::FlagJogStep;
        m_lastJogStep = m_step;
    }
    // The old key goes up before the new one goes down, so a direct change of direction does not
    // leave two keys held.
    if (m_joystickCode != 0) {
        RCEvent release;
        release.flags = RCEvent::FlagKeyAlt;
        release.keyCode = m_joystickCode;
        release.keyDown = false;
        Post(release);
    }
    if (code != 0) {
        RCEvent press;
        press.flags = flags | RCEvent::FlagKeyAlt;
        press.keyCode = code;
        press.keyDown = true;
        press.jogSpeed = m_lastJogSpeed;
        press.jogStep = m_lastJogStep;
        Post(press);
    }
    m_joystickCode = code;
}

void AnalogueRemoteControl::PostKeys(const uint8_t* report)
{
    // Bytes 6 to 8 form a 24-bit word, lowest byte first; mask 0x200 is thus bit 1 of byte 7.
    const uint32_t word = report[6] | (report[7] << 8) | (static_cast<uint32_t>(report[8]) << 16);
    const bool shift = (word & kShiftMask) != 0;
    m_shift = shift;
    for (int entry = 0; entry < 12; ++entry) {
        const bool set = (word & kKeyMasks[entry]) != 0;
        // Only a change counts, so a key held over many reports posts one press.
        if (set == m_pressed[entry])
            continue;
        m_pressed[entry] = set;
        int code = 0;
        // Entries 0 and 1 keep codes 1 and 2 with or without shift. The other ordinary keys get
        // entry + 1, or entry + 101 with shift: entry 4 gives 5 or 105. The shift key leaves the
        // code at 0 and posts nothing.
        if (entry == 0 || entry == 1) {
            code = entry + 1;
        } else if (entry == kModeKey || entry == kPageKey) {
            // Mode and page switch on the press; the release is only noted in m_pressed.
            if (!set)
                continue;
            if (entry == kModeKey) {
                m_continuous = !m_continuous;
            } else {
                // Pages advance by two entries: five axes give 0, 2, 4 and then 0 again. The sum
                // is checked in a local first, so m_page does not hold a value past the table.
                const int page = m_page + 2;
                m_page = static_cast<size_t>(page) >= m_axes.size() ? 0 : page;
            }
            UpdateJogSettings();
            StopJogAfterModeChange();
            continue;
        } else if (entry != kShiftKey) {
            // A release names the code its press had, whatever shift does meanwhile.
            code = set ? entry + (shift ? 101 : 1) : m_pressedCode[entry];
            m_pressedCode[entry] = code;
        }
        if (code == 0)
            continue;
        RCEvent e;
        e.flags = RCEvent::FlagKey;
        e.keyCode = code;
        e.keyDown = set;
        Post(e);
    }
}

// A jog begun under the former mode or page would otherwise run on after its settings have
// changed.
void AnalogueRemoteControl::StopJogAfterModeChange()
{
    if (BackEndJogOn())
        PostJogOffAndWait();
}

// Lays out three lines of 16 characters from bytes 1, 17 and 33, the lamp bits in bytes 49 and 50,
// high byte first, and 0x0D in byte 51.
AnalogueRemoteControl::OutputReport AnalogueRemoteControl::BuildReport(const RemoteDisplayState& state) const
{
    using RemoteDisplayText::Format;
    using RemoteDisplayText::Put;
    std::string lines[3] = {std::string(16, ' '), std::string(16, ' '), std::string(16, ' ')};
    const size_t page = static_cast<size_t>(m_page.load());
    for (size_t i = 0; i < 2; ++i) {
        // With no axis for this line its left part stays blank.
        if (page + i >= m_axes.size())
            continue;
        const Axis& axis = m_axes[page + i];
        // Linear axes in the window's unit; rotary ones stay in degrees.
        const double at = state.workPosition[axis.channel];
        // Positions arrive in millimetres: 25.4 on a linear axis shows as 1.0000 in inch mode.
        const std::string value = state.inch && !axis.rotary ? Format(":%8.4f", at / 25.4) : Format(":%8.3f", at);
        Put(lines[i], 0, std::string(1, axis.letter) + value);
    }
    Put(lines[0], 11, Format("F%3.f%%", m_feedOverride));
    Put(lines[1], 11, Format("S%3.f%%", m_spindleOverride));
    Put(lines[2], 10, Format("T%.0f", state.tool));
    Put(lines[2], 13, RemoteDisplayText::WorkOffset(state.workOffset));

    int leds = 0;
    if (state.spindleOn)
        leds |= 0x0200;
    if (state.coolantOn)
        leds |= 0x0010;
    if (m_continuous)
        leds |= 0x0800;
    if (m_shift)
        leds |= 0x1000;

    OutputReport report{};
    for (size_t i = 0; i < 3; ++i)
        std::copy(lines[i].begin(), lines[i].end(), report.begin() + 1 + 16 * static_cast<long>(i));
    report[49] = static_cast<uint8_t>(leds >> 8);
    report[50] = static_cast<uint8_t>(leds & 0xFF);
    report[51] = 0x0D;
    return report;
}

bool AnalogueRemoteControl::UpdateDisplay()
{
    const RemoteDisplayState state =
        m_services.remoteDisplayState ? m_services.remoteDisplayState() : RemoteDisplayState{};
    OutputReport report = BuildReport(state);
    // Held through the send, so that the reset in OnConnect cannot fall between sending a report
    // and recording it.
    std::lock_guard<std::mutex> lock(m_sentMutex);
    // The counter moves only while the report is unchanged: 149 calls are skipped and the 150th
    // sends again. If that send fails, the counter stays above the limit and the next call
    // retries.
    if (report == m_lastSent && ++m_repeat <= kRepeatEvery)
        return true;
    // Counted as sent only once the device took it, so a failed report goes out again.
    if (IsConnected() && SendFeatureReport(report.data(), report.size())) {
        m_lastSent = report;
        m_repeat = 0;
    }
    return true;
}
