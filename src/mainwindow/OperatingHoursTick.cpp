/*
 * Feeds the machine timer from the back-end once per period and refreshes the two time fields.
 * Tick first rules out nested and too early calls, and only then counts time, takes travel and
 * checks lubrication.
 */
#include "mainwindow/OperatingHoursTick.h"

#include "foundation/Clock.h"
#include "motion/BackEnd.h"
#include "parameters/MachineTimer.h"

OperatingHoursTick::OperatingHoursTick(MachineTimer& timer, Clock& clock, Fields fields)
    : m_timer(timer), m_clock(clock), m_fields(std::move(fields))
{}

void OperatingHoursTick::Tick(BackEnd& machine)
{
    const TimerTickGuard::Scope tick(m_guard);
    if (!tick.Entered())
        return;
    const int64_t now = m_clock.NowMicros();
    // With ticks at 0, 1.0 and 1.3 s the third returns here, 0.3 s being under half a period, and
    // leaves the travel untaken. m_counted lets the first tick through whatever the clock reads.
    if (m_counted && now - m_lastMicros < PeriodMicros / 2)
        return;
    m_counted = true;
    m_lastMicros = now;
    m_timer.Tick(machine.IsBusy());
    Show();
    m_timer.AddTravel(machine.TakeTravelDistance());
    if (m_timer.CheckLubeRequired())
        machine.TriggerPulseOutput();
}

void OperatingHoursTick::ResetUserTime()
{
    m_timer.ClearRunTime();
    Show();
}

void OperatingHoursTick::Show()
{
    ShowIfChanged(m_fields.userTime, m_shownUser, m_timer.GetRunTimeText());
    ShowIfChanged(m_fields.totalTime, m_shownTotal, m_timer.GetTotalRunTimeText());
    m_shownOnce = true;
}

void OperatingHoursTick::ShowIfChanged(const std::function<void(const std::string&)>& field, std::string& shown,
                                       const std::string& text)
{
    // m_shownOnce forces the first write, even when the text equals the initially empty string.
    if (m_shownOnce && text == shown)
        return;
    shown = text;
    ++m_writes;
    if (field)
        field(text);
}
