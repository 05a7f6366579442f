#pragma once

class MotionModule;

// Feed and spindle overrides as the motion controller receives them: the
// effective value is sent only when it changes.
class OverrideControl {
public:
    explicit OverrideControl(MotionModule& module);

    // The operator's percent times the move's feed factor (2/3 for feed
    // moves, whose planned velocity leaves that headroom; 1 for rapids),
    // limited to 0..100; 100 when the override is disabled (M50).
    // False when the module did not take it.
    bool ChangeFeedOvr(double percent, double feedFactor, bool enabled);
    // The rate in percent, limited by the tool's speed limit (0 none) at the
    // nominal speed and to 0..150; 100 when disabled (M51).
    bool ChangeSpindleOvr(double rate, double nominalS, double toolMaxS, bool enabled);
    // After a break the feed stands at 0 and the next change is always sent.
    bool HoldFeed();

    double GetAppliedFeed() const { return m_appliedFeed; }
    double GetAppliedSpindle() const { return m_appliedSpindle; }

private:
    MotionModule& m_module;
    double m_appliedFeed = -1.0;
    double m_appliedSpindle = -1.0;
};
