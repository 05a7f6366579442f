/*
 * Steps a two-loop safety circuit through its closing, armed and opening phases, with at most one
 * phase change per call. Step reads the inputs and compares them with what the current state
 * allows. Enter restarts the step counter, so each phase gets its full limit. Fail switches both
 * loop outputs off and leads either to the latched state or to Opening, from which the sequence
 * starts over.
 */
#include "realmachine/SafetyCircuitTest.h"

#include "foundation/LogMessage.h"
#include "realmachine/SafetyIo.h"

namespace {

constexpr int LogSafety = 0x13;
constexpr int OpenLimit = 5;     // 6 steps
constexpr int ReleaseLimit = 24; // 25 steps

} // namespace

void SafetyCircuitTest::Enter(int state)
{
    m_state.store(state, std::memory_order_relaxed);
    m_count = 0;
}

// Passing 0 also erases an error stored earlier.
void SafetyCircuitTest::Fail(SafetyIo& io, int n)
{
    m_error.store(n, std::memory_order_relaxed);
    if (n != 0) {
        LogMessage(LogSafety, "Safety circuit state=%d error=%d", GetState(), n);
        Enter(Failed);
    } else {
        Enter(Opening);
    }
    // The loops open at once, not behind whatever motion is queued.
    io.SetOutput(Loop1Output, false, true);
    io.SetOutput(Loop2Output, false, true);
}

void SafetyCircuitTest::Step(SafetyIo& io, bool redundant)
{
    const bool estop = io.GetInput(EstopInput);
    if (!redundant) {
        m_state.store(estop ? BothOpen : Armed, std::memory_order_relaxed);
        return;
    }
    const bool l1 = io.GetInput(Loop1Input);
    const bool l2 = io.GetInput(Loop2Input);
    const int old = GetState();
    // Loop faults are tested before the counter, so one seen on the very last step still counts.
    // CountAbove(5) turns true on the sixth call.
    switch (old) {
    case BothOpen:
        if (l1)
            Fail(io, 1);
        else if (l2)
            Fail(io, 5);
        else if (CountAbove(OpenLimit)) {
            Enter(Output1On);
            io.SetOutput(Loop1Output, true, true);
        }
        break;
    case Output1On:
        if (l1)
            Fail(io, 2);
        else if (CountAbove(OpenLimit))
            Enter(WaitLoop1);
        break;
    case WaitLoop1:
        if (l2)
            Fail(io, 6);
        else if (l1) {
            Enter(Loop1Closed);
            // Loop 1 is closed: the door stays locked from here on.
            io.SetOutput(UnlockDoorOutput, false, true);
        }
        break;
    case Loop1Closed:
        if (l2)
            Fail(io, 6);
        else if (CountAbove(OpenLimit)) {
            Enter(Output2On);
            io.SetOutput(Loop2Output, true, true);
        }
        break;
    case Output2On:
        // Loop 1 dropping out here counts as an opened circuit, not a fault, so the test restarts.
        if (!l1)
            Fail(io, 0);
        else if (l2)
            Enter(BothClosed);
        else if (CountAbove(OpenLimit))
            Fail(io, 3);
        break;
    case BothClosed:
        if (!l1 || !l2)
            Fail(io, 0);
        else if (!estop)
            Enter(Armed);
        else if (CountAbove(ReleaseLimit))
            Fail(io, 7);
        break;
    case Armed:
        if (!l1 || !l2 || estop)
            Fail(io, 0);
        break;
    // With both loops stuck closed loop 1 is reported, as error 4; error 5 means only loop 2
    // stuck.
    case Opening:
        if (!l1 && !l2)
            Enter(BothOpen);
        else if (CountAbove(OpenLimit))
            Fail(io, l1 ? 4 : 5);
        break;
    // Failed has no way out here while the circuit is redundant.
    default:
        break;
    }
    if (GetState() != old)
        LogMessage(LogSafety, "Safety circuit state change %d->%d", old, GetState());
}
