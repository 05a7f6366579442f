#pragma once

#include "foundation/AxisCounts.h"
#include "foundation/AxisVector.h"
#include "interpreter/StateChangeList.h"
#include "motion/VectorFilter.h"
#include "realmachine/AxisCompensation.h"
#include "realmachine/EngraverSpindle.h"
#include "realmachine/KnifeFilter.h"
#include "realmachine/SegmentSink.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

class AxisParameters;
class Clock;
class MachineState;
class MotionModule;
class StreamHost;
class TraceBuffer;
class Transformation;

// Samples emitted segments at the distance of one 5 ms tick, carrying the
// remainder across joints so the spacing stays even, and streams the samples
// as axis counts to the motion controller, paced by its buffer level.
class PositionStreamer final : public SegmentSink {
public:
    static constexpr double Tick = 0.005;
    static constexpr int PollEvery = 20;
    static constexpr int64_t PollPauseMicros = 25000;
    static constexpr int64_t FullWaitMicros = 40000;
    static constexpr int TraceEvery = 65;
    enum Mode { Interpolated = 0, Final = 1, Homing = 2 };
    // The cut velocity the module's torch-height control regulates against.
    static constexpr uint16_t ThcNominalVelocityParameter = 5;

    PositionStreamer(MotionModule& module, StreamHost& host, Clock& clock);

    // After the module is connected: signed counts per unit of each configured axis,
    // axes per position command, the buffer limit and the reference last used.
    void Connect(const AxisVector& countsPerUnit, int axesPerPos, int bufLimit, uint16_t lastRef, TraceBuffer* trace);
    // Where the axes are now (after homing, a stop, at start-up).
    void SetPosition(const AxisVector& point);
    // The knife channel's angle counts whole turns further on, the axis stays.
    void RelabelKnife(int channel, int turns);

    void EmitSegment(const PlanSegment& segment) override;
    void PushChangeQueue() override;
    void ChangeVelocity(double velocity) override;
    void StartNewPolyLine(double acc, double vmax, double filterTime, bool filterChanged) override;
    void ChangeAcceleration(double acc, double vmax);

    // Copies: from may be the last sample, which the sampling moves on.
    void InterpolateLine(AxisVector from, AxisVector to, double start);
    void NextPosition(const AxisVector& point, Mode mode);
    void SendPosition(const AxisCounts& counts, Mode mode);
    // Without the direction offsets of backlash and pitch compensation.
    AxisCounts MachineToCounts(const AxisVector& point);
    // Backlash, pitch and machine transformation are set up here after Connect.
    AxisCompensation& GetCompensation() { return m_comp; }
    // After the compensation is set up: a reversal moves the backlash offset
    // along the ramp the axis can follow (its velocity and acceleration) instead
    // of in one tick, and velocity changes are delayed to stay in step with it.
    // False when no axis has backlash.
    bool InitBacklashFilter(const AxisParameters& params);
    // A knife cutter: the knife on channel knifeChannel (driven by configured
    // axis knifeAxis) turns smoothly within "TanStopAngle" at its speed and
    // acceleration on tangential segments; the other axes wait for it.
    // False (no filter) without a knife axis or without a turn to smooth.
    bool InitKnifeFilter(const AxisParameters& params, double stopAngle, int knifeChannel, int knifeAxis);
    const KnifeFilter& GetKnifeFilter() const { return m_knife; }
    // The state whose tool offset the streamed points carry; null for none.
    void SetToolState(const MachineState* state) { m_toolState = state; }
    // Arcs are sampled in work coordinates of this transformation; null for none.
    void SetTransformation(const Transformation* trans) { m_trans = trans; }
    AxisVector ToWork(const AxisVector& machine) override;
    AxisVector ToMachine(const AxisVector& work) override;
    // The module's feed override applies at once to every position it holds,
    // while each segment brings its own feed factor. The factor sent is the
    // smallest of the motion the module still holds, so no position runs
    // faster than its feed: a larger one waits until the module reports the
    // last position before it, a smaller one goes out at once, before the
    // first position it governs (the queued tail of the faster run then runs
    // at it too), and the queue is never held back for it.
    double GetModuleFeedFactor() const { return m_moduleFactor; }
    // The read-back: the module has executed up to ref.
    void ModuleReached(uint16_t ref);
    // The share of the planned velocity the path runs at without override.
    double SpeedShare() const { return std::min(1.0, m_feedFactor); }
    // After the module's queue was discarded: it stands at point, and the
    // next trace entry goes with ref, the last reference it executed.
    void ResetAfterClear(const AxisVector& point, uint16_t ref);
    // A queue-synced record (output, PWM) behind the motion sent so far: it
    // takes the next reference. standstill: a velocity of 0 goes out behind
    // it, so the motion first runs to the end point of its segment (else the
    // record would act up to one tick early) and the next position sends its
    // velocity again.
    bool SendReferenced(const std::function<bool(uint16_t* reference)>& send, bool standstill)
    {
        if (standstill && IsLinkUp())
            ChangeVelocity(0.0);
        const bool ok = send(&m_lastRef);
        if (standstill)
            m_curVel = 0.0;
        return ok;
    }
    // A break took the feed away: the velocity sent last no longer holds.
    void ForgetVelocity() { m_curVel = 0.0; }
    // The next polyline sends its acceleration and blend time again.
    void ForgetAcceleration() { m_curAcc = -1.0; }

    // State changes that go with the next segment's first reference.
    StateChangeList& GetChangeQueue() { return m_changeQueue; }
    // A poll ran: the pause after the next 20 positions counts from here, so
    // that a motion starting after a wait first fills the module's queue.
    void RestartPollCount() { m_sincePoll = 0; }
    // The poll's report of the module's queue (bit 15 a module warning).
    void SetBufferLevel(int level) { m_bufLevel = level; }
    // A break is being taken: the final point of the motion is not sent.
    void SetBreakPending(bool pending) { m_stopping = pending; }
    bool IsLinkUp() const { return m_linkUp.load(std::memory_order_acquire); }
    void SetLinkState(bool up) { m_linkUp.store(up, std::memory_order_release); }
    // False once a driver call failed.
    bool IsDriverOk() const { return m_drvOk; }
    double GetCarry() const { return m_carry; }
    const AxisCounts& GetLastCounts() const { return m_lastCounts; }
    uint16_t GetLastRef() const { return m_lastRef; }
    // The reference of the last position sent; records behind it (outputs,
    // PWM) take later ones.
    uint16_t GetLastPositionRef() const { return m_lastPositionRef; }
    double GetCurrentVelocity() const { return m_curVel; }

private:
    void MakeLinearMove(const PlanSegment& segment);
    void MakeCircularMove(const PlanSegment& segment);
    void FillGap(const AxisVector& segmentStart, double step);
    void WaitStop();
    // The segment about to be sampled runs with factor.
    void BeginFeedFactor(double factor);
    // Drops the runs the module has passed; true when the module's factor changed.
    bool UpdateModuleFactor();
    void CheckDriverResult();
    // Every wait on the module ends here once the link is given up.
    void ThrowIfLinkLost() const;
    void TraceBacklashSigns(uint32_t signs);
    // Sends counts plus the filtered direction offset; the final point is
    // sent again until the filter has settled.
    void SendFiltered(const AxisCounts& counts, const AxisCounts& offset, Mode mode);
    // Direction offsets (backlash, pitch) added, then sent.
    void SendCompensated(const AxisCounts& counts, Mode mode);
    // The knife filter's part of NextPosition: a final point drains it.
    void SendThroughKnife(const AxisCounts& counts, Mode mode);
    void SendKnifeVelocity();
    // A tangential segment: the knife's angle is counted in the turn that
    // lies within half a turn of c, so it never turns the long way.
    void BringKnifeNear(double c);

    MotionModule& m_module;
    StreamHost& m_host;
    Clock& m_clock;
    TraceBuffer* m_trace = nullptr;
    StateChangeList m_changeQueue;
    AxisCompensation m_comp;
    VectorFilter m_backlashFilter;
    bool m_backlashFiltered = false;
    KnifeFilter m_knife;
    int m_knifeChannel = -1;
    bool m_knifeMode = false;            // the segment being sampled is tangential
    EngraverSpindle::Ramp m_spindleRamp; // goes out with the next position
    const MachineState* m_toolState = nullptr;
    const Transformation* m_trans = nullptr;
    int m_axesPerPos = 4;
    int m_bufLimit = 400;
    int m_bufLevel = 0;
    uint16_t m_lastRef = 0;
    uint16_t m_lastPositionRef = 0;
    bool m_drvOk = true;
    std::atomic<bool> m_linkUp{true}; // read by the GUI thread
    bool m_stopping = false;          // a break is being taken: the final point is not sent
    AxisVector m_lastPoint;
    AxisVector m_planPos;
    AxisCounts m_lastCounts;
    double m_carry = 0.0;
    double m_stepVel = 0.0; // velocity of the segment being sampled
    double m_moveVel = 0.0;
    double m_curVel = 0.0;
    double m_curAcc = 0.0;
    double m_curVmax = 0.0;
    double m_filterTime = 0.0;
    double m_feedFactor = 1.0; // of the segment being sampled
    // Runs of segments with one feed factor, oldest first, each with the
    // last position reference before it.
    struct FactorRun {
        double factor;
        uint16_t after;
    };
    std::deque<FactorRun> m_factorRuns;
    double m_moduleFactor = 1.0;
    uint16_t m_moduleRef = 0; // executed, as last read back
    int m_line = 0;
    int m_sincePoll = 0;
    int m_sinceTrace = 0;
};
