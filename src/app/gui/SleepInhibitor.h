#pragma once

#include <string>

// Keeps the PC from sleeping or idling out while the program runs, through
// a logind inhibitor lock ("sleep:idle") held for as long as this object
// lives. Without logind the program runs on and the failure is logged.
class SleepInhibitor {
public:
    SleepInhibitor() = default;
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool Acquire(const std::string& who, const std::string& why);
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1; // the lock lasts while this descriptor is open
};
