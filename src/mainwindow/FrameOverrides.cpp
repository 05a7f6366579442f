/*
 * Each override change passes through Apply, which checks the right, stores the value, shows it
 * and sends it to the back-end if there is one. Without a back-end the value is still kept, and
 * SendAll hands it over later. Feed hold is built on the same path by setting the feed override to
 * 0 and remembering the former value.
 */
#include "mainwindow/FrameOverrides.h"

#include "foundation/LogMessage.h"
#include "mainwindow/GUI_Handler.h"
#include "motion/BackEnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double MaxOverride = 150.0;
constexpr double MinThc = 50.0;
constexpr double MaxThc = 150.0;
constexpr double ThcStep = 0.5;

// Steps grow with the value, so up and down do not mirror at the limits: 99 goes up to 101, but
// 101 goes down to 98.
double StepSize(double value)
{
    return value < 20 ? 1 : value < 100 ? 2 : 3;
}
} // namespace

FrameOverrides::FrameOverrides(GUI_Handler& gui, std::function<bool(int)> rights, std::function<BackEnd*()> backEnd,
                               FrameActivity& activity)
    : m_gui(gui), m_rights(std::move(rights)), m_backEnd(std::move(backEnd)), m_activity(activity)
{}

// 19.8 counts as 19, so one step up gives 20 and one down 18. At the top, 149 + 3 is cut to 150.
double FrameOverrides::FeedStep(double current, bool up)
{
    const double a = std::trunc(current);
    const double next = up ? a + StepSize(a) : a - StepSize(a);
    return std::clamp(next, 0.0, MaxOverride);
}

// 19.8 goes up to 20.8 here, as the fraction is kept.
double FrameOverrides::SpindleStep(double current, bool up)
{
    const double next = up ? current + StepSize(current) : current - StepSize(current);
    return std::clamp(next, 0.0, MaxOverride);
}

void FrameOverrides::Apply(int right, double& member, double percent, bool clamp, int key,
                           void (BackEnd::*send)(double))
{
    // Without a rights callback nothing may change. The comparison uses the value as asked for,
    // before clamping.
    if (!m_rights || !m_rights(right) || percent == member)
        return;
    member = clamp ? std::clamp(percent, 0.0, MaxOverride) : percent;
    m_gui.SetDisplayValue(key, member);
    if (BackEnd* backEnd = Active())
        (backEnd->*send)(member);
}

void FrameOverrides::SendAll()
{
    BackEnd* backEnd = Active();
    if (backEnd == nullptr)
        return;
    backEnd->SetFeedOverride(m_feedOverride);
    // The spindle and the torch height may share one command: only the
    // machine's own value goes out.
    if (backEnd->OverridesTorchHeight())
        backEnd->SetThcOverride(m_thcOverride);
    else
        backEnd->SetSpindleOverride(m_spindleOverride);
}

void FrameOverrides::SetFeedOverride(double percent)
{
    Apply(RightOverrideFeed, m_feedOverride, percent, true, GUI_Handler::KeyFeedOverride, &BackEnd::SetFeedOverride);
}

void FrameOverrides::SetSpindleOverride(double percent)
{
    Apply(RightOverrideSpindle, m_spindleOverride, percent, true, GUI_Handler::KeySpindleOverride,
          &BackEnd::SetSpindleOverride);
}

// Not clamped: its steps keep it within 50..150.
void FrameOverrides::SetThcOverride(double percent)
{
    Apply(RightOverrideSpindle, m_thcOverride, percent, false, GUI_Handler::KeyThcOverride, &BackEnd::SetThcOverride);
}

void FrameOverrides::SetThcAs100()
{
    // Checked here as well, because ResetSpindleOverride does not go through Apply.
    if (!m_rights || !m_rights(RightOverrideSpindle))
        return;
    // Must come before the return to 100, which would replace the override that the new reference
    // is taken from.
    if (BackEnd* backEnd = Active())
        backEnd->ResetSpindleOverride();
    SetThcOverride(100.0);
}

void FrameOverrides::IncreaseThcOverride()
{
    // Steps of 0.5 are exact in binary, so from 100 they land on 150 and stop there.
    if (m_thcOverride < MaxThc)
        SetThcOverride(m_thcOverride + ThcStep);
}

void FrameOverrides::DecreaseThcOverride()
{
    if (m_thcOverride > MinThc)
        SetThcOverride(m_thcOverride - ThcStep);
}

void FrameOverrides::FeedHoldOrAbort()
{
    if (m_activity == FrameActivity::Mdi || m_activity == FrameActivity::Homing) {
        LogMessage(LogUserActions | LogMessageLevel, "UserAction: Abort (ESC)");
        if (BackEnd* backEnd = Active())
            backEnd->Break();
        // The activity is shared with its owner by reference, so this also ends the command for
        // the other code that reads it.
        m_activity = FrameActivity::Idle;
        return;
    }
    // A second hold at 0 does nothing; otherwise it would overwrite the saved value with 0 and
    // leave nothing to resume.
    if (m_feedOverride > 0) {
        LogMessage(LogUserActions | LogMessageLevel, "UserAction: FeedHold");
        m_savedFeedOverride = m_feedOverride;
        SetFeedOverride(0);
    }
}

void FrameOverrides::FeedResume()
{
    if (m_savedFeedOverride <= 0)
        return;
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: FeedResume");
    // A hold at 80 comes back as 80, also when the feed was changed by hand in the meantime.
    SetFeedOverride(m_savedFeedOverride);
    m_savedFeedOverride = 0;
}
