#pragma once

#include "mainwindow/CloseWait.h"

#include <cstdint>

class Clock;
class CloseHost;

// Closing the main window: refusals, the shutdown macro, the bounded wait
// for an idle machine on the main timer, then the host's final steps.
class CloseSequence {
public:
    enum class State { Open = 0, PowerOff = 1, Closing = 2, Closed = 3 };
    static constexpr int64_t PatienceMicros = 10'000'000;
    static constexpr int64_t GraceMicros = 3'000'000;
    // A macro just sent may not have reached the worker yet.
    static constexpr int64_t StartMicros = 1'000'000;

    // Who asks: the operator (close box, "Quit", the end of the power-off
    // macro) or a termination signal, which the power-off option cannot refuse.
    enum class Origin { Operator, Signal };

    CloseSequence(CloseHost& host, Clock& clock);

    // True when the close has begun; the window stays until the wait is over
    // either way.
    bool Request(Origin origin = Origin::Operator);
    // The power-off button ran the shutdown macro itself.
    void PowerOffStarted() { m_state = State::PowerOff; }
    // Every main-timer tick while closing.
    void Tick();
    State GetState() const { return m_state; }

private:
    CloseHost& m_host;
    Clock& m_clock;
    CloseWait m_wait{PatienceMicros, GraceMicros};
    State m_state = State::Open;
    int64_t m_begun = 0;
    int64_t m_lastLog = 0;
    bool m_seenBusy = false;
};
