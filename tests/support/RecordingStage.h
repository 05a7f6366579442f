/*
 * Turns the calls the interpreter makes on a chain stage into a list of events that a test can
 * query afterwards. Every recording call goes through Push, which stamps the event with
 * m_currLine; lines and arcs then go on to Moved, which counts them, may throw, and updates the
 * position. With m_machineState set, commands, line numbers and moves also change that state, so
 * later interpreter steps see their effect. Of, Cmds and Values filter the shared events list and
 * keep its order.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/Error_t.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/MachineState.h"

// A chain stage that moves nothing and records what reaches it, in order, so
// the interpreter can be tested end to end without a back-end. When bound to a
// machine state it behaves like a back-end that has finished every move: it
// executes the state commands on that state and keeps its position there.
// failAtMove makes the n-th move (1-based) throw failCode, as a stopped machine does.
class RecordingStage : public FrontEnd {
public:
    enum class Kind { Line, Arc, Cmd, SetLine, RunMode, Start, Stop, End, ErrorMark, CornerArc, Wait };

    struct Event {
        Kind kind;
        AxisVector target;
        // Arc centre, or for a CornerArc event the point given to SetCornerArc.
        XyzVector centre;
        double feed = 0.0;
        bool rapid = false;
        bool explicitC = false;
        bool clockwise = false;
        // Arc plane, or for a CornerArc event the kind argument.
        int plane = 0;
        int value = 0; // line, run mode, error mark, corner-arc motion
        int line = 0;  // currLine when the event arrived
        bool hasUntil = false;
        StateCmd cmd;
        std::string name;
    };

    explicit RecordingStage(MachineType machineType = MachineType::Simulation) : type(machineType) {}

    void StartProgram(const std::string& programName) override { Push(Kind::Start).name = programName; }
    void StopProgram() override { Push(Kind::Stop); }
    void EndProgram() override { Push(Kind::End); }
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override
    {
        Event& e = Push(Kind::Line);
        e.target = target;
        e.feed = feed;
        e.rapid = rapid;
        // Only the presence of a condition is kept, so no event holds a pointer that may outlive
        // its target.
        e.hasUntil = until != nullptr;
        e.explicitC = explicitC;
        // Moved comes last because it may throw: the failing move is then already recorded in
        // full. A Push made from afterMove could also invalidate e, which is not used past this
        // point.
        Moved(target);
    }
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override
    {
        Event& e = Push(Kind::Arc);
        e.target = target;
        e.centre = centre;
        e.feed = feed;
        e.plane = plane;
        e.clockwise = clockwise;
        Moved(target);
    }
    void SetCornerArc(const XyzVector& point, int motion, int kind) override
    {
        Event& e = Push(Kind::CornerArc);
        e.centre = point;
        e.value = motion;
        e.plane = kind;
    }
    void SetErrorMark(bool on) override { Push(Kind::ErrorMark).value = on ? 1 : 0; }
    void AddCmd(const StateCmd& cmd) override
    {
        // Recorded before it is executed, so a command whose execution throws still appears in
        // events.
        Push(Kind::Cmd).cmd = cmd;
        if (m_machineState != nullptr)
            ExecuteStateChange(*m_machineState, cmd);
    }
    void WaitForMachine() override { Push(Kind::Wait); }
    MachineType GetMachineType() const override { return type; }
    void SetLine(int line) override
    {
        // The base class goes first, so Push stamps the event with m_currLine as that call leaves
        // it.
        FrontEnd::SetLine(line);
        Push(Kind::SetLine).value = line;
        if (m_machineState != nullptr)
            m_machineState->SetCurrLine(line);
    }
    void SetRunMode(RunMode mode) override
    {
        runMode = mode;
        Push(Kind::RunMode).value = static_cast<int>(mode);
    }
    RunMode GetRunMode() const override { return runMode; }
    void GetPosition(AxisVector& out) const override { out = position; }

    // Returns copies, which stay valid when later events make the vector grow.
    std::vector<Event> Of(Kind kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    std::vector<Event> Lines() const { return Of(Kind::Line); }
    std::vector<Event> Arcs() const { return Of(Kind::Arc); }
    std::vector<StateCmd> Cmds() const
    {
        std::vector<StateCmd> out;
        for (const Event& e : events)
            if (e.kind == Kind::Cmd)
                out.push_back(e.cmd);
        return out;
    }
    std::vector<int> Values(Kind kind) const
    {
        std::vector<int> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e.value);
        return out;
    }
    std::vector<RunMode> RunModes() const
    {
        std::vector<RunMode> out;
        for (int v : Values(Kind::RunMode))
            out.push_back(static_cast<RunMode>(v));
        return out;
    }
    int Count(Kind kind) const { return static_cast<int>(Of(kind).size()); }

    std::vector<Event> events;
    MachineType type;
    RunMode runMode = RunMode::Program;
    AxisVector position; // machine position reported by GetPosition
    // 0 turns the failure off. Lines and arcs count as moves, corner arcs do not. With 2, the
    // first move passes, the second is recorded and throws before position changes, and a third
    // would pass again.
    int failAtMove = 0;
    int32_t failCode = -100;
    // Called after each move has reached the machine state.
    std::function<void()> afterMove;

private:
    void Moved(const AxisVector& target)
    {
        ++m_moves;
        if (failAtMove > 0 && m_moves == failAtMove)
            throw Error_t(failCode);
        // Without a machine state the target is taken as the machine position, and afterMove is
        // not called.
        if (m_machineState == nullptr) {
            position = target;
            return;
        }
        m_machineState->SetCurrPos(target);
        const Transformation* t = m_machineState->GetActiveTrans();
        // The state keeps the target as given, while GetPosition reports machine coordinates, so
        // an active transformation is applied here.
        position = t != nullptr ? t->WorkToMachine(target) : target;
        if (afterMove)
            afterMove();
    }

    int m_moves = 0;
    // The reference holds only until the next Push, which may reallocate events.
    Event& Push(Kind kind)
    {
        // The values follow the order of Event's fields; a field added there needs its place here
        // too.
        events.push_back(Event{kind, {}, {}, 0.0, false, false, false, 0, 0, m_currLine, false, {}, {}});
        return events.back();
    }
};
