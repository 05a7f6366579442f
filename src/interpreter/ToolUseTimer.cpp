/*
 * Keeps tool use time as stored minutes plus a span measured from a start stamp, under one mutex,
 * and hands out the registered timer or a fallback built on first use.
 */
#include "interpreter/ToolUseTimer.h"

#include "foundation/Clock.h"

#include <atomic>

namespace {

std::atomic<ToolUseTimer*> g_timer{nullptr};

} // namespace

ToolUseTimer& TheToolUseTimer()
{
    if (ToolUseTimer* timer = g_timer.load(std::memory_order_acquire))
        return *timer;
    // Allocated once and not deleted, so the reference stays valid even during static destruction.
    static ToolUseTimer& fallback = *new ToolUseTimer(Clock::System());
    return fallback;
}

void UseToolUseTimer(ToolUseTimer* timer)
{
    g_timer.store(timer, std::memory_order_release);
}

ToolUseTimer::ToolUseTimer(Clock& clock) : m_clock(clock)
{}

void ToolUseTimer::Start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_startMicros = m_clock.NowMicros();
    m_running = true;
}

void ToolUseTimer::Stop(double minutes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The running span is not added here: the caller passes the total to keep.
    m_minutes = minutes;
    m_running = false;
}

double ToolUseTimer::Minutes(bool accounting) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    double minutes = m_minutes;
    if (accounting && m_running) {
        // Integer division drops the part second: 90,500,000 microseconds give 90 s, which adds
        // 1.5 minutes.
        const int64_t seconds = (m_clock.NowMicros() - m_startMicros) / 1000000;
        minutes += static_cast<double>(seconds) / 60.0;
    }
    return minutes;
}

void ToolUseTimer::SetMinutes(double minutes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_minutes = minutes;
}
