#pragma once

#include "foundation/AxisVector.h"

// The S words of an engraver ride along its path. They do not stop the
// motion; the words between two cuts count as their average, which goes out
// with the next cut: at rest when the cut starts a new motion, else on the fly
// with its first position, timed within that tick to where it was programmed.
class EngraverSpindle {
public:
    // Where the averaged speed takes over.
    struct Ramp {
        bool on = false;
        double x = 0.0;
        double y = 0.0;
        double speed = 0.0;
    };

    // Counts a word programmed at (x, y). False when it changes nothing: no
    // word is counted yet and it equals the speed in force.
    bool Add(double s, double x, double y, double inForce);
    bool HasWords() const { return m_count > 0; }
    double GetAverage() const { return m_count > 0 ? m_total / m_count : 0.0; }
    // The counted words go with the cut that starts here; counting restarts.
    Ramp Take();
    // The speed was applied: nothing is counted any longer.
    void Clear();
    // The fraction of the tick from `from` to `to` at which the path passes
    // the ramp's point, by the distances in XY.
    static double TickFraction(const Ramp& ramp, const AxisVector& from, const AxisVector& to);

private:
    int m_count = 0;
    double m_total = 0.0;
    double m_x = 0.0;
    double m_y = 0.0;
};
