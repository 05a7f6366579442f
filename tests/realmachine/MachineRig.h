#pragma once

#include "foundation/AxisVector.h"
#include "interpreter/MachineState.h"
#include "interpreter/StateCmd.h"
#include "io/BackEndSignals.h"
#include "motion/JogRequest.h"
#include "motion/SimTestSupport.h"
#include "realmachine/ChainRunner.h"
#include "realmachine/FakeMotionModule.h"
#include "realmachine/OutputQueue.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/StopSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Inputs the test sets, outputs as the machine switched them, in order.
class MachineIo final : public RealMachineIo, public BackEndSignals {
public:
    void Poll(bool) override
    {
        ++polls;
        for (size_t i = 0; i < m_polled.size(); ++i)
            m_polled[i] = GetInput(static_cast<int>(i));
    }
    // As a link reports them: the inputs differ from those the last poll took.
    bool InputsChanged() const override
    {
        for (size_t i = 0; i < m_polled.size(); ++i)
            if (GetInput(static_cast<int>(i)) != m_polled[i].load())
                return true;
        return false;
    }
    // Outputs in `queued` sit on the controller (bit = signal), outputs in
    // `otherModule` on a module beside it; the rest are only recorded.
    void SetOutput(int signal, bool on, bool unbuffered, OutputQueue& queue) override
    {
        if (!unbuffered && queued.count(signal) != 0)
            queue.QueueOutput(signal, on);
        if (!unbuffered && otherModule.count(signal) != 0) {
            queue.WaitForQueue();
            if (onOtherModule)
                onOtherModule(signal, on);
        }
        std::lock_guard<std::mutex> g(m_lock);
        m_outputs[static_cast<size_t>(signal)] = on;
        // The brake is rewritten on every safety step.
        if (signal != RealMachine::BrakeOutput)
            m_switched.push_back((on ? "+" : "-") + std::to_string(signal));
    }
    // The controller's word: the queued outputs that are on, bit = signal.
    uint16_t ControllerOutputWord() const override
    {
        std::lock_guard<std::mutex> g(m_lock);
        uint16_t word = 0;
        for (const int signal : queued)
            if (signal < 16 && m_outputs[static_cast<size_t>(signal)])
                word = static_cast<uint16_t>(word | 1u << signal);
        return word;
    }
    void MarkOutput(int signal, bool on) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_outputs[static_cast<size_t>(signal)] = on;
    }
    bool IsOutputAssigned(int signal) const override { return assigned.count(signal) != 0; }
    // The condition of a probe move, watched by the machine-stop check.
    bool ArmStopCondition(const StopSignals* condition) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (condition == nullptr) {
            m_armed.reset();
            m_arms.emplace_back("standard");
        } else {
            m_armed = *condition;
            std::string text = condition->withLimits ? "limits" : "";
            for (const StopSignals::Entry& e : condition->entries)
                text += " " + std::to_string(e.signal) + (e.remove ? " removed" : e.whenInactive ? " off" : " on");
            m_arms.push_back(text);
        }
        return true;
    }
    // The strongest entry met: 2 an emergency-stop entry, 1 another.
    int CheckStopCondition(const StopSignals& condition) const override
    {
        int met = 0;
        if (condition.withLimits && standardLimits)
            for (int k = 0; k < 9; ++k)
                if (GetInput(RealMachine::LimitMinusInput + k) || GetInput(RealMachine::LimitPlusInput + k))
                    met = 2;
        for (const StopSignals::Entry& e : condition.entries)
            if (!e.remove && GetInput(e.signal) != e.whenInactive)
                met = std::max(met, e.estop ? 2 : 1);
        return met;
    }
    ErrorCode CheckMachineStop(bool) override
    {
        if (stopAfterPolls > 0 && polls.load() >= stopAfterPolls)
            return stop;
        std::optional<StopSignals> armed;
        {
            std::lock_guard<std::mutex> g(m_lock);
            armed = m_armed;
        }
        if (!armed && standardLimits)
            armed = StopSignals{};
        if (!armed && arcStop && !GetInput(RealMachine::ArcOkInput))
            return ErrorCode::LimitSwitch;
        return armed && CheckStopCondition(*armed) != 0 ? ErrorCode::LimitSwitch : ErrorCode::Ok;
    }
    void StartPulse(int length) override { pulse = length; }
    void SetArcStop(bool on) override { arcStop = on; }
    void AllOutputsOff() override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_outputs.fill(false);
        m_switched.emplace_back("all off");
    }

    bool GetInput(int signal) const override
    {
        return inputs[static_cast<size_t>(signal)].load() || (switches && switches(signal));
    }
    bool HasHandset() const override { return handset; }
    int HandwheelValue(int i) const override
    {
        return i >= 0 && i < 6 ? handsetValues[static_cast<size_t>(i)].load() : 0;
    }
    void PollHandwheel() override { ++handsetPolls; }
    void SetDisplayText(const std::string& text) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_display.push_back("text " + text);
    }
    void SetDisplayLine(int line) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_display.push_back("line " + std::to_string(line));
    }
    std::vector<std::string> Display()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_display;
    }
    bool IsInputUnwired(int signal) const override { return unwired.count(signal) != 0; }
    double GetAnalogInput(int signal) const override
    {
        const auto at = analog.find(signal);
        return at != analog.end() ? at->second : 0.0;
    }
    bool InputsSharePin(int a, int b) const override
    {
        return sharedPins.count({a, b}) + sharedPins.count({b, a}) != 0;
    }
    bool GetOutputState(int signal) const override
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_outputs[static_cast<size_t>(signal)];
    }
    void SetOutputUnbuffered(int, bool) override {}

    // The switches since the last call.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<std::string> s;
        s.swap(m_switched);
        return s;
    }
    bool Switched(const std::vector<std::string>& seen, const std::string& what) const
    {
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    }

    std::vector<std::string> Arms()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_arms;
    }

    std::array<std::atomic<bool>, 100> inputs{};
    // Inputs that follow the machine (switches, probes); set before the machine runs.
    std::function<bool(int signal)> switches;
    std::set<std::pair<int, int>> sharedPins;
    // Inputs defined without a pin, and analogue values; set before the machine runs.
    std::set<int> unwired;
    std::map<int, double> analog;
    // A network hand-set beside the controller: its status values as polled.
    bool handset = false;
    std::array<std::atomic<int>, 6> handsetValues{};
    std::atomic<int> handsetPolls{0};
    // A machine stop reported from a chosen poll on.
    std::atomic<int> stopAfterPolls{0};
    ErrorCode stop = ErrorCode::Ok;
    std::set<int> assigned;
    // The standard condition stops on every limit input (else it is not watched here).
    bool standardLimits = false;
    // The arc-OK input is part of the standard condition.
    std::atomic<bool> arcStop{false};
    std::set<int> queued;
    std::set<int> otherModule;
    // Called when an output of the other module goes out, after the queue ran empty.
    std::function<void(int signal, bool on)> onOtherModule;
    std::atomic<int> polls{0};
    std::atomic<int> pulse{0};

private:
    std::array<std::atomic<bool>, 100> m_polled{};
    mutable std::mutex m_lock;
    std::optional<StopSignals> m_armed;
    std::vector<std::string> m_arms;
    std::array<bool, 100> m_outputs{};
    std::vector<std::string> m_switched;
    std::vector<std::string> m_display;
};

inline AxisVector RigPoint(double x, double y)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    return v;
}

// The program's S word.
inline StateCmd S(double speed)
{
    StateCmd c('S', -1);
    c.arg = speed;
    return c;
}

// A cut along X at feed 50.
inline void LineTo(FrontEnd& f, double x)
{
    f.AddLine(RigPoint(x, 0), 50, false, nullptr, false);
}

// The machine of a rig; tests may see a command wait for the worker.
class RigMachine final : public RealMachine {
public:
    using RealMachine::CommandWaiting;
    using RealMachine::RealMachine;
};

// One machine on a fake controller: X, Y, Z with their drives ready.
struct Rig {
    explicit Rig(bool servoReady = false)
    {
        for (int axis = 0; axis < 3; ++axis)
            io.inputs[static_cast<size_t>(SafetyPlc::ServoReadyInput + axis)] = true;
        machine.SetMachineState(&state);
        machine.SetIo(&io);
        machine.SetSignals(&io);
        machine.SetServoReadyFlags(servoReady, false);
        EXPECT_TRUE(machine.Connect(6, 512));
        EXPECT_TRUE(machine.StartThread());
    }
    ~Rig() { machine.Shutdown(); }

    void Run(std::function<void(FrontEnd&)> script)
    {
        runner.script = std::move(script);
        machine.RunProgram();
        runner.AwaitFinished();
        machine.SyncChain();
    }
    void Line(double x)
    {
        Run([x](FrontEnd& f) { f.AddLine(RigPoint(x, 0), 50, false, nullptr, false); });
    }
    void Jog(double step, bool positive = true)
    {
        JogRequest r;
        r.axis = 0;
        r.positive = positive;
        r.step = step;
        r.feed = 20;
        machine.Jog(r);
        // Answered once accepted: wait for the end of the move itself.
        while (machine.IsBusy())
            std::this_thread::yield();
        machine.SyncChain();
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            machine.PollIo();
        machine.SyncChain();
    }
    int32_t X() { return m_module.GetCounts()[0]; }

    SteppingClock clock;
    FakeMotionModule m_module{clock, 512};
    MachineState state{"Real"};
    ChainRunner runner;
    MachineIo io;
    RigMachine machine{&runner, m_module, clock};
};
