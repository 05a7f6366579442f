// The real machine's probe moves: point-to-point moves that a stop condition ends.

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "interpreter/Condition.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"

#include <cmath>

namespace {

constexpr int LogProbe = 0x43;

} // namespace

void RealMachine::ArmStopCondition(const StopSignals* condition)
{
    if (m_io != nullptr)
        m_io->ArmStopCondition(condition);
}

void RealMachine::RearmActiveStopCondition()
{
    ArmStopCondition(m_activeStop ? &*m_activeStop : nullptr);
}

void RealMachine::ArmStopConditionAnswered(const StopSignals* condition)
{
    ArmStopCondition(condition);
    // The last status still shows the stop flags of the condition before:
    // read as new, they would end the next move at once or raise its stop again.
    int level = 0;
    uint16_t status = 0;
    const bool answered = m_module.WaitAnswered();
    CheckDriverResult(answered);
    if (answered && m_module.PollStatus(&level, &status))
        m_modStatus = status;
}

bool RealMachine::ArmJogCondition(const AxisVector& from, const AxisVector& to)
{
    if (m_io == nullptr)
        return false;
    const bool standardMet = m_io->CheckStopCondition(StopSignals{}) != 0 || (m_modStatus & 0x8) != 0;
    if (!standardMet)
        return false;
    const auto mapping = TheAxisMapping();
    const double tolerance = TheAxisParameters()->PosTolerance;
    StopSignals jog;
    jog.withLimits = false;
    // Positions go by channel, switches by drive: both motors of a gantry
    // guard the direction their channel moves in.
    for (int a = 0; a < AxisMapping::NumSlots; ++a) {
        const int channel = mapping->GetChannelOfAxis(a);
        if (channel < 0)
            continue;
        if (to[channel] > from[channel] + tolerance)
            jog.Add(LimitPlusInput + a, true, false);
        else if (to[channel] < from[channel] - tolerance)
            jog.Add(LimitMinusInput + a, true, false);
    }
    LogMessage(LogProbe, "Jog leaves an active limit switch");
    m_activeStop = jog;
    ArmStopConditionAnswered(&jog);
    ClearBufferWithSync();
    return true;
}

void RealMachine::ClearBufferWithSync()
{
    CheckDriverResult(m_module.ClearBuffer());
    LogMessage(0x8004, "#### ClearBufferWithSync() ####");
    const uint16_t word = m_io != nullptr ? m_io->ControllerOutputWord() : 0;
    CheckDriverResult(m_streamer.SendReferenced([&](uint16_t* ref) { return m_module.SetOutputs(word, ref); }, false));
    m_streamer.ForgetVelocity();
    CheckDriverResult(m_module.WaitAnswered()); // the status read next is the cleared one
    DoPollIo(true);
}

void RealMachine::MoveToProbe(const AxisVector& target, double speed, const StopSignals& condition)
{
    LogMessage(LogProbe, "MoveToProbe");
    DoPollIo(true);
    if (m_io != nullptr && m_io->CheckStopCondition(condition) != 0)
        return;

    // Every way out arms the standard condition again (homing keeps its own):
    // a probe condition left on the controller would stop later moves.
    class Restore {
    public:
        explicit Restore(RealMachine& m) : m_m(m) {}
        ~Restore() { Now(); }
        void Now()
        {
            if (m_done)
                return;
            m_done = true;
            m_m.m_probeMoveActive = false;
            if (!m_m.m_keepStopCond) {
                m_m.m_activeStop.reset();
                m_m.ArmStopConditionAnswered(nullptr);
            }
        }

    private:
        RealMachine& m_m;
        bool m_done = false;
    };

    const bool wasBroken = m_broken;
    m_probeMoveActive = true;
    m_activeStop = condition;
    Restore restore(*this);
    ArmStopConditionAnswered(&condition);
    // The controller keeps the stop flag of the condition before until its
    // queue is cleared (an axis still on the switch that stopped it sets it
    // again): this move would end at once.
    if ((m_modStatus & 0x8) != 0)
        ClearBufferWithSync();
    int err = 0;
    try {
        PointToPointMove(target, speed);
        SyncPlannedPosition(false);
    } catch (const Error_t& e) {
        SetFlags(StateBreakCaught);
        err = e.GetCode();
        LogMessage(LogProbe, "MoveToProbe catch err=%d", err);
        if (e.Is(ErrorCode::UserBreak))
            CatchBreak();
    }
    restore.Now();
    if (err != 0)
        SyncPlannedPosition(false);
    ClearFlags(StateBreak | StateBreakCaught);
    // The condition met is the normal end of the move.
    if (err == CodeNumber(ErrorCode::LimitSwitch)) {
        m_broken = wasBroken;
        err = 0;
    }
    const AxisVector at = GetActualPositionNow();
    const AxisVector planned = m_planner.GetPlanPos();
    LogMessage(LogProbe, "MTP actPos: X%1.3f Y%1.3f Z%1.3f", at[0], at[1], at[2]);
    LogMessage(LogProbe, "MTP nomPos: X%1.3f Y%1.3f Z%1.3f", planned[0], planned[1], planned[2]);
    if (err != 0)
        RaiseError(Error_t(err));
}

bool RealMachine::MoveRelative(int channel, double distance, double speed, const StopSignals& condition)
{
    AxisVector target = m_planner.GetPlanPos();
    target[channel] += distance;
    LogMessage(0x23, "MoveToProbe s=%1.3f, v=%1.3f", distance, speed);
    MoveToProbe(target, speed, condition);
    return std::fabs(target[channel] - GetActualPositionNow()[channel]) > PositionTolerance();
}

void RealMachine::ProbeLine(const AxisVector& target, double feed, const Condition& until)
{
    m_planner.DoLastMove(true);
    SyncPlannedPosition(false);
    StopSignals condition;
    int signal = 0;
    int state = 0;
    if (until.GetSingleInput(signal, state))
        condition.Add(signal, false, state == 0);
    MoveToProbe(target, feed, condition);
}
