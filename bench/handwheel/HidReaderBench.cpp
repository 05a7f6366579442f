// The HID reader on a two-interface device: interface 0 produces a report
// every 8 ms (125 reports/s), interface 1 never does. Measures the time from
// a report becoming readable to its callback. Goal: p99 under 10 ms.

#include "foundation/Clock.h"
#include "handwheel/HidReader.h"
#include "platform/HidDevice.h"
#include "platform/HidDeviceInfo.h"
#include "platform/HidSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kReports = 1000;
constexpr auto kPeriod = std::chrono::milliseconds(8);
constexpr double kGoalMillis = 10.0;

// Report n becomes readable at start + n periods; an idle interface only times out.
class PacedDevice final : public HidDevice {
public:
    PacedDevice(Steady::time_point start, bool idle) : m_start(start), m_idle(idle) {}

    int Read(uint8_t* buffer, size_t size, int timeoutMs) override
    {
        const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
        // After its last report the active interface behaves like the idle one: it waits out the
        // timeout and returns 0, so no report is sent twice.
        if (m_idle || m_next >= kReports) {
            std::this_thread::sleep_until(deadline);
            return 0;
        }
        const auto due = m_start + kPeriod * m_next;
        // The report is not due within this call, so m_next stays as it is and a later call
        // delivers it. With a timeout of 5 ms and a report due in 8, the first call returns 0
        // after 5 ms and the next one waits the remaining 3.
        if (due > deadline) {
            std::this_thread::sleep_until(deadline);
            return 0;
        }
        // Due times count from the common start and not from the last read, so they do not drift.
        // If the reader is behind, the due time has passed and the report comes at once, with the
        // delay showing up as latency.
        std::this_thread::sleep_until(due);
        const uint32_t n = m_next++;
        if (size < 8)
            return -1;
        std::memset(buffer, 0, 8);
        // The number goes into bytes 1 to 4, where the callback in main reads it back to work out
        // when the report was due.
        std::memcpy(buffer + 1, &n, sizeof n); // every report differs, so none is filtered
        return 8;
    }
    bool SendFeatureReport(const uint8_t*, size_t) override { return true; }

private:
    Steady::time_point m_start;
    bool m_idle;
    uint32_t m_next = 0;
};

class PacedSystem final : public HidSystem {
public:
    explicit PacedSystem(Steady::time_point start) : m_start(start) {}
    // Both entries carry the ids asked for and differ in interface number and path. The last digit
    // of the path is how Open tells them apart.
    std::vector<HidDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId) override
    {
        std::vector<HidDeviceInfo> list(2);
        for (int i = 0; i < 2; ++i) {
            list[static_cast<size_t>(i)].path = "/dev/hidraw-bench" + std::to_string(i);
            list[static_cast<size_t>(i)].vendorId = vendorId;
            list[static_cast<size_t>(i)].productId = productId;
            list[static_cast<size_t>(i)].interfaceNumber = i;
        }
        return list;
    }
    std::unique_ptr<HidDevice> Open(const std::string& path, std::string&) override
    {
        // A path ending in 1 gives the idle interface, so only interface 0 delivers reports.
        return std::make_unique<PacedDevice>(m_start, path.back() == '1');
    }

private:
    Steady::time_point m_start;
};

} // namespace

int main()
{
    // The first report is due a moment after the reader is up.
    const Steady::time_point start = Steady::now() + std::chrono::milliseconds(300);
    PacedSystem system(start);
    // The callback refers to these objects, so they are declared before the reader and outlive it.
    // Reserving the full size keeps the list from reallocating during the measurement.
    std::mutex lock;
    std::condition_variable done;
    std::vector<double> latencies;
    latencies.reserve(kReports);
    HidReader reader(
        system, Clock::System(), HidMode::Interfaces,
        [&](const uint8_t* report, int length, int) {
            // The time is taken first, so waiting for the lock and storing the value do not add to
            // the latency.
            const auto now = Steady::now();
            // The number ends at byte 4, so a shorter report cannot hold it.
            if (length < 5)
                return;
            uint32_t n = 0;
            std::memcpy(&n, report + 1, sizeof n);
            // Report 10 is due 80 ms after start, so a callback at 80.4 ms counts as 0.4 ms.
            const double ms = std::chrono::duration<double, std::milli>(now - (start + kPeriod * n)).count();
            std::lock_guard<std::mutex> guard(lock);
            latencies.push_back(ms);
            if (latencies.size() == kReports)
                done.notify_all();
        },
        [](bool) {}, [](const uint8_t*, int, int) {});
    reader.SetVidPid(0x1234, 0x5678);
    if (!reader.WaitConnected()) {
        std::fprintf(stderr, "reader did not connect\n");
        return 1;
    }
    reader.EnableReading(true);
    {
        std::unique_lock<std::mutex> guard(lock);
        // All reports take about 8 s, and the limit adds 5 more. If some are missing by then, the
        // program goes on with those it has, and the count check at the end makes it fail.
        done.wait_for(guard, kPeriod * kReports + std::chrono::seconds(5),
                      [&] { return latencies.size() == kReports; });
    }
    // The reader is stopped before the results are copied.
    reader.Stop();
    std::vector<double> sorted;
    {
        std::lock_guard<std::mutex> guard(lock);
        sorted = latencies;
    }
    if (sorted.empty()) {
        std::fprintf(stderr, "no report delivered\n");
        return 1;
    }
    std::sort(sorted.begin(), sorted.end());
    const double p50 = sorted[sorted.size() / 2];
    // With all 1000 reports this is index 990, so ten values lie at or above it.
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("reports %zu of %d, p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal p99 < %.0f ms)\n", sorted.size(),
                kReports, p50, p99, sorted.back(), kGoalMillis);
    // A good p99 is not enough: a lost report also fails the run, since it would leave no latency
    // behind.
    return sorted.size() == static_cast<size_t>(kReports) && p99 < kGoalMillis ? 0 : 1;
}
