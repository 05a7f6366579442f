/*
 * Turns override percentages into the values the motion controller gets and remembers the last one
 * it took, so repeats are not sent. A remembered -1 lies outside both clamp ranges, so it matches
 * no request and forces a send.
 */
#include "realmachine/OverrideControl.h"

#include "foundation/LogMessage.h"
#include "realmachine/MotionModule.h"

#include <algorithm>

OverrideControl::OverrideControl(MotionModule& module) : m_module(module)
{}

bool OverrideControl::ChangeFeedOvr(double percent, double feedFactor, bool enabled)
{
    // With factor 2/3, 120 percent gives 80; disabled, the factor still applies and gives about
    // 66.7.
    const double eff = std::clamp(feedFactor * (enabled ? percent : 100.0), 0.0, 100.0);
    if (eff == m_appliedFeed)
        return true;
    LogMessage(0x43, "ChangeFeedOvr eff=%f fact=%f", eff, feedFactor);
    // Only a value the module took counts as applied, so a lost one is sent again.
    const bool sent = m_module.SetFeedOverride(eff);
    m_appliedFeed = sent ? eff : -1.0;
    return sent;
}

bool OverrideControl::ChangeSpindleOvr(double rate, double nominalS, double toolMaxS, bool enabled)
{
    double r = enabled ? rate : 100.0;
    // For nominalS 10000, toolMaxS 12000 and rate 150, 15000 exceeds the limit and r becomes 120.
    // A nominalS of 0 skips this, avoiding the division.
    if (toolMaxS != 0.0 && nominalS > 0.0 && toolMaxS < nominalS * r / 100.0) {
        r = toolMaxS / nominalS * 100.0;
        LogMessage(0x81, "ChangeSpindleOvr rate limited, toolMaxS=%f", toolMaxS);
    }
    r = std::clamp(r, 0.0, 150.0);
    if (r == m_appliedSpindle)
        return true;
    LogMessage(0x84, "ChangeSpindleOvr rate=%f nomS=%f", r, nominalS);
    const bool sent = m_module.SetSpindleOverride(r);
    m_appliedSpindle = sent ? r : -1.0;
    return sent;
}

bool OverrideControl::HoldFeed()
{
    LogMessage(0x23, "CatchBreak, actFeedOvr=-1");
    // Holds even if the send fails.
    m_appliedFeed = -1.0;
    return m_module.SetFeedOverride(0.0);
}
