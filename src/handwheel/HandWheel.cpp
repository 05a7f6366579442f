/*
 * Runs a pendant as a small state machine: key handlers check a guard, then move m_mode between
 * idle, jog, the two overrides and a start confirmation, while each Update turns wheel counts into
 * override changes and refreshes display or LEDs for that mode. ClearModeLeds reads m_mode and
 * m_slot, so it has to run before either changes. m_enableHeld and m_wheelJog follow the enable
 * button and decide, with the enableRule setting, which keys the guards let through. The back-end
 * is asked for at each use and may be null.
 */
#include "handwheel/HandWheel.h"

#include "foundation/MathUtils.h"
#include "foundation/NumberText.h"
#include "handwheel/HandWheelHost.h"
#include "interpreter/TextCatalog.h"
#include "motion/BackEnd.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Update counts m_blink from 0 to 14 and starts again, so a blinking value shows for eight ticks
// (0 to 7) and is hidden for seven (8 to 14).
constexpr int kBlinkPeriod = 14;
constexpr int kBlinkHidden = 7; // blinking values are hidden above this count
// Three lines of 16 characters. On an axis line the letter, colon, 11 value columns and a space
// take 14, which leaves two for the unit.
constexpr int kPageLength = 48;
constexpr int kValueWidth = 11;
constexpr int kCountsPerDetent = 4;
constexpr int kAnalogDeadBand = 5;
constexpr int kAnalogCentre = 500;

// Indexes for PendantValue; the last three are read for variant 1.
constexpr int kWheelValue = 0;
constexpr int kFeedPotValue = 3;
constexpr int kSpindlePotValue = 4;
constexpr int kJogSwitchValue = 5;

std::string PadLeft(const std::string& text, size_t width)
{
    // A text that is already too long is returned uncut, which would push the following lines
    // along.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A translated text is never used as a printf format: %c and %s by hand.
std::string FillStepLine(char letter, const std::string& step)
{
    std::string format = TextCatalog::Translate("%c: Step=%s");
    const size_t c = format.find("%c");
    if (c != std::string::npos)
        format.replace(c, 2, std::string(1, letter));
    return TextCatalog::Fill(format, {step});
}

} // namespace

HandWheel::HandWheel(HandWheelHost& host, std::function<BackEnd*()> backEnd, int variant, const Settings& settings)
    : m_host(host), m_backEnd(std::move(backEnd)), m_variant(variant), m_settings(settings)
{
    m_host.SetHandWheelSource(1);
}

HandWheel::~HandWheel()
{
    m_host.SetHandWheelSource(0);
}

BackEnd* HandWheel::Machine() const
{
    return m_backEnd ? m_backEnd() : nullptr;
}

void HandWheel::SetOutput(int output, bool on) const
{
    if (BackEnd* machine = Machine())
        machine->QueueSetOutput(output, on);
}

int HandWheel::PendantValue(int index) const
{
    BackEnd* machine = Machine();
    return machine ? machine->GetHandWheelValue(index) : 0;
}

bool HandWheel::IsConfirm() const
{
    return m_mode == Mode::ConfirmStart || m_mode == Mode::ConfirmStartFeed || m_mode == Mode::ConfirmStartSpindle;
}

void HandWheel::Update()
{
    BackEnd* machine = Machine();
    const bool busy = machine != nullptr && machine->IsBusy();
    // Only a change is sent, so the output queue does not get a command at each update.
    if (busy != m_busy) {
        SetOutput(kStartLed, busy);
        m_busy = busy;
    }

    std::string text;
    switch (m_mode) {
    case Mode::Idle:
        text = AxisPage();
        break;
    case Mode::Jog:
        text = AxisPage();
        // Keeps the reference current and restarts the blink while the wheel
        // turns; the back-end moves the axis itself.
        ReadWheelDelta();
        break;
    case Mode::ConfirmStart:
        text = ConfirmPage();
        break;
    case Mode::FeedOverride:
        m_host.SetFeedOverride(m_host.GetFeedOverride() + ReadWheelDelta());
        text = OverridePage();
        break;
    case Mode::SpindleOverride:
        m_host.SetSpindleOverride(m_host.GetSpindleOverride() + ReadWheelDelta());
        text = OverridePage();
        break;
    // The wheel still adjusts the override while the page shows just the prompt.
    case Mode::ConfirmStartFeed:
        text = ConfirmPage();
        m_host.SetFeedOverride(m_host.GetFeedOverride() + ReadWheelDelta());
        break;
    case Mode::ConfirmStartSpindle:
        text = ConfirmPage();
        m_host.SetSpindleOverride(m_host.GetSpindleOverride() + ReadWheelDelta());
        break;
    }

    // Variant 1 gets no page text; its prompt is the start LED, switched off at tick 7 and on
    // again at tick 14.
    if (m_variant == 1) {
        UpdateAnalogOverrides();
        if (IsConfirm() && m_blink == kBlinkHidden)
            SetOutput(kStartLed, false);
        else if (IsConfirm() && m_blink == kBlinkPeriod)
            SetOutput(kStartLed, true);
    } else if (text != m_lastText) {
        // m_lastText is empty before the first page and after each Reset, so the display is
        // switched on again before the next text.
        if (m_lastText.empty() && machine != nullptr)
            machine->SetDisplayWord(kDisplayOn);
        m_lastText = text;
        if (machine != nullptr)
            machine->SetDisplayText(text);
    }

    // While disabled the count stays at 0, which keeps blinking values visible.
    if (++m_blink > kBlinkPeriod || !m_enabled)
        m_blink = 0;
}

std::string HandWheel::AxisPage() const
{
    // Slots 0 to 2 form one page and 3 to 5 the other; the page with the current slot is shown.
    const int first = m_slot < 3 ? 0 : 3;
    const AxisVector position = m_host.GetWorkPosition();
    std::string page;
    for (int slot = first; slot < first + 3; ++slot) {
        const int channel = m_settings.axes.channel[slot];
        if (channel < 0) {
            // An empty slot still fills its line, or the slots after it would move up.
            page += std::string(16, ' ');
            continue;
        }
        // Left empty in the hidden phase; PadLeft then turns it into 11 spaces, so the line keeps
        // its length.
        std::string value;
        if (!(m_mode == Mode::Jog && slot == m_slot && m_blink > kBlinkHidden))
            value = Utils::FormatNumber(position[channel] / m_settings.axes.perUnit[slot], 4, false);
        page += std::string(1, m_settings.axes.letter[slot]) + ":" + PadLeft(value, kValueWidth) + " " +
                m_settings.axes.unit[slot];
    }
    return page;
}

std::string HandWheel::ValueOrBlank(bool blank, int value) const
{
    // As wide as the "%3d%%" below, so blinking does not shift the text behind it.
    if (blank)
        return "    ";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%3d%%", value);
    return buffer;
}

std::string HandWheel::OverridePage() const
{
    const bool hidden = m_blink > kBlinkHidden;
    char buffer[32];
    // Two characters, eight digits and two spaces make 12; the four of ValueOrBlank complete the
    // line of 16.
    std::snprintf(buffer, sizeof buffer, "S:%8d  ", Utils::RoundToInt(m_host.GetCurrentSpindleSpeed()));
    std::string page = buffer;
    page += ValueOrBlank(m_mode == Mode::SpindleOverride && hidden, Utils::RoundToInt(m_host.GetSpindleOverride()));
    std::snprintf(buffer, sizeof buffer, "F:%8d  ",
                  Utils::RoundToInt(m_host.GetCurrentFeed() / m_settings.axes.feedPerUnit));
    page += buffer;
    page += ValueOrBlank(m_mode == Mode::FeedOverride && hidden, Utils::RoundToInt(m_host.GetFeedOverride()));
    // The step stays in millimetres for the machine; only its text is in the shown unit.
    page += FillStepLine(m_settings.axes.letter[m_slot],
                         Utils::FormatNumber(m_jogStep / m_settings.axes.perUnit[m_slot], 4, true)) +
            m_settings.axes.unit[m_slot];
    // Fills up the step line, whose length depends on the translation; a longer page is not cut.
    if (page.size() < kPageLength)
        page.append(kPageLength - page.size(), ' ');
    return page;
}

std::string HandWheel::ConfirmPage()
{
    // The display breaks the text after each 16 characters, so the runs of spaces are layout and a
    // translation has to keep them.
    return TextCatalog::Translate("Confirm start   with enable     button          ");
}

int HandWheel::ReadWheelDelta()
{
    const int n = PendantValue(kWheelValue);
    if (Locked()) {
        // The reference follows the counter while locked, so turns made in that time are not
        // applied afterwards.
        m_wheelRef = n;
        return 0;
    }
    // Truncating division; the reference keeps one count of the detent so
    // that a counter resting between detents does not flicker.
    const int d = (n - m_wheelRef) / kCountsPerDetent;
    // From reference 0 a count of 4 returns 1 and sets the reference to 3; if the counter slips
    // back to 0, -3 / 4 truncates to 0 and nothing is undone.
    if (d > 0)
        m_wheelRef += kCountsPerDetent * d - 1;
    else if (d < 0)
        m_wheelRef += kCountsPerDetent * d + 1;
    // Starts the visible phase again, so the value can be read while the wheel turns.
    if (d != 0)
        m_blink = 0;
    return d;
}

void HandWheel::ResetWheelCount()
{
    // Called on entering an override, so that earlier turns of the wheel do not change it.
    m_wheelRef = PendantValue(kWheelValue);
}

void HandWheel::UpdateAnalogOverrides()
{
    if (Locked())
        return;
    const int a = PendantValue(kFeedPotValue);
    const int b = PendantValue(kSpindlePotValue);
    const int s = PendantValue(kJogSwitchValue);
    if (s != m_lastJogSwitch) {
        m_host.SelectJogSpeed(s);
        m_lastJogSwitch = s;
    }

    // The first reading only sets the references.
    const auto follow = [this](int raw, int percent, int& lastRaw, int& lastPct, void (HandWheelHost::*set)(double)) {
        // The centre is exempt from the dead band, so a pot returned to 500 settles on exactly 100
        // % even after a tiny move.
        if (std::abs(raw - lastRaw) > kAnalogDeadBand || raw == kAnalogCentre) {
            if (percent != lastPct) {
                if (m_analogReady)
                    (m_host.*set)(percent);
                lastPct = percent;
            }
            // Within the dead band the reference moves only while the percentage stays the same.
            // From 513 (101 %) a feed reading of 515 (102 %) is held back with the reference left
            // at 513, and 519 then gets through.
            lastRaw = raw;
        } else if (percent == lastPct) {
            lastRaw = raw;
        }
    };
    // Feed runs from 0 to 100 % up to the centre and on to 150 % at 1000: 250 gives 505 / 10 = 50.
    // Spindle uses the upper formula throughout, so its reading of 0 means 50 %.
    const int feedPct = a <= kAnalogCentre ? (2 * a + 5) / 10 : (a + 505) / 10;
    follow(a, feedPct, m_lastFeedRaw, m_lastFeedPct, &HandWheelHost::SetFeedOverride);
    follow(b, (b + 505) / 10, m_lastSpindleRaw, m_lastSpindlePct, &HandWheelHost::SetSpindleOverride);
    m_analogReady = true;
}

void HandWheel::ClearModeLeds()
{
    switch (m_mode) {
    case Mode::Idle:
        break;
    case Mode::Jog:
        SetOutput(kAxisLed + m_slot, false);
        SetOutput(kSpeedLed, false);
        break;
    case Mode::ConfirmStart:
        SetOutput(kStartLed, false);
        break;
    case Mode::FeedOverride:
        SetOutput(kFeedLed, false);
        break;
    case Mode::SpindleOverride:
        SetOutput(kSpindleLed, false);
        break;
    case Mode::ConfirmStartFeed:
        SetOutput(kStartLed, false);
        SetOutput(kFeedLed, false);
        break;
    case Mode::ConfirmStartSpindle:
        SetOutput(kStartLed, false);
        SetOutput(kSpindleLed, false);
        break;
    }
}

void HandWheel::EnterJogMode()
{
    // An empty slot has no channel to hand to the main window or back-end.
    if (ChannelOfSlot() < 0) {
        m_mode = Mode::Idle;
        return;
    }
    m_mode = Mode::Jog;
    m_blink = 0;
    // Step and speed are fetched before StartWheelJog below passes them to the back-end. The range
    // is 0 while m_range1 is set, else 1, and the speed LED lights for range 0.
    m_host.GetHandwheelJogSettings(m_jogStep, m_jogSpeed, ChannelOfSlot(), m_range1 ? 0 : 1);
    SetOutput(kSpeedLed, m_range1);
    SetOutput(kAxisLed + m_slot, true);
    // With the enable button already down no new press will come, so the jog has to start here.
    if (m_settings.enableRule && m_enableHeld)
        StartWheelJog();
}

void HandWheel::StartWheelJog()
{
    // If either check refuses, m_wheelJog stays false and the back-end is not told to jog; the
    // mode remains Jog.
    if (!m_host.MayJog(ChannelOfSlot()) || !m_host.HandwheelMode(true))
        return;
    if (BackEnd* machine = Machine())
        machine->StartHandwheelJog(true, ChannelOfSlot(), m_jogStep, m_jogSpeed, true);
    m_wheelJog = true;
}

void HandWheel::StopWheelJog()
{
    // Callers need not know whether a jog runs. If none does, mode and LEDs are left alone.
    if (!m_wheelJog)
        return;
    m_host.HandwheelMode(false);
    if (BackEnd* machine = Machine())
        machine->StartHandwheelJog(false, 0, 0.0, 0.0, true);
    m_wheelJog = false;
    ClearModeLeds();
    // Jog mode is left as well, so a caller that wants to go on jogging calls EnterJogMode again.
    m_mode = Mode::Idle;
}

void HandWheel::Reset(bool keepOverride)
{
    // Lets OnStartKey see which override was active and choose the matching confirmation.
    if (keepOverride && (m_mode == Mode::FeedOverride || m_mode == Mode::SpindleOverride))
        return;
    ClearModeLeds();
    m_mode = Mode::Idle;
    // Forces the next Update to send its page even if the text is the same as before.
    m_lastText.clear();
}

void HandWheel::EndJog()
{
    StopWheelJog();
    Reset(false);
}

void HandWheel::ApplySettings(const Settings& settings)
{
    // Has to come first, while m_slot still names the lit axis LED. The slot then returns to 0, as
    // the new list may be shorter.
    EndJog();
    m_settings = settings;
    m_slot = 0;
}

void HandWheel::Close()
{
    Reset(false);
    if (BackEnd* machine = Machine()) {
        machine->SetDisplayWord(0);
        machine->SetDisplayText("");
    }
}

void HandWheel::SetEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        Reset(false);
}

void HandWheel::ToggleOverrideMode(bool feed)
{
    const Mode own = feed ? Mode::FeedOverride : Mode::SpindleOverride;
    const Mode confirmOwn = feed ? Mode::ConfirmStartFeed : Mode::ConfirmStartSpindle;
    const int led = feed ? kFeedLed : kSpindleLed;
    ClearModeLeds();
    m_blink = 0;
    // A pending start confirmation survives the key: it gains the override here and loses it again
    // in the confirmOwn branch.
    if (m_mode == Mode::ConfirmStart) {
        m_mode = confirmOwn;
        SetOutput(kStartLed, true);
        SetOutput(led, true);
        ResetWheelCount();
    } else if (m_mode == own) {
        // No LED to set, since ClearModeLeds has already switched the override's off.
        m_mode = Mode::Idle;
    } else if (m_mode == confirmOwn) {
        m_mode = Mode::ConfirmStart;
        SetOutput(kStartLed, true);
    } else {
        // Idle, jog, the other override or its confirmation.
        m_mode = own;
        SetOutput(led, true);
        ResetWheelCount();
    }
}

void HandWheel::ToggleFeedModeUnlessRunning()
{
    // Can enter the feed override but not leave it, so repeated calls do not toggle.
    if (m_mode != Mode::FeedOverride && m_mode != Mode::ConfirmStartFeed)
        ToggleOverrideMode(true);
}

bool HandWheel::Pass(Guard guard)
{
    // With the rule on, keys generally need the enable button held; with it off, the button drives
    // the wheel and a running wheel jog blocks them. G1, G4 and, for the rule, a start through G5
    // also depend on m_busy.
    const bool rule = m_settings.enableRule;
    switch (guard) {
    case Guard::G1:
        return rule ? m_enableHeld && !m_busy : !m_wheelJog && !m_busy;
    case Guard::G2:
        if (!rule)
            return !m_wheelJog;
        if (!m_enableHeld)
            return false;
        // The held button may be driving the wheel jog, which has to end before the key changes
        // the mode.
        StopWheelJog();
        return true;
    case Guard::G3:
        return rule ? m_enableHeld : !m_wheelJog;
    case Guard::G4:
        if (!rule)
            return !m_wheelJog && !m_busy;
        // The jog stops even when the guard then refuses the key.
        StopWheelJog();
        return m_enableHeld && !m_busy;
    case Guard::G5:
        // A busy machine passes without the enable button, so the start key can still stop it.
        return rule ? m_busy || m_enableHeld : !m_wheelJog;
    }
    return false;
}

void HandWheel::JogKey(bool nextSlot)
{
    if (!Pass(Guard::G1))
        return;
    // Before m_slot moves on, or the LED of the old axis would stay lit.
    ClearModeLeds();
    if (m_mode == Mode::Jog) {
        if (m_settings.enableRule)
            StopWheelJog();
        if (nextSlot) {
            // Wraps after the last filled slot: with four filled, slot 3 is followed by 0.
            ++m_slot;
            if (m_slot >= m_settings.axes.FilledSlots())
                m_slot = 0;
        } else {
            m_range1 = !m_range1;
        }
        EnterJogMode();
        return;
    }
    // Reached only when jog mode is not active yet: this press enters it with the slot and range
    // last used, and further presses change them.
    if (!m_host.CheckHoming()) {
        Reset(false);
        return;
    }
    EnterJogMode();
}

void HandWheel::OnAxisKey()
{
    JogKey(true);
}

void HandWheel::OnSpeedKey()
{
    JogKey(false);
}

void HandWheel::OnZeroKey()
{
    // The guard may stop the wheel jog and so leave jog mode.
    const Mode before = m_mode;
    if (!Pass(Guard::G2) || before != Mode::Jog)
        return;
    // A busy machine keeps its zero, but jog mode is entered again either way, because the guard
    // may have stopped the jog.
    if (!m_busy)
        m_host.ResetAxis(ChannelOfSlot());
    EnterJogMode();
}

void HandWheel::OnFeedKey()
{
    if (Pass(Guard::G2))
        ToggleOverrideMode(true);
}

void HandWheel::OnSpindleKey()
{
    if (Pass(Guard::G2))
        ToggleOverrideMode(false);
}

void HandWheel::OnCoolantKey()
{
    if (Pass(Guard::G3))
        m_host.ToggleMFunction(8);
}

void HandWheel::OnDoorKey()
{
    if (Pass(Guard::G4))
        m_host.UnlockDoor();
}

void HandWheel::MovingKey(const std::function<void()>& action)
{
    // Under the rule, a moving key pressed without the enable button acts as a stop key.
    if (!m_enableHeld && m_settings.enableRule)
        m_host.OnStopButton();
    else
        action();
}

void HandWheel::OnHomeKey()
{
    MovingKey([this] { m_host.Homing(-1); });
}

void HandWheel::OnParkKey()
{
    MovingKey([this] { m_host.OnParkPosButton(); });
}

void HandWheel::OnOriginKey()
{
    MovingKey([this] { m_host.MoveToZeroPos(); });
}

void HandWheel::OnMeasureKey()
{
    MovingKey([this] { m_host.InvokeUserMacro(1); });
}

void HandWheel::OnPanicKey()
{
    Reset(false);
}

void HandWheel::OnStartKey()
{
    if (!Pass(Guard::G5))
        return;
    // A second press of start withdraws the confirmation. This is tested before m_busy, so it
    // takes precedence over the stop.
    if (IsConfirm()) {
        Reset(false);
        return;
    }
    if (m_busy) {
        m_host.OnStopButton();
        return;
    }
    if (!m_host.IsStartEnabled())
        return;
    // Drops a jog mode but keeps an override, from which the confirmation mode is derived below.
    Reset(true);
    if (m_mode == Mode::FeedOverride)
        m_mode = Mode::ConfirmStartFeed;
    else if (m_mode == Mode::SpindleOverride)
        m_mode = Mode::ConfirmStartSpindle;
    else
        m_mode = Mode::ConfirmStart;
    SetOutput(kStartLed, true);
    // The guard asked for the held enable button: start without a second press.
    if (m_variant == 1 && m_settings.enableRule)
        OnEnableKey(true);
}

void HandWheel::OnEnableKey(bool pressed)
{
    m_enableHeld = pressed;
    SetOutput(kEnableLed, pressed);
    switch (m_mode) {
    case Mode::Jog:
        // Set before the checks, so without the rule a refused jog blocks other keys until the
        // button is released.
        m_wheelJog = pressed;
        m_blink = 0;
        // Refused like the wheel mode: the held enable still blocks the keys.
        if ((!pressed || m_host.MayJog(ChannelOfSlot())) && m_host.HandwheelMode(pressed)) {
            if (BackEnd* machine = Machine())
                machine->StartHandwheelJog(pressed, ChannelOfSlot(), m_jogStep, m_jogSpeed, true);
        }
        break;
    case Mode::ConfirmStart:
    case Mode::ConfirmStartFeed:
    case Mode::ConfirmStartSpindle:
        // Releasing the button keeps the confirmation open; only a press starts the program.
        if (!pressed) {
            m_wheelJog = false;
            break;
        }
        SetOutput(kStartLed, false);
        // The mode is settled before the host starts: a confirmed override stays adjustable with
        // the wheel during the run.
        m_mode = m_mode == Mode::ConfirmStartFeed      ? Mode::FeedOverride
                 : m_mode == Mode::ConfirmStartSpindle ? Mode::SpindleOverride
                                                       : Mode::Idle;
        m_host.OnStartButton();
        break;
    case Mode::FeedOverride:
        // Without the rule the button returns the feed to 100 %, but a feed turned down below 50 %
        // is left there; the spindle below has no such limit.
        if (pressed && !m_settings.enableRule && m_host.GetFeedOverride() >= 50)
            m_host.SetFeedOverride(100);
        break;
    case Mode::SpindleOverride:
        if (pressed && !m_settings.enableRule)
            m_host.SetSpindleOverride(100);
        break;
    case Mode::Idle:
        m_wheelJog = false;
        break;
    }
}
