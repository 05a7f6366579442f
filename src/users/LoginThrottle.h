#pragma once

#include "foundation/Clock.h"

#include <cstdint>
#include <map>

// Slows down guessing: after three consecutive failed logins a user waits
// 2^(n-3) seconds (n failures so far, at most five minutes) before the next
// try is checked.
class LoginThrottle {
public:
    explicit LoginThrottle(Clock& clock) : m_clock(clock) {}

    static int64_t WaitMicros(int failCount);

    // The failure counts as happening now (also for counts carried over a restart).
    void NoteFailure(int user) { m_lastFailure[user] = m_clock.NowMicros(); }
    void Clear(int user) { m_lastFailure.erase(user); }
    // Time left before the user may try again; 0 when a try is allowed.
    int64_t RemainingMicros(int user, int failCount) const;

private:
    Clock& m_clock;
    std::map<int, int64_t> m_lastFailure;
};
