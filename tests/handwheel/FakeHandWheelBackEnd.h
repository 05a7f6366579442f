/*
 * Keeps the jog state and a call log that the test thread and a device's reader thread can use at
 * the same time. Calls returns a copy taken under the lock, so a test can poll it while the device
 * is still running.
 */
#pragma once

#include "motion/BackEnd.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Back-end that records what a hand-wheel device calls on it.
class FakeHandWheelBackEnd final : public BackEnd {
public:
    std::atomic<bool> jogOn{false};
    mutable std::mutex mutex;
    std::vector<std::string> calls;

    int GetState() const override { return jogOn ? static_cast<int>(StateHandwheelJog) : 0; }
    double GetSpindleOverride() const override { return 100.0; }
    void SetHomedMask(int) override {}
    AxisVector GetActualPosition() const override { return {}; }
    void SetHandWheelPos(int position, int, int) override { Record("pos " + std::to_string(position)); }
    void StartHandwheelJog(bool on, int axis, double, double, bool) override
    {
        // The state follows the call at once, so a caller that ends the jog no longer sees it in
        // GetState.
        jogOn = on;
        Record(std::string(on ? "jog on " : "jog off ") + std::to_string(axis));
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return calls;
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> l(mutex);
        calls.push_back(call);
    }
};
