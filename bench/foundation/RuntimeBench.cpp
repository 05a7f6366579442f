// Prints latency percentiles of the worker hand-off and the alarm clock, and
// the CPU time the timer thread uses while events are armed.
#include "foundation/AlarmClock.h"
#include "foundation/Clock.h"
#include "foundation/LogFilter.h"
#include "foundation/TimeoutEvent.h"
#include "foundation/WorkerThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <variant>
#include <vector>

namespace {

struct NullCmd {};
using NullCommand = std::variant<NullCmd, TerminateCmd>;

// Answers every command without doing any work, so the time of an Execute call is that of the
// hand-off alone.
class NullWorker : public WorkerThread<NullCommand> {
public:
    // The thread has to end here, since WorkerMain belongs to this class and is gone by the time
    // the base destructor runs.
    ~NullWorker() override { Shutdown(); }

protected:
    void WorkerMain() override
    {
        for (;;) {
            Cmd* cmd = GetCommand();
            if (!cmd)
                continue;
            // The type is read before the reply, because the command lives on the caller's stack
            // and may be gone as soon as the caller is released.
            const bool end = std::holds_alternative<TerminateCmd>(cmd->command);
            cmd->Reply();
            if (end)
                return;
        }
    }
};

// Sorts its own copy, so callers can ask for several percentiles of the same data. For 80 values
// p99 is index 79, which is already the maximum. The list must not be empty, or size() - 1 wraps
// around.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

// This clock sums the CPU time of all threads in the process, so the shares below are those of the
// timer thread only as long as the others sleep.
int64_t ProcessCpuNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void BenchExecute()
{
    NullWorker w;
    w.Start();
    Clock& clock = Clock::System();
    std::vector<double> us;
    for (int i = 0; i < 20000; ++i) {
        NullWorker::Cmd cmd(NullCmd{});
        const int64_t t0 = clock.NowNanos();
        w.Execute(cmd);
        us.push_back(static_cast<double>(clock.NowNanos() - t0) / 1000.0);
    }
    std::printf("worker Execute round trip (%zu calls): p50 %.1f us, p99 %.1f us\n", us.size(), Percentile(us, 0.5),
                Percentile(us, 0.99));
}

void BenchLateness(AlarmClock& alarm, int periodMicros, int count)
{
    Clock& clock = alarm.GetClock();
    std::mutex m;
    std::condition_variable cv;
    std::vector<double> late;
    int64_t due = 0;
    TimeoutEvent ev(&alarm);
    // The lateness is the time of the call minus due: an event due at 5000 us and handled at 5060
    // us counts as 60. The time is read before locking, so waiting for the lock is not included.
    // The next due time is set before the event is armed again, and re-arming stops once count
    // values are in.
    ev.SetHandler([&] {
        const int64_t now = clock.NowMicros();
        std::lock_guard<std::mutex> g(m);
        late.push_back(static_cast<double>(now - due));
        if (static_cast<int>(late.size()) < count) {
            due = clock.NowMicros() + periodMicros;
            ev.Start(periodMicros);
        }
        cv.notify_all();
    });
    {
        std::lock_guard<std::mutex> g(m);
        due = clock.NowMicros() + periodMicros;
        ev.Start(periodMicros);
    }
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return static_cast<int>(late.size()) >= count; });
    // The lock is released first, so that Stop is not called while this thread holds the mutex the
    // handler needs.
    lk.unlock();
    ev.Stop();
    std::printf("alarm clock lateness, %d ms events (%d): p50 %.0f us, p99 %.0f us, max %.0f us\n", periodMicros / 1000,
                count, Percentile(late, 0.5), Percentile(late, 0.99), *std::max_element(late.begin(), late.end()));
}

void BenchCpuShare(AlarmClock& alarm)
{
    Clock& clock = alarm.GetClock();
    // One 5 ms event kept armed: it re-arms itself every time it fires.
    TimeoutEvent ev(&alarm);
    ev.SetHandler([&] { ev.Start(5000); });
    const int64_t cpu0 = ProcessCpuNanos();
    const int64_t wall0 = clock.NowNanos();
    ev.Start(5000);
    // This thread sleeps for 2 s while the event fires at most about 400 times. 2 ms of CPU time
    // in that span would print as 0.1 %.
    clock.SleepFor(2000000);
    ev.Stop();
    const double share =
        100.0 * static_cast<double>(ProcessCpuNanos() - cpu0) / static_cast<double>(clock.NowNanos() - wall0);
    std::printf("timer thread CPU share, 5 ms event re-armed for 2 s: %.3f %% of a core\n", share);

    // One 5 ms event armed far ahead of now: the thread only waits.
    TimeoutEvent idle(&alarm);
    const int64_t cpu1 = ProcessCpuNanos();
    const int64_t wall1 = clock.NowNanos();
    // Armed for 5 s but stopped after 1 s, so it does not fire and needs no handler.
    idle.Start(5000000);
    clock.SleepFor(1000000);
    idle.Stop();
    const double idleShare =
        100.0 * static_cast<double>(ProcessCpuNanos() - cpu1) / static_cast<double>(clock.NowNanos() - wall1);
    std::printf("timer thread CPU share, idle with one event armed: %.3f %% of a core\n", idleShare);
}

} // namespace

int main()
{
    LogFilter::SetLevel(0); // keep the benchmark's own output clean
    BenchExecute();
    AlarmClock alarm;
    // Both series take about 2 s: 400 events of 5 ms and 80 of 25 ms.
    BenchLateness(alarm, 5000, 400);
    BenchLateness(alarm, 25000, 80);
    BenchCpuShare(alarm);
    return 0;
}
