/*
 * Turns each report of the expected length into one knob event plus key events, and draws the
 * machine state on the device's display and LEDs. The decoded knob values and the page are
 * atomics, written when a report arrives and read by BuildLines. UpdateDisplay fetches the state
 * once, updates the LEDs and sends the three lines, skipping text the device already shows.
 * OnConnect empties that line cache under its mutex, so after a connection change all lines go out
 * again.
 */
#include "handwheel/RemoteControl.h"

#include "foundation/TextMark.h"
#include "handwheel/RCEvent.h"
#include "handwheel/RemoteDisplayText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Bit of the key word per key-table entry; entry 11 is the page key.
constexpr uint32_t kKeyMasks[12] = {0x400000, 0x400, 0x800000, 0x800, 0x1, 0x4000, 0x2, 0x8000, 0x40, 0x10, 0x80, 0x20};
constexpr int kPageKey = 11;

// The whole key word per axis-selector position.
constexpr uint32_t kPositions[4] = {0xC, 0x30000, 0x300, 0x3000};

constexpr double kSteps[5] = {0.001, 0.01, 0.1, 1.0, 10.0};

// An exact match, not a bit test: 0x300 gives 1 << 2 = 4, a word with any further bit gives 0.
int AxisMask(uint32_t word)
{
    for (int bit = 0; bit < 4; ++bit)
        if (word == kPositions[bit])
            return 1 << bit;
    return 0;
}

using RemoteDisplayText::Format;
using RemoteDisplayText::Put;

} // namespace

RemoteControl::RemoteControl(RCEventSink* mainWindow, const HandWheelServices& services)
    : HidHandWheel(mainWindow, services, Verbatim("Remote control"), kVendorId, kProductId)
{
    StartReader(HidMode::Single, [this](const uint8_t* r, int n, int t) { OnDataReport(r, n, t); });
}

RemoteControl::~RemoteControl()
{
    Shutdown();
}

void RemoteControl::OnConnect(bool connected)
{
    {
        // The device shows nothing known after a (re)connection.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_cache = Lines{};
    }
    HidHandWheel::OnConnect(connected);
}

// Two straight pieces that meet at the middle of the knob: 64 gives 50, 128 gives 100, 192 about
// 125.2 and 255 gives 150.
double RemoteControl::OverrideCurve(int b)
{
    if (b <= 0)
        return 0.0;
    if (b < 128)
        return 100.0 * b / 128.0;
    if (b == 128)
        return 100.0;
    if (b < 255)
        return 100.0 + 50.0 * (b - 128) / 127.0;
    return 150.0;
}

// Grows by 6 percent per knob step up to h, half of v, then in equal steps. t is the knob value
// where the exponential reaches h. For v = 100, t is about 110.8: b = 50 gives 1.45, b = 200 gives
// 50 + 50 / 144 * 89 = 80.9, and b = 255 gives 100.
double RemoteControl::JogCurve(int b, double v)
{
    if (b <= 0 || v <= 0.0)
        return 0.0;
    const double h = v / 2.0;
    const double t = std::log(12.72 * h) / std::log(1.06);
    if (t >= b)
        return std::pow(1.06, b) / 12.72;
    const int k = static_cast<int>(255.0 - t);
    return h + (h / k) * std::floor(b - t);
}

void RemoteControl::OnDataReport(const uint8_t* report, int length, int)
{
    if (length != kReportLength)
        return;
    // Read before m_last[3] is overwritten below; its start value 0xAA marks that no report was
    // decoded yet, and all four knob values are then sent.
    const bool first = m_last[3] == 0xAA;
    RCEvent e;
    int flags = 0;
    // No dead band: any knob change counts.
    if (first || report[1] != m_last[0]) {
        m_last[0] = report[1];
        flags |= RCEvent::FlagFeedOverride;
        m_feedOverride = OverrideCurve(report[1]);
        e.feedOverride = m_feedOverride;
    }
    if (first || report[2] != m_last[1]) {
        m_last[1] = report[2];
        flags |= RCEvent::FlagSpindleOverride;
        m_spindleOverride = OverrideCurve(report[2]);
        e.spindleOverride = m_spindleOverride;
    }
    if (first || report[3] != m_last[2]) {
        m_last[2] = report[3];
        flags |= RCEvent::FlagJogSpeed;
        double v = 0.0;
        for (int axis = 0; axis < 6 && m_services.maxVelocity; ++axis)
            v = std::max(v, m_services.maxVelocity(axis));
        v = v * 2.0 / 3.0;
        double s = JogCurve(report[3], v);
        if (v > 0.0 && s >= v)
            s = m_services.jogRapid && m_services.jogRapid() ? 0.0 : v;
        m_jogSpeed = s;
        e.jogSpeed = s;
    }
    if (first || report[4] != m_last[3]) {
        m_last[3] = report[4];
        flags |= RCEvent::FlagJogStep;
        e.jogStep = report[4] < 5 ? kSteps[report[4]] : 0.0;
    }
    // Fields without their flag keep RCEvent's defaults, and the event goes out even with an empty
    // mask.
    e.flags = flags;
    Post(e);
    PostKeys(report);
}

void RemoteControl::PostKey(int flags, int code, bool down) const
{
    RCEvent e;
    e.flags = flags;
    e.keyCode = code;
    e.keyDown = down;
    Post(e);
}

void RemoteControl::PostKeys(const uint8_t* report)
{
    const uint32_t word = report[5] | (report[6] << 8) | (report[7] << 16);
    // The page key is the last entry, so entries 8 and 9 are already up to date when the page
    // branch reads them.
    for (int entry = 0; entry < 12; ++entry) {
        const bool set = (word & kKeyMasks[entry]) != 0;
        if (set == m_pressed[entry])
            continue;
        m_pressed[entry] = set;
        if (entry == kPageKey) {
            if (!set)
                continue;
            const int page = (m_page + 1) % kPages;
            m_page = page;
            for (int bit = 0; bit < 8; ++bit)
                if (m_axisSelection & (1 << bit))
                    PostKey(RCEvent::FlagKey, 100 * (m_previousPage + 1) + bit, false);
            // A held page-dependent key is released under its old code and pressed under the new
            // one, so the old code does not stay down: entry 8 changes from 9 to 19 between pages
            // 0 and 1.
            for (int held : {8, 9})
                if (m_pressed[held]) {
                    PostKey(RCEvent::FlagKey, held + 1 + 10 * m_previousPage, false);
                    PostKey(RCEvent::FlagKey, held + 1 + 10 * page, true);
                }
            m_previousPage = page;
        } else if (entry == 8 || entry == 9) {
            PostKey(RCEvent::FlagKey, entry + 1 + 10 * m_page, set);
        } else {
            PostKey(RCEvent::FlagKey, entry + 1, set);
        }
    }
    const int mask = AxisMask(word);
    if (mask == m_axisSelection)
        return;
    // Codes are 100 per page plus the bit: bit 2 is 102 on page 0 and 302 on page 2.
    for (int bit = 0; bit < 8; ++bit) {
        const bool was = (m_axisSelection & (1 << bit)) != 0;
        const bool now = (mask & (1 << bit)) != 0;
        if (was != now)
            PostKey(RCEvent::FlagKeyAlt, 100 * (m_page + 1) + bit, now);
    }
    m_axisSelection = mask;
}

RemoteControl::Lines RemoteControl::BuildLines(const RemoteDisplayState& state) const
{
    static constexpr const char* kAxisFormats[6] = {"X:%8.3f", "Y:%8.3f", "Z:%8.3f", "A:%8.3f", "B:%8.3f", "C:%8.3f"};
    static constexpr const char* kInchFormats[3] = {"X:%8.4f", "Y:%8.4f", "Z:%8.4f"};
    // Used axes close up, two slots per page: with X, Z and A, page 0 shows X and Z, page 1 shows
    // A alone.
    std::string slots[6];
    int next = 0;
    for (int axis = 0; axis < 6; ++axis) {
        if (!state.axisNameUsed[axis])
            continue;
        // The linear axes in the window's unit; A, B and C stay in degrees.
        if (state.inch && axis < 3)
            slots[next++] = Format(kInchFormats[axis], state.workPosition[axis] / 25.4);
        else
            slots[next++] = Format(kAxisFormats[axis], state.workPosition[axis]);
    }
    Lines lines = {std::string(16, ' '), std::string(16, ' '), std::string(16, ' ')};
    // Read once, as the reader may turn the page between the two lines.
    const int page = m_page;
    Put(lines[0], 0, slots[2 * page]);
    Put(lines[1], 0, slots[2 * page + 1]);
    Put(lines[0], 11, Format("F%3.f%%", m_feedOverride));
    Put(lines[1], 11, Format("S%3.f%%", m_spindleOverride));
    Put(lines[2], 0, Format("Jog:%5.f", m_jogSpeed * 60.0 / (state.inch ? 25.4 : 1.0)));
    Put(lines[2], 10, Format("T%.0f", state.tool));
    // Put last, so it overwrites the final digit of a three-digit tool, which reaches column 13.
    Put(lines[2], 13, RemoteDisplayText::WorkOffset(state.workOffset));
    return lines;
}

bool RemoteControl::SendLine(int line, const std::string& text)
{
    // Held across the send, or OnConnect could empty the cache in between and the store below
    // would bring the old text back.
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (text == m_cache[line - 1])
        return true;
    uint8_t report[18] = {0, static_cast<uint8_t>(line)};
    std::copy(text.begin(), text.begin() + std::min<size_t>(16, text.size()), report + 2);
    // Cached only once the device took it, so a failed line goes out again.
    if (!IsConnected() || !SendFeatureReport(report, sizeof report))
        return false;
    m_cache[line - 1] = text;
    return true;
}

uint16_t RemoteControl::LedWord(uint32_t modeBits)
{
    // Mode bit and LED bit; the device lights one LED for M4 and for M8.
    static const std::pair<int, uint16_t> leds[] = {{0, 0x0200}, {1, 0x4000}, {2, 0x1000}, {3, 0x4000}, {6, 0x0800}};
    uint16_t word = 0;
    for (const auto& [bit, led] : leds)
        if ((modeBits >> bit & 1u) != 0)
            word |= led;
    return word;
}

// Byte 1 tells a change (5) from a repeat (0); the word follows with its high byte first.
bool RemoteControl::SendLeds(uint16_t word, bool repeat)
{
    uint8_t report[18] = {0, static_cast<uint8_t>(repeat ? 0 : 5), static_cast<uint8_t>(word >> 8),
                          static_cast<uint8_t>(word & 0xFF)};
    return IsConnected() && SendFeatureReport(report, sizeof report);
}

void RemoteControl::UpdateLeds(uint32_t modeBits)
{
    const uint16_t word = LedWord(modeBits);
    if (word != m_leds) {
        // Kept only once the device took it, so a failed change goes out again.
        if (SendLeds(word, false)) {
            m_leds = word;
            m_ledRepeat = 0;
        }
        return;
    }
    // OnConnect does not clear m_leds, so after a reconnection this repeat is what brings back an
    // unchanged word.
    if (++m_ledRepeat >= LedRepeatUpdates) {
        m_ledRepeat = 0;
        SendLeds(word, true);
    }
}

bool RemoteControl::UpdateDisplay()
{
    const RemoteDisplayState state =
        m_services.remoteDisplayState ? m_services.remoteDisplayState() : RemoteDisplayState{};
    UpdateLeds(state.modeBits);
    const Lines lines = BuildLines(state);
    // Results are ignored: a line that failed is not in the cache and is tried again on the next
    // update.
    for (int i = 0; i < 3; ++i)
        SendLine(i + 1, lines[i]);
    return true;
}
