// Stop latencies of the real machine against the module emulator, the frames
// passing the fault relay with 0 % and 10 % of them lost each way, on the
// real clock (needs root for the network namespaces; not run by the tests):
// - host Stop: the operator's stop at a random time of a 200 mm program
//   (while the module's queue fills, is full or runs out); module ticks from
//   the stop to the module's last position (goal: p99 <= 8 ticks at 10 %
//   besides the module's ramp down from 50 mm/s at the axes' acceleration,
//   10 ticks at 1000 mm/s²);
// - emergency stop: the input pressed at the emulator at such a time; the
//   time to the host's break (goal: p99 <= 50 ms at 10 % loss), the module
//   ticks from the press to its last position (the ramp down included), and
//   runs that did not end with the emergency stop's code (goal: none).
// DZ_BENCH_RUNS sets the runs of each kind and loss (50 by default).
// Run: bench_realmachine_stop

#include "EmulatedMachine.h"

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/LogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int EstopPin = 15;

int Runs()
{
    const char* env = std::getenv("DZ_BENCH_RUNS");
    return env != nullptr ? std::max(1, std::atoi(env)) : 50;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

// min, p50, p99 and max of the samples.
std::string Spread(const std::vector<double>& v, const char* unit)
{
    char text[160];
    std::snprintf(text, sizeof text, "p50 %.1f p99 %.1f %s (min %.1f max %.1f, %zu runs)", Percentile(v, 0.5),
                  Percentile(v, 0.99), unit, Percentile(v, 0.0), Percentile(v, 1.0), v.size());
    return text;
}

// The "tick=" of the emulator's answer to a command.
long long TickOf(const std::string& answer)
{
    const size_t at = answer.find(" tick=");
    return at == std::string::npos ? -1 : std::stoll(answer.substr(at + 6));
}

// Keeps the log off the figures.
class DropLog final : public LogSink {
public:
    void Write(std::string_view) override {}
};

class StopBench : public EmulatedMachine, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty()) {
            std::printf("bench_realmachine_stop: skipped, %s\n", why.c_str());
            GTEST_SKIP() << why;
        }
        m_previousLog = LogSink::Install(&m_dropLog);
        EmulatedMachine::SetUp();
    }
    void TearDown() override
    {
        EmulatedMachine::TearDown();
        LogSink::Install(m_previousLog);
    }
    bool WithRelay() const override { return true; }
    Clock& MachineClock() override { return Clock::System(); }

    void Lossy()
    {
        FaultRelay::Faults loss;
        loss.lossToModule = loss.lossToHost = GetParam();
        m_modules.relay.Set(loss);
    }

    // Starts the program, to X 100 and back at 50 mm/s (4 s from X 0), and
    // returns at a random time of it, 0.2 to 3.5 s after the start: false
    // when it had ended by then.
    bool StartMove()
    {
        Run("%\nG90 G61 G1 X100 F3000\nX0\nM30\n");
        std::uniform_int_distribution<int> at(200, 3500);
        std::this_thread::sleep_for(std::chrono::milliseconds(at(m_random)));
        return Machine().IsBusy();
    }

    // The input off again, as the machine polls it.
    void ReleaseEstop()
    {
        Emulator("press 0");
        const auto end = Steady::now() + std::chrono::seconds(10);
        while (Machine().GetInput(1) && Steady::now() < end) {
            Machine().PollIo();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(Machine().GetInput(1));
    }

    // Ticks of the module's ramp down from the program's 50 mm/s.
    double RampTicks() { return 50.0 / TheAxisParameters()->Axis[0].WorkAcceler / 0.005; }

    // Module ticks from the given one to the last position the module reached.
    double TicksAfter(long long tick)
    {
        const std::vector<emulated::Target> targets = Targets();
        if (targets.empty() || tick < 0)
            return NAN;
        return static_cast<double>(std::max(0LL, targets.back().tick - tick));
    }

    DropLog m_dropLog;
    LogSink* m_previousLog = nullptr;
    std::mt19937 m_random{72};
};

} // namespace

TEST_P(StopBench, HostStop)
{
    Open();
    Lossy();
    std::vector<double> ticks;
    const int runs = Runs();
    for (int run = 0; run < runs; ++run) {
        if (!StartMove()) {
            WaitForEnd();
            continue;
        }
        std::string answer;
        ASSERT_TRUE(m_modules.emulator.WriteLine("stats"));
        ASSERT_TRUE(m_modules.emulator.ReadLine(answer, 5000));
        Machine().Stop();
        ASSERT_NO_FATAL_FAILURE(WaitForEnd());
        ticks.push_back(TicksAfter(TickOf(answer)));
    }
    std::printf("host Stop at %.0f %% loss: module %s after the stop (goal p99 <= 8 + the ramp down's %.0f at 10 %%)\n",
                GetParam(), Spread(ticks, "ticks").c_str(), RampTicks());
}

TEST_P(StopBench, EmergencyStop)
{
    const int bit = WireInput(1, EstopPin);
    Emulator("estop " + std::to_string(bit));
    Open();
    Lossy();
    std::vector<double> ticks, millis;
    int wrongCode = 0;
    const int runs = Runs();
    for (int run = 0; run < runs; ++run) {
        if (!StartMove()) {
            WaitForEnd();
            continue;
        }
        const auto end = Steady::now() + std::chrono::seconds(30);
        const auto pressed = Steady::now();
        ASSERT_TRUE(m_modules.emulator.WriteLine("press 1"));
        while ((Machine().GetState() & BackEnd::StateBreak) == 0 && Machine().IsBusy() && Steady::now() < end)
            std::this_thread::yield();
        millis.push_back(std::chrono::duration<double, std::milli>(Steady::now() - pressed).count());
        std::string answer;
        ASSERT_TRUE(m_modules.emulator.ReadLine(answer, 5000));
        ASSERT_NO_FATAL_FAILURE(WaitForEnd());
        if (m_runner.GetErrorCode() != CodeNumber(ErrorCode::EmergencyStop))
            ++wrongCode;
        ticks.push_back(TicksAfter(TickOf(answer)));
        ASSERT_NO_FATAL_FAILURE(ReleaseEstop());
    }
    std::printf("emergency stop at %.0f %% loss: host break %s after the press (goal p99 <= 50 at 10 %%); "
                "module %s; runs not ended with its code: %d (goal 0)\n",
                GetParam(), Spread(millis, "ms").c_str(), Spread(ticks, "ticks").c_str(), wrongCode);
}

INSTANTIATE_TEST_SUITE_P(Loss, StopBench, ::testing::Values(0.0, 10.0),
                         [](const auto& loss) { return "Loss" + std::to_string(static_cast<int>(loss.param)); });
