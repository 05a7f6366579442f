#include "realmachine/PositionStreamer.h"

#include "coordinates/SpindleMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"
#include "interpreter/Condition.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/StateChange.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "realmachine/MotionModule.h"
#include "realmachine/PlanSegment.h"
#include "realmachine/StreamHost.h"
#include "realmachine/TraceBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

PositionStreamer::PositionStreamer(MotionModule& module, StreamHost& host, Clock& clock)
    : m_module(module), m_host(host), m_clock(clock)
{}

void PositionStreamer::Connect(const AxisVector& countsPerUnit, int axesPerPos, int bufLimit, uint16_t lastRef,
                               TraceBuffer* trace)
{
    m_comp.Setup(TheAxisMapping(), countsPerUnit, axesPerPos);
    m_axesPerPos = axesPerPos;
    m_bufLimit = bufLimit;
    m_lastRef = m_lastPositionRef = m_moduleRef = lastRef;
    m_factorRuns.clear();
    m_feedFactor = m_moduleFactor = 1.0;
    m_trace = trace;
    m_drvOk = true;
    m_linkUp = true;
    m_sinceTrace = 0;
    m_sincePoll = 0;
}

void PositionStreamer::SetPosition(const AxisVector& point)
{
    m_lastPoint = m_planPos = point;
    m_comp.HoldKnifeFrame();
    m_lastCounts = MachineToCounts(point);
    m_knife.Reset(m_lastCounts);
    m_comp.HoldBacklashReference();
    const AxisCounts offset = m_comp.DirectionOffset(m_comp.GetBacklashSigns());
    m_lastCounts += offset;
    // At rest the offset stands where the directions put it.
    if (m_backlashFiltered)
        m_backlashFilter.Flush(offset);
    m_carry = 0.0;
}

void PositionStreamer::RelabelKnife(int channel, int turns)
{
    m_lastPoint[channel] += 360.0 * turns;
    m_planPos[channel] += 360.0 * turns;
    m_comp.RelabelKnifeTurns(turns);
}

void PositionStreamer::EmitSegment(const PlanSegment& segment)
{
    m_host.CheckBreak();
    m_line = segment.line;
    // The factor's override goes out at once and sends the open frame with
    // it: before the velocity, which then travels with its positions (alone
    // it would set the module moving on an empty queue).
    BeginFeedFactor(segment.feedFactor);
    ChangeVelocity(segment.vel);
    m_knifeMode = segment.tangential && m_knife.IsActive();
    if (segment.spindle.on)
        m_spindleRamp = segment.spindle;
    m_moveVel = m_stepVel = segment.vel;
    if (segment.isArc)
        MakeCircularMove(segment);
    else
        MakeLinearMove(segment);
    m_planPos = segment.end;
}

void PositionStreamer::BeginFeedFactor(double factor)
{
    m_feedFactor = factor;
    if (!m_factorRuns.empty() && m_factorRuns.back().factor == factor)
        return;
    // A smaller factor goes out before the run's first position, so the
    // faster positions still queued run slower, never these faster: waiting
    // for the module to reach them instead would let its queue run dry.
    m_factorRuns.push_back({factor, m_lastPositionRef});
    if (UpdateModuleFactor())
        m_host.ModuleFeedFactorChanged();
}

void PositionStreamer::ModuleReached(uint16_t ref)
{
    m_moduleRef = ref;
    if (UpdateModuleFactor())
        m_host.ModuleFeedFactorChanged();
}

bool PositionStreamer::UpdateModuleFactor()
{
    while (m_factorRuns.size() > 1 && TraceBuffer::CmpRefNum(m_moduleRef, m_factorRuns[1].after) >= 0)
        m_factorRuns.pop_front();
    double factor = m_moduleFactor;
    if (!m_factorRuns.empty()) {
        factor = m_factorRuns.front().factor;
        for (const FactorRun& run : m_factorRuns)
            factor = std::min(factor, run.factor);
    }
    if (factor == m_moduleFactor)
        return false;
    m_moduleFactor = factor;
    return true;
}

void PositionStreamer::FillGap(const AxisVector& segmentStart, double step)
{
    // The last sample lies further back than one step of the new velocity.
    if (step < m_carry) {
        LogMessage(0x44, "Insert remSegLen=%1.3f", m_carry);
        InterpolateLine(m_lastPoint, segmentStart, step);
        LogMessage(0x44, "End of Insert");
    }
}

void PositionStreamer::MakeLinearMove(const PlanSegment& segment)
{
    LogMessage(0x44, "MakeLinearMove start ref=%d", m_lastRef);
    const double step = Tick * segment.vel;
    AxisVector start = segment.start;
    if (m_knifeMode) {
        // The knife turns to the cut's direction before the cut: with the
        // gap fill, or with the segment's first sample.
        BringKnifeNear(segment.end[m_knifeChannel]);
        start[m_knifeChannel] = segment.end[m_knifeChannel];
    }
    FillGap(start, step);
    InterpolateLine(start, segment.end, step - m_carry);
    LogMessage(0x44, "MakeLinearMove end ref=%d", m_lastRef);
}

void PositionStreamer::InterpolateLine(AxisVector from, AxisVector to, double start)
{
    const AxisVector d = to - from;
    const double length = d.Length();
    const double step = Tick * m_stepVel;
    // Samples are counted, not summed, and the end counts as reached within
    // rounding, so a line of whole steps ends on a sample.
    const double reach = length + 1e-9 * (1.0 + length);
    double t = start;
    double last = start - step;
    for (int i = 1; t <= reach; ++i) {
        NextPosition(length > 0.0 ? from + d * (std::min(t, length) / length) : from, Interpolated);
        last = t;
        t = start + i * step;
        m_host.CheckBreak();
    }
    m_carry = std::max(0.0, length - last);
}

void PositionStreamer::MakeCircularMove(const PlanSegment& segment)
{
    const double step = Tick * segment.vel;
    FillGap(segment.start, step);
    const int h = segment.normalAxis;
    const int a1 = h == 0 ? 1 : (h == 1 ? 2 : 0);
    const int a2 = h == 0 ? 2 : (h == 1 ? 0 : 1);
    // The centre and the angles are in work coordinates: sample there.
    const AxisVector start = ToWork(segment.start);
    const AxisVector end = ToWork(segment.end);
    const double f = step / segment.len;
    const double dh = (end[h] - start[h]) * f;
    const double dA = (segment.endAngle - segment.startAngle) * f;
    const double k = 1.0 - m_carry / step;
    double hv = start[h] + k * dh;
    double angle = segment.startAngle + k * dA;
    // The knife follows the tangent: its angle keeps the segment end's
    // offset to the arc angle.
    const double knifeAtEnd = m_knifeMode ? end[m_knifeChannel] : 0.0;
    const auto knifeAt = [&](double a) { return knifeAtEnd + (a - segment.endAngle) * 180.0 / std::numbers::pi; };
    if (m_knifeMode)
        BringKnifeNear(knifeAt(angle));
    m_carry += segment.len;
    const int n = static_cast<int>(std::floor(m_carry / step));
    m_carry -= n * step;
    AxisVector point = start;
    for (int i = 0; i < n; ++i) {
        point[a1] = segment.centre[a1] + segment.radius * std::cos(angle);
        point[a2] = segment.centre[a2] + segment.radius * std::sin(angle);
        point[h] = hv;
        if (m_knifeMode)
            point[m_knifeChannel] = knifeAt(angle);
        NextPosition(ToMachine(point), Interpolated);
        hv += dh;
        angle += dA;
        m_host.CheckBreak();
    }
}

AxisVector PositionStreamer::ToWork(const AxisVector& machine)
{
    return m_trans != nullptr ? m_trans->MachineToWork(machine) : machine;
}

AxisVector PositionStreamer::ToMachine(const AxisVector& work)
{
    return m_trans != nullptr ? m_trans->WorkToMachine(work) : work;
}

void PositionStreamer::ResetAfterClear(const AxisVector& point, uint16_t ref)
{
    m_lastRef = m_lastPositionRef = m_moduleRef = ref;
    // Nothing is queued: the factor of the last segment holds from here.
    if (!m_factorRuns.empty())
        m_factorRuns.erase(m_factorRuns.begin(), m_factorRuns.end() - 1);
    UpdateModuleFactor();
    m_curVel = 0.0;
    m_spindleRamp.on = false;
    m_sinceTrace = 0;
    m_changeQueue.Clear();
    SetPosition(point);
}

AxisCounts PositionStreamer::MachineToCounts(const AxisVector& point)
{
    return m_comp.MachineToCounts(point, m_toolState, m_lastCounts);
}

void PositionStreamer::NextPosition(const AxisVector& point, Mode mode)
{
    if (m_spindleRamp.on) {
        m_spindleRamp.on = false;
        m_host.SpindleRampReached(m_spindleRamp.speed,
                                  EngraverSpindle::TickFraction(m_spindleRamp, m_lastPoint, point));
    }
    m_lastPoint = point;
    const AxisCounts counts = MachineToCounts(point);
    if (m_knife.IsActive())
        SendThroughKnife(counts, mode);
    else
        SendCompensated(counts, mode);
}

void PositionStreamer::SendCompensated(const AxisCounts& counts, Mode mode)
{
    uint32_t signs = m_comp.GetBacklashSigns();
    if (m_comp.IsBacklashOn()) {
        const uint32_t old = signs;
        signs = m_comp.UpdateBacklashSigns();
        if (signs != old) {
            LogMessage(0x44, "Backlash new signs %x", signs);
            TraceBacklashSigns(signs);
        }
    }
    if (m_backlashFiltered)
        SendFiltered(counts, m_comp.DirectionOffset(signs), mode);
    else
        SendPosition(counts + m_comp.DirectionOffset(signs), mode);
}

void PositionStreamer::SendThroughKnife(const AxisCounts& counts, Mode mode)
{
    if (mode == Final && m_stopping)
        return;
    // Leaving tangential cutting: what the filter holds goes out first.
    while (!m_knifeMode && !m_knife.IsSettled()) {
        const AxisCounts& out = m_knife.Drain(m_curVel);
        SendKnifeVelocity();
        SendCompensated(out, Interpolated);
    }
    AxisCounts out = m_knife.Step(counts, m_curVel, m_knifeMode);
    if (m_knifeMode && m_knife.CountStartTick()) {
        // The first positions of a motion fill the filter: nothing moves yet.
        while (m_knife.LastTickStill()) {
            SendKnifeVelocity();
            if (mode != Final || m_knife.IsSettled())
                return;
            out = m_knife.Drain(m_curVel);
        }
    }
    for (;;) {
        SendKnifeVelocity();
        // A final point goes out once the filter has let go of the whole motion.
        const bool more = mode == Final && m_knifeMode && !m_knife.IsSettled();
        SendCompensated(out, more ? Interpolated : mode);
        if (!more)
            return;
        out = m_knife.Drain(m_curVel);
    }
}

void PositionStreamer::SendKnifeVelocity()
{
    double delayed = 0.0;
    if (m_knife.TakeDelayedVelocity(delayed) && delayed != 0.0 && m_curVel != 0.0) {
        LogMessage(0x44, "Tangential delayed SetVelocity = %f", delayed);
        m_drvOk = m_module.SetVelocity(delayed);
        CheckDriverResult();
    }
}

void PositionStreamer::BringKnifeNear(double c)
{
    const double diff = m_lastPoint[m_knifeChannel] - c;
    const int turns = static_cast<int>(std::lround((diff - std::remainder(diff, 360.0)) / 360.0));
    if (turns != 0)
        RelabelKnife(m_knifeChannel, -turns);
}

bool PositionStreamer::InitKnifeFilter(const AxisParameters& params, double stopAngle, int knifeChannel, int knifeAxis)
{
    m_knife.Clear();
    m_knifeChannel = -1;
    if (knifeAxis < 0 || knifeChannel < 0)
        return false;
    const auto mapping = TheAxisMapping();
    const AxisParams& c = params.Axis[knifeChannel];
    int t1 = 0;
    int t2 = 0;
    VectorFilter::CalcFilterLengths(stopAngle, c.MaxVelocity, c.WorkAcceler, Tick, t1, t2);
    uint32_t axes = 0;
    for (int i = 0; i < AxisCounts::Size; ++i)
        if (mapping->IsAxisActive(i))
            axes |= 1u << i;
    m_knife.Setup(knifeAxis, axes, t1, t2);
    m_knifeChannel = knifeChannel;
    m_knife.Reset(m_lastCounts);
    return true;
}

void PositionStreamer::SendFiltered(const AxisCounts& counts, const AxisCounts& offset, Mode mode)
{
    if (mode == Final && m_stopping)
        return;
    for (;;) {
        const AxisCounts filtered = m_backlashFilter.DoFilter(offset, m_curVel);
        double delayed = 0.0;
        if (m_backlashFilter.GetAuxOutput(delayed) && delayed != 0.0 && m_curVel != 0.0) {
            LogMessage(0x44, "Backlash delayed SetVelocity = %f", delayed);
            m_drvOk = m_module.SetVelocity(delayed);
            CheckDriverResult();
        }
        // The final point goes again until the offset has reached its side.
        const bool settled = m_backlashFilter.IsSettled();
        SendPosition(counts + filtered, mode == Final && !settled ? Interpolated : mode);
        if (mode != Final || settled)
            return;
    }
}

bool PositionStreamer::InitBacklashFilter(const AxisParameters& params)
{
    m_backlashFilter.Clear();
    m_backlashFiltered = false;
    if (!m_comp.IsBacklashOn())
        return false;
    const auto mapping = TheAxisMapping();
    const AxisCounts& counts = m_comp.GetBacklashCounts();
    int t1 = 0;
    int t2 = 0;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        const int c = mapping->GetChannelOfAxis(i);
        // The offset swings by the whole backlash on a reversal: twice the
        // half of the axis parameters, or the pitch table's own.
        double swing = 0.0;
        if (params.BacklashEna == 3)
            swing = m_comp.PitchOn(i) ? SpindleMapping::GetBacklash(i) : 0.0;
        else if (m_comp.GetCountsPerUnit(i) != 0.0)
            swing = 2.0 * counts[i] / m_comp.GetCountsPerUnit(i);
        if (c < 0 || swing == 0.0)
            continue;
        const AxisParams& a = params.Axis[c];
        int l1 = 0;
        int l2 = 0;
        VectorFilter::CalcFilterLengths(std::fabs(swing), a.MaxVelocity, a.WorkAcceler, Tick, l1, l2);
        t1 = std::max(t1, l1);
        t2 = std::max(t2, l2);
    }
    LogMessage(0x44, "Backlash filter t1=%d t2=%d", t1, t2);
    if (t1 == 0 && t2 == 0)
        return false;
    const AxisCounts start = m_comp.DirectionOffset(m_comp.GetBacklashSigns());
    for (int i = 0; i < AxisCounts::Size; ++i) {
        if (!mapping->IsAxisActive(i))
            continue;
        for (const int length : {t1, t2}) {
            if (length <= 0)
                continue;
            auto* stage = new MovingAvg(length, false);
            stage->Fill(start[i]);
            m_backlashFilter.AddAxisStage(i, stage);
        }
    }
    if (t1 + t2 >= 2) {
        auto* delay = new RingBuffer((t1 + t2) / 2, false);
        delay->Fill(0);
        m_backlashFilter.AddAuxStage(delay);
    }
    m_backlashFiltered = true;
    return true;
}

void PositionStreamer::TraceBacklashSigns(uint32_t signs)
{
    // The read-back takes the directions from the state the trace updates
    // when the module gets here, so the change must not be lost.
    if (m_trace == nullptr)
        return;
    if (!m_trace->WaitForRoom(m_lastRef, m_clock, [this] {
            m_host.PollIo(true);
            return IsLinkUp();
        }))
        throw Error_t(ErrorCode::NetworkError);
    StateChange* change = StateChange::GetNewOrThrow(StateCmd('b', static_cast<int32_t>(signs)));
    if (!m_trace->WriteChange(m_lastRef, m_line, SpeedShare() * m_moveVel, change))
        change->Dispose();
}

void PositionStreamer::SendPosition(const AxisCounts& counts, Mode mode)
{
    if (mode == Final && (counts == m_lastCounts || m_stopping))
        return;
    m_lastCounts = counts;
    ThrowIfLinkLost();
    ++m_sincePoll;
    for (;;) {
        const int level = mode == Homing ? (m_bufLevel & 0x7FFF) : m_bufLevel;
        // With the link's window full the position waits here, polling,
        // rather than inside the driver where a starving module goes unseen.
        if (level < m_bufLimit && !m_module.LinkBusy()) {
            int newLevel = 0;
            m_drvOk = m_module.SetPosition(counts.Data(), m_axesPerPos, &m_lastRef, &newLevel);
            if (!m_drvOk) {
                LogMessage(0x41, "NextPosition SetPosition error");
                break;
            }
            m_bufLevel = newLevel;
            m_lastPositionRef = m_lastRef;
            if (m_sincePoll >= PollEvery) {
                m_sincePoll = 0;
                m_host.PollIo(false);
                m_host.Wait(m_clock, PollPauseMicros);
            }
            if (m_sinceTrace == 0 && m_trace != nullptr)
                m_trace->WriteChange(m_lastRef, m_line, SpeedShare() * m_moveVel, nullptr);
            if (++m_sinceTrace >= TraceEvery)
                m_sinceTrace = 0;
            return;
        }
        LogMessage(0x44, "NextPosition Sleep (40)");
        m_host.Wait(m_clock, FullWaitMicros);
        m_host.CheckBreak();
        m_host.PollIo(true);
        if (!m_drvOk)
            break;
        // A link given up lowers the level no more: the wait would never end.
        ThrowIfLinkLost();
    }
    CheckDriverResult();
}

void PositionStreamer::PushChangeQueue()
{
    if (m_trace != nullptr && !m_changeQueue.IsEmpty())
        m_trace->WriteList(m_lastRef, m_line, SpeedShare() * m_moveVel, &m_changeQueue);
}

void PositionStreamer::ChangeVelocity(double velocity)
{
    double v = velocity;
    if (v > m_curVmax) {
        LogMessage(0x41, "ChangeVelocity !!! v=%f max=%f", v, m_curVmax);
        v = m_curVmax;
    }
    if (v == m_curVel)
        return;
    if (v == 0.0) {
        // The short rest to the end point takes one tick at a lower velocity;
        // not behind the knife filter, which still holds the cut's last ticks
        // and would let all of them go at it.
        const double d = (m_planPos - m_lastPoint).Length();
        if (d > PositionTolerance() && m_curVel > 0.0 && !m_knifeMode) {
            const double e = d / (m_curVel * Tick);
            if (e < 0.99) {
                m_drvOk = m_module.SetVelocity(m_curVel * e);
                CheckDriverResult();
            }
        }
        NextPosition(m_planPos, Final);
        m_carry = 0.0;
    }
    LogMessage(0x43, "ChangeVelocity %f", v);
    // While moving with the backlash filter on, the new velocity goes out
    // through the filter's delay, in step with the positions it smooths.
    if (v == 0.0 || m_curVel == 0.0 || (!m_backlashFiltered && !m_knifeMode)) {
        m_drvOk = m_module.SetVelocity(v);
        if (m_drvOk && v > 0.0 && m_host.TakeThcActivated()) {
            // The torch-height control regulates against the cut's velocity.
            const int32_t raw = m_module.VelocityToRaw(v);
            LogMessage(0x43, "NomVelocity THC %x", static_cast<unsigned>(raw));
            m_drvOk = m_module.SetParameter(ThcNominalVelocityParameter, &raw, 1);
        }
        CheckDriverResult();
    }
    m_curVel = v;
}

void PositionStreamer::StartNewPolyLine(double acc, double vmax, double filterTime, bool filterChanged)
{
    if (filterChanged) {
        m_filterTime = filterTime;
        m_curAcc = 0.0; // forces the acceleration command
    }
    m_host.PolyLineStarting();
    ChangeAcceleration(acc, vmax);
    if (m_curVel > 0.0)
        ChangeVelocity(0.0);
    LogMessage(0x804, "StartNewPolyLine !");
    m_carry = 0.0;
}

void PositionStreamer::ChangeAcceleration(double acc, double vmax)
{
    if (acc == m_curAcc && vmax <= m_curVmax)
        return;
    ChangeVelocity(0.0);
    WaitStop();
    if (m_drvOk) {
        m_drvOk = m_module.SetAcceleration(acc, vmax, m_filterTime, MinStopAccelXYZ());
        LogMessage(0x43, "ChangeAcceleration a=%f vmax=%f filterTime=%f", acc, vmax, m_filterTime);
        CheckDriverResult();
    }
    m_curAcc = acc;
    m_curVmax = vmax;
}

void PositionStreamer::WaitStop()
{
    // The module takes a new acceleration only once its queue has run empty.
    while (m_drvOk && m_bufLevel > 0) {
        ThrowIfLinkLost();
        m_host.PollIo(true);
        if (m_bufLevel > 0)
            m_host.Wait(m_clock, FullWaitMicros);
        m_host.CheckBreak();
    }
}

void PositionStreamer::CheckDriverResult()
{
    if (m_drvOk)
        return;
    if (m_linkUp) {
        LogMessage(0x21, "network communication error");
        // The host takes the link down with everything that goes with it
        // (homing forgotten, the operator told).
        m_host.LinkFailed();
        m_linkUp = false;
    }
}

void PositionStreamer::ThrowIfLinkLost() const
{
    if (!IsLinkUp())
        throw Error_t(ErrorCode::NetworkError);
}
