#pragma once

#include <atomic>

// How often the main window's timer ticks. Every tick wakes the whole GUI
// (the toolkit's idle pass over every control follows it), so a window with
// nothing to follow ticks seldom: every FastMs while anything may change that
// no event reports (a real machine, whose inputs, safety state and position
// only the tick reads; a machine that moves; work under way) and for QuietTicks
// ticks after the last change the tick saw, every QuietMs after that. An
// operator's input or a worker's message makes it fast again at once (Wake).
// The GUI thread calls everything but Quiet, which any thread may read.
class MainTickPace {
public:
    static constexpr int FastMs = 40;
    static constexpr int QuietMs = 250;
    // Two seconds of fast ticks that saw nothing change.
    static constexpr int QuietTicks = 50;

    // After a full tick: live when something may change unreported, changed
    // when what the tick shows differs from the last tick's. Returns the
    // interval the timer should now run at.
    int AfterTick(bool live, bool changed);
    // Something happened: fast again, and the quiet count starts anew.
    // Returns the interval the timer should now run at.
    int Wake();
    int Interval() const { return m_quiet.load() ? QuietMs : FastMs; }
    bool Quiet() const { return m_quiet.load(); }

private:
    int m_unchangedTicks = 0;
    std::atomic<bool> m_quiet{false};
};
