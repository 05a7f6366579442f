/*
 * Turns a count of failed logins into a waiting time and measures what is left of it on the
 * injected clock.
 */
#include "users/LoginThrottle.h"

#include <algorithm>

int64_t LoginThrottle::WaitMicros(int failCount)
{
    constexpr int Free = 3;
    constexpr int64_t Longest = int64_t{300} * 1000000;
    if (failCount < Free)
        return 0;
    // Capping the shift keeps it defined for huge counts; five failures give 1 << 2, so 4 seconds.
    const int shift = std::min(failCount - Free, 20);
    return std::min<int64_t>((int64_t{1} << shift) * 1000000, Longest);
}

int64_t LoginThrottle::RemainingMicros(int user, int failCount) const
{
    const int64_t wait = WaitMicros(failCount);
    const auto found = m_lastFailure.find(user);
    if (wait == 0 || found == m_lastFailure.end())
        return 0;
    return std::max<int64_t>(0, found->second + wait - m_clock.NowMicros());
}
