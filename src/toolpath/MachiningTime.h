#pragma once

#include "foundation/AxisVector.h"
#include "toolpath/LineKind.h"

// Accumulates the machining-time estimate of a recording, in seconds.
// Rapids run at three times the fastest axis, feeds at the programmed feed;
// both are limited per axis. A move without a usable speed adds nothing.
class MachiningTime {
public:
    // rapidSpeed: the fastest configured axis velocity.
    explicit MachiningTime(double rapidSpeed) : m_rapidSpeed(rapidSpeed) {}

    void AddSegment(const AxisVector& from, const AxisVector& to, LineKind kind, double feed);
    void AddArc(double length, LineKind kind, double feed);
    double Total() const { return m_total; }
    // Moves that had no speed to time them by.
    int Untimed() const { return m_untimed; }

private:
    void Add(double length, double speed);

    double m_rapidSpeed;
    double m_total = 0.0;
    int m_untimed = 0;
};
