#pragma once

// The 100 local variables #0 to #99 of one variable view (one call level).
// #36, the G letter, starts at -1: no G word given.
class LocalVars {
public:
    static constexpr int Count = 100;

    LocalVars()
    {
        for (double& v : values_)
            v = 0.0;
        values_[36] = -1.0;
    }

    // No range check: callers keep the index in 0 to 99.
    double Get(int index) const { return values_[index]; }
    void Set(int index, double value) { values_[index] = value; }

private:
    double values_[Count];
};
