#pragma once

#include "mainwindow/FrameActivity.h"

#include <functional>

class BackEnd;
class GUI_Handler;

// The operator's feed, spindle and torch-height overrides: kept here, shown
// through the presentation handler and passed to the active back-end.
// Feed hold is a remembered feed override; 0 means nothing is held.
class FrameOverrides {
public:
    static constexpr int RightOverrideFeed = 11050100;
    static constexpr int RightOverrideSpindle = 11050200;

    // rights: silent check of a right id; backEnd: the active back-end, null when none.
    FrameOverrides(GUI_Handler& gui, std::function<bool(int)> rights, std::function<BackEnd*()> backEnd,
                   FrameActivity& activity);

    void SetFeedOverride(double percent);
    void SetSpindleOverride(double percent);
    void SetThcOverride(double percent);
    // "Set as 100%": the torch voltage at the present override becomes the
    // voltage at 100 %, then the override goes back to 100.
    void SetThcAs100();
    // A machine attached later takes the overrides as they stand.
    void SendAll();
    double GetFeedOverride() const { return m_feedOverride; }
    double GetSpindleOverride() const { return m_spindleOverride; }
    double GetThcOverride() const { return m_thcOverride; }
    double GetSavedFeedOverride() const { return m_savedFeedOverride; }

    void IncreaseFeedOverride() { SetFeedOverride(FeedStep(m_feedOverride, true)); }
    void DecreaseFeedOverride() { SetFeedOverride(FeedStep(m_feedOverride, false)); }
    void IncreaseSpindleOverride() { SetSpindleOverride(SpindleStep(m_spindleOverride, true)); }
    void DecreaseSpindleOverride() { SetSpindleOverride(SpindleStep(m_spindleOverride, false)); }
    void IncreaseThcOverride();
    void DecreaseThcOverride();

    // Stops an MDI command or homing; otherwise holds the feed.
    void FeedHoldOrAbort();
    void FeedResume();

    // The feed steps decide on the integer part, the spindle steps on the exact value.
    static double FeedStep(double current, bool up);
    static double SpindleStep(double current, bool up);

private:
    void Apply(int right, double& member, double percent, bool clamp, int key, void (BackEnd::*send)(double));
    BackEnd* Active() const { return m_backEnd ? m_backEnd() : nullptr; }

    GUI_Handler& m_gui;
    std::function<bool(int)> m_rights;
    std::function<BackEnd*()> m_backEnd;
    FrameActivity& m_activity;
    double m_feedOverride = 100.0;
    double m_spindleOverride = 100.0;
    double m_thcOverride = 100.0;
    double m_savedFeedOverride = 0.0;
};
