#pragma once

#include <memory>

#include "foundation/AxisVector.h"
#include "toolpath/LineKind.h"

struct SettingsSnapshot;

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

    // A segment's length and axis-limited speed, kept for the next segments
    // of the same offset and speed: most programs repeat a few of them.
    struct Kept {
        AxisVector offset;
        double speed = 0.0;
        double length = 0.0;
        double limited = 0.0;
    };
    static constexpr int KeptCount = 2;

    double m_rapidSpeed;
    // The pinned settings the kept segments were limited under; held, so
    // that its address names no other settings while they are kept.
    std::shared_ptr<const SettingsSnapshot> m_keptUnder;
    Kept m_kept[KeptCount];
    int m_keptUsed = 0;
    int m_keptNext = 0;
    double m_total = 0.0;
    int m_untimed = 0;
};
