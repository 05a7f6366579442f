#pragma once

#include "driver/ThcSettings.h"
#include "realmachine/MotionModule.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class Clock;

// A motion controller for table tests: it queues positions up to its buffer
// size and executes them at the override rate (override/100 positions per
// 5 ms tick of the clock), records every command, and can lose its link. Its
// status reports 0x1 while the axes move; held by an override of 0 with
// positions queued it sets the warning bit 0x8000 of the queue level; stopped
// by command it reports 0x4 until its queue is cleared. Queue-synced records
// (outputs, PWM) wait in the queue between the positions and act when the
// axes get there, taking no time of their own. As on the controller, the
// queue level counts positions only.
class FakeMotionModule final : public MotionModule {
public:
    static constexpr int64_t TickMicros = 5000;
    static constexpr int MaxAxes = 6;

    struct Sent {
        uint16_t reference;
        std::array<int32_t, MaxAxes> counts;
        int64_t micros;
    };

    FakeMotionModule(Clock& clock, int bufferSize, uint16_t firstReference = 1);

    bool SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level) override;
    bool GetPosition(int32_t* counts, int n, uint16_t* reference) override;
    bool PollStatus(int* level, uint16_t* flags) override;
    bool SetVelocity(double velocity) override;
    // The share of the maximum velocity last set, as the module encodes it.
    int VelocityToRaw(double velocity) override;
    bool SetAcceleration(double acceleration, double vmax, double filterTime, double estopAcceleration) override;
    bool ClearBuffer() override;
    bool StopMotion() override;
    bool SendNop() override;
    bool SetHandwheelMode(double acceleration, double vmax, double time5ms, double time125us) override;
    // Remembered as the last one and counted, not listed among the commands.
    bool HandwheelJogTo(int32_t fraction, const int32_t* counts, int n) override;
    struct WheelCommand {
        int32_t fraction = 0;
        std::array<int32_t, 6> counts{};
    };
    WheelCommand GetLastWheelCommand() const;
    int GetWheelCommands() const;
    // The counter takes the count; the switches stay where they are.
    bool SetAxisPosition(int axis, int32_t count) override;
    bool SetFeedOverride(double percent) override;
    bool SetSpindleOverride(double percent) override;
    bool IsConnectionBad() override;
    bool SetOutputSynced(int bit, bool on, uint16_t* reference) override;
    bool SetOutputs(uint16_t word, uint16_t* reference) override;
    bool SetPwm(double duty, uint16_t* reference, bool onTheFly, double value) override;
    bool UBufOutput(int bit, bool on) override;
    bool SetParameter(uint16_t id, const int32_t* values, int n) override;
    // Answers the value a test stored with SetParameter under that id.
    bool GetParameter(uint16_t id, int32_t* values, int n) override;
    bool SetThc(const ThcSettings& settings) override;

    // A queue-synced record as the axes reached it: "Output 3 on", "Pwm 40
    // fly 0.5", and the counts the axes stood at.
    struct Executed {
        std::string record;
        uint16_t reference;
        std::array<int32_t, MaxAxes> counts;
    };
    std::vector<Executed> GetExecuted();
    // The last THC set-up sent.
    std::vector<ThcSettings> GetThcSettings() const;

    void SetLinkUp(bool up);
    // Records sent at rest act at the next tick, as on the controller, rather
    // than at once.
    void SetRecordsWaitForTick(bool wait);
    // Stop bits of the status from now on (0x2 emergency stop, 0x8 stop condition).
    void SetStatus(uint16_t flags);
    // As on a loaded link: the status shows a clear of the queue only once a
    // round trip after it was answered (WaitAnswered); until then it still
    // shows the stop it cleared.
    void SetAnswersLate(bool late);
    bool WaitAnswered() override;
    std::vector<Sent> GetSent() const;
    // The other commands in order, as "ClearBuffer", "Feed 50", ...
    std::vector<std::string> GetCommands() const;
    // When each of them came, in the clock's microseconds.
    std::vector<int64_t> GetCommandMicros() const;
    int GetLevel();
    uint16_t GetExecutedReference();
    std::array<int32_t, MaxAxes> GetCounts();
    // Where the axes are in the counts before any counter was loaded.
    std::array<int32_t, MaxAxes> GetPhysicalCounts();
    // Positions that fell due on an empty queue while the axes were moving
    // and the commanded velocity was not 0.
    int GetUnderruns();
    // A position sent while the queue was full.
    int GetOverflows() const;

private:
    struct Queued {
        Sent sent;
        std::string record; // empty for a position
    };
    void Run();        // executes the positions due by now; lock held
    void RunRecords(); // executes the records at the head of the queue; lock held
    int QueuedPositions() const;
    bool Reference(const std::string& record, uint16_t* reference, bool standstill);
    bool Take(const std::string& command);
    bool Drop(const std::string& command); // ClearBuffer and Stop both empty the queue

    Clock& m_clock;
    const int m_bufferSize;
    mutable std::mutex m_mutex;
    bool m_linkUp = true;
    uint16_t m_nextReference;
    uint16_t m_executed;
    std::array<int32_t, MaxAxes> m_counts{};
    std::array<int32_t, MaxAxes> m_shift{}; // physical − counter, from SetAxisPosition
    WheelCommand m_lastWheel;
    int m_wheelCommands = 0;
    std::deque<Queued> m_queue;
    std::vector<Executed> m_executedRecords;
    std::vector<ThcSettings> m_thc;
    std::map<uint16_t, std::vector<int32_t>> m_parameters;
    std::vector<Sent> m_sent;
    std::vector<std::string> m_commands;
    std::vector<int64_t> m_commandMicros;
    double m_override = 100.0;
    double m_velocity = 0.0; // the path velocity last commanded
    double m_vmax = 0.0;     // the largest velocity last set
    double m_carry = 0.0;    // fraction of a position already executed
    int64_t m_lastTick;
    bool m_moving = false;
    int m_underruns = 0;
    int m_overflows = 0;
    uint16_t m_status = 0;
    bool m_stopped = false;
    bool m_answersLate = false;
    bool m_clearUnanswered = false;
    bool m_recordsWaitForTick = false;
};
