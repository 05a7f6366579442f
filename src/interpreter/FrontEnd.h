#pragma once

#include <atomic>
#include <string>

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "interpreter/MachineType.h"
#include "interpreter/RunMode.h"
#include "interpreter/StateCmd.h"
#include "interpreter/ThcState.h"

class Condition;
class MachineState;

// One stage of the motion chain. The interpreter feeds the chain head with
// moves and state commands in program order; a stage consumes them or passes
// them on to the stage behind it (which it links itself).
class FrontEnd {
public:
    FrontEnd() = default;
    virtual ~FrontEnd() = default;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    virtual void StartProgram(const std::string& programName) { (void)programName; }
    virtual void StopProgram() {}
    virtual void EndProgram() {}
    // target in work coordinates; feed in length units per second, -1 with rapid for a rapid move.
    virtual void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) = 0;
    // plane: index of the axis normal to the plane (2 XY, 0 YZ, 1 ZX).
    virtual void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) = 0;
    virtual void SetCornerArc(const XyzVector& point, int motion, int kind) { (void)point, (void)motion, (void)kind; }
    virtual void SetErrorMark(bool on) { (void)on; }
    virtual void SyncProgrammedPath() {}
    virtual void AddProgrammedLine(const AxisVector& target) { (void)target; }
    virtual void AddProgrammedArc(const AxisVector& target, const XyzVector& centre, int plane, bool clockwise)
    {
        (void)target, (void)centre, (void)plane, (void)clockwise;
    }
    virtual void EndCompensation() {}
    virtual void AddCmd(const StateCmd& cmd) = 0;
    virtual void WaitForMachine() {}
    virtual MachineType GetMachineType() const { return MachineType::Preview; }
    // Set per line, read with relaxed loads: no full fence needed.
    virtual void SetLine(int line) { m_currLine.store(line, std::memory_order_release); }
    virtual void SetMachineState(MachineState* state)
    {
        m_machineState = state;
        m_thc.SetMachineState(state);
    }
    virtual void SetMaxRpm(double rpm) { (void)rpm; }
    virtual void SetRunMode(RunMode mode) { (void)mode; }
    virtual RunMode GetRunMode() const { return RunMode::Program; }
    // Current position in machine coordinates; left unchanged by stages that do not track one.
    virtual void GetPosition(AxisVector& position) const { (void)position; }

    // Target in machine coordinates of a jog from current along jog (work directions -1/0/+1);
    // step <= 0 jogs continuously, feed <= 0 asks for the fastest allowed and is rewritten.
    // Never throws: a jog a soft limit forbids is shortened or refused with a message.
    AxisVector ComputeJogStep(const AxisVector& current, const AxisVector& jog, double& feed, double step,
                              bool snap) const;

    int GetLine() const { return m_currLine.load(std::memory_order_relaxed); }
    MachineState* GetMachineState() const { return m_machineState; }
    ThcState& Thc() { return m_thc; }
    const ThcState& Thc() const { return m_thc; }

protected:
    ThcState m_thc;
    // Written by the thread that runs the chain, read by the GUI thread.
    std::atomic<int> m_currLine{0};
    MachineState* m_machineState = nullptr;
};
