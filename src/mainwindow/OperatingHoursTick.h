#pragma once

#include "mainwindow/TimerTickGuard.h"

#include <cstdint>
#include <functional>
#include <string>

class BackEnd;
class Clock;
class MachineTimer;

// The once-a-second statistics tick of the main window: operating time while
// the machine works, the distance travelled since the last tick, the
// lubrication pulse when it is due, and the "User Time" and "Total Time"
// fields, each written only when its text changed. A tick counts only when
// at least half a period has passed on the clock since the last one that
// counted: a timer that fires twice in a row after a stall counts no second
// twice.
class OperatingHoursTick {
public:
    struct Fields {
        std::function<void(const std::string&)> userTime;
        std::function<void(const std::string&)> totalTime;
    };

    static constexpr int64_t PeriodMicros = 1000000;

    OperatingHoursTick(MachineTimer& timer, Clock& clock, Fields fields);

    // Counts the second, takes the machine's travel and triggers its
    // lubrication pulse when due. A tick that arrives while one runs does
    // nothing, so no travel is taken and lost.
    void Tick(BackEnd& machine);
    // The "Reset" beside "User Time"; the caller checks the right.
    void ResetUserTime();

    // Field writes since construction.
    int Writes() const { return m_writes; }

private:
    void Show();
    void ShowIfChanged(const std::function<void(const std::string&)>& field, std::string& shown,
                       const std::string& text);

    MachineTimer& m_timer;
    Clock& m_clock;
    Fields m_fields;
    bool m_counted = false;
    int64_t m_lastMicros = 0;
    TimerTickGuard m_guard;
    std::string m_shownUser;
    std::string m_shownTotal;
    bool m_shownOnce = false;
    int m_writes = 0;
};
