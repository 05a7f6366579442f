#pragma once

#include <atomic>
#include <cstdint>

class SafetyIo;

// Checks a two-channel safety circuit on every safety step: the two loops
// must close one after the other when their test outputs switch on, stay
// closed together while armed, and open together when the emergency stop
// opens them. A wiring or relay fault latches an error number 1..7 (its
// code is −200 − n). Without a redundant circuit the test only follows the
// emergency-stop input.
//
// Stepped on the worker thread; IsOk and GetError may be read from any thread.
class SafetyCircuitTest {
public:
    enum State : int32_t {
        BothOpen = 0,    // both loops must stay open for 6 steps
        Output1On = 1,   // loop 1 must stay open for 6 steps
        WaitLoop1 = 2,   // loop 1 may close, without limit
        Loop1Closed = 3, // loop 2 must stay open for 6 steps
        Output2On = 4,   // loop 2 must close within 6 steps
        BothClosed = 5,  // the emergency stop must release within 25 steps
        Armed = 6,       // circuit armed
        Opening = 7,     // both loops must open within 6 steps
        Failed = 8,      // error latched
    };

    static constexpr int EstopInput = 1;
    static constexpr int Loop1Input = 6;
    static constexpr int Loop2Input = 7;
    static constexpr int UnlockDoorOutput = 10;
    static constexpr int Loop1Output = 11;
    static constexpr int Loop2Output = 12;

    void Step(SafetyIo& io, bool redundant);
    // Ends the sequence: n = 0 is an opened circuit (restarts once both loops
    // are open), any other n a latched fault. Both test outputs go off.
    void Fail(SafetyIo& io, int n);

    bool IsOk() const { return m_state.load(std::memory_order_relaxed) == Armed; }
    int GetError() const { return m_error.load(std::memory_order_relaxed); }
    int GetState() const { return m_state.load(std::memory_order_relaxed); }

private:
    void Enter(int state);
    // count + 1 > limit
    bool CountAbove(int limit) { return ++m_count > limit; }

    std::atomic<int32_t> m_state{BothOpen};
    std::atomic<int32_t> m_error{0};
    int32_t m_count = 0;
};
