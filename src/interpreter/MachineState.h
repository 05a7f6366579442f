#pragma once

#include "coordinates/Transformation.h"
#include "foundation/AxisVector.h"
#include "foundation/SeqLocked.h"
#include "foundation/XyzVector.h"
#include "interpreter/G92Shift.h"
#include "interpreter/MachineStateBit.h"
#include "parameters/AxisParams.h"
#include "parameters/Parameters.h"
#include "parameters/TransformNodeSet.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

class AxisParameters;

class ActualPositionSource;

// The modal state of a machine ("Real", "Sim", "Lookahead") or of an
// interpreter's view (".parser", ".temp" copies): every # variable, the
// selected work offset with its transformation, the work position, the tool,
// the mode bits and the program line reached.
//
// One thread changes a state; the GUI thread reads it for display. Words and
// flags are atomic, the position (written per line) is a sequence-locked copy
// and the other vectors and the name are copied under a lock, so a reader
// sees each field whole.
class MachineState : public Parameters {
public:
    explicit MachineState(const std::string& name);
    // Which work nodes a copy selects: those of its source (the machine's
    // shared ones, or the source's own), or copies of them made now that are
    // its own and those of the copies made from it: a run that only follows
    // the program (a preview) on another thread then writes nothing that
    // the window or the machine reads.
    enum class Nodes { OfSource, Own };
    // A copy of source named source's name followed by suffix.
    MachineState(const MachineState& source, const std::string& suffix, Nodes nodes = Nodes::OfSource);
    ~MachineState() override;

    MachineState(const MachineState&) = delete;
    MachineState& operator=(const MachineState&) = delete;

    // The process-wide states. The main window runs the simulation and the
    // real machine alike on Sim: that is the state stored and restored.
    static MachineState& Real();
    static MachineState& Sim();

    // Brings this state up to date with source; keeps name, line, soft limits,
    // level and local variables.
    void Merge(const MachineState& source);
    // What copying this state and merging the unchanged copy back does,
    // without the copy: the work offsets recomputed and the transformation
    // re-selected twice, so the position is rounded the same way.
    void ReselectAsCopiedBack();
    std::string GetName() const;
    void SetName(const std::string& name);

    // --- Work offsets and transformations ---
    int GetCurrTransNum() const { return m_currTrans.load(); }
    void SetCurrTransNum(int n);
    // Re-selects the transformation; the machine position stays where it is.
    // publish: false when another re-selection follows at once, so that other
    // threads see only the last.
    void SetCurrTransNum(bool publish = true);
    void SetCurrTransLevel(bool global, bool reset);
    // Back at the global level with the shared work nodes as they stand: for a
    // run that only follows the program (preview, scan), which must not write
    // the machine's offsets into them.
    void AdoptGlobalLevel();
    bool IsTransLevelGlobal() const { return m_globalLevel.load(); }
    void ClearTransformations();
    void SetCurrOffsetFromFile(int n);
    void SetCurrOffsetVec(const AxisVector& offset);
    void SetCurrOffsetGlobal(AxisVector offset);
    void PutCurrOffsetToFile();
    // Writes the work offsets of this thread's settings to the parameter table.
    static void SaveOffsetsToFile();
    void UpdateOffset();
    // G92: the current work offset takes total as its offset; the shift from the stored offset stays
    // with that work offset through tool and level changes until ClearG92Offset.
    void SetG92Offset(const AxisVector& total);
    void ClearG92Offset();
    // The G92 shift taken and given back as a whole; giving it back leaves
    // the nodes as they are.
    G92Shift GetG92Shift() const;
    void RestoreG92Shift(const G92Shift& g92);
    double GetCurrAxisOffset(int axis) const;
    // GetCurrAxisOffset and GetAxisLimits of one axis in one call, made per axis word.
    void GetAxisOffsetAndLimits(int axis, double& offset, double& min, double& max) const;
    bool TransformationIsActive() const { return m_activeTrans != nullptr && m_activeTrans->IsActive(); }
    // The owning thread's node; other threads read GetPublishedTrans.
    Transformation* GetActiveTrans() const { return m_activeTrans; }
    // A copy of the active transformation as it stood after the last change
    // of this state: what displays on other threads convert through.
    TransformationView GetPublishedTrans() const;
    // Publishes the active transformation again; for code that changes the
    // node through GetActiveTrans. This state's own changes publish themselves.
    void PublishTrans();
    void SetSurfaceMapping(bool on);
    static bool IsMappingEnabled(int workOffset);
    uint32_t GetModifiedOffsets() const { return m_modifiedOffsets.load(); }
    void ClearModifiedFlags();
    void SetOffsetChanged() { m_offsetChanged = true; }
    bool IsOffsetChanged() const { return m_offsetChanged.load(); }
    double GetSafeZ() const;

    // --- Position ---
    AxisVector GetCurrPos() const;
    void SetCurrPos(const AxisVector& pos);
    // SetCurrPos for a state whose position no other thread writes (an
    // interpreter's own view): other threads may still read it. The Exchange
    // form also puts the position it replaces in replaced (one write for both).
    void SetOwnCurrPos(const AxisVector& pos);
    void ExchangeOwnCurrPos(const AxisVector& pos, AxisVector& replaced);
    XyzVector GetStartPoint() const;
    int GetStartKind() const;
    void SetStartPoint(const XyzVector& point, int kind);

    // --- Tool ---
    int GetCurrTool() const { return m_currTool.load(); }
    int GetCurrToolPlace() const { return m_currToolPlace.load(); }
    double GetToolLength() const { return m_toolLength.load(); }
    void SetCurrTool(int tool, int place, double length);
    void UpdateToolOffset();
    void SetToolOffset(const XyzVector& offset, int altZAxis);
    void EnableToolOffset(bool on);
    bool IsToolOffsetOn() const { return m_toolOffsetOn.load(); }
    XyzVector GetToolOffset() const;
    int GetToolAxis() const { return m_toolAxis.load(); }
    void AddToolOffset(AxisVector& position) const;
    void SubtractToolOffset(AxisVector& position) const;
    void SwapToolAxis(AxisVector& position) const;
    // Changes whenever the tool offset that the axis limits include changes;
    // a value is never used again, by this state or another.
    uint64_t GetLimitsEpoch() const { return m_limitsEpoch.load(std::memory_order_relaxed); }
    double GetAxisMin(int axis) const;
    double GetAxisMax(int axis) const;
    // GetAxisMin and GetAxisMax at one reading of the settings: of one axis,
    // of X, Y and Z.
    void GetAxisLimits(int axis, double& min, double& max) const;
    void GetXyzLimits(double min[3], double max[3]) const;
    void ClipToAxisLimits(int axis, double& value) const;

    // The timer is the spindle's (TheToolUseTimer), shared by every state;
    // whether it counts (#928 set) is read from the state asked.
    static void StartToolUseTimer();
    void StopToolUseTimer() const;
    double GetToolUseTime() const;
    static void SetToolUseTime(double minutes);
    // Set while the machine's tool is a knife that turns along the cut.
    bool IsTangentialMode() const { return m_tangentialMode.load(); }
    void SetTangentialMode(bool on) { m_tangentialMode = on; }

    // --- Modes and flags ---
    bool GetModeBit(int n) const { return n >= 0 && n < 32 && (m_modeBits.load() >> n & 1u) != 0; }
    // The V word as the last sync left it, for the window's thread: the
    // worker copies the variables into this state meanwhile. NaN until the
    // first sync, when only the window's thread has set it.
    void PublishLetterV() { m_publishedV.store(GetLetterVar('V')); }
    double PublishedLetterV() const { return m_publishedV.load(); }
    void SetModeBit(int n, bool on);
    void ClearModeBit(int n);
    uint32_t GetModeBits() const { return m_modeBits.load(); }
    void SetModeBits(uint32_t bits) { m_modeBits = bits; }
    bool GetBacklashSign(int channel) const;
    uint32_t GetBacklashSigns() const { return m_backlashSigns.load(); }
    void SetBacklashOffset(uint32_t mask) { m_backlashSigns = mask; }
    void EnableSoftLimits(bool on) { m_softLimits = on; }
    bool SoftLimitsEnabled() const { return m_softLimits.load(); }
    int GetCurrLine() const { return m_currLine.load(); }
    // Set per line: a plain release store, not a full fence.
    void SetCurrLine(int line) { m_currLine.store(line, std::memory_order_release); }

    // --- Variable file ---
    void StoreStateVars();
    void SaveStateToVarFile();
    void LoadStateFromVarFile();

    void LogZ(const char* label) const;
    // The machine's actual position for LogZ; not owned, may be null. Copies keep it.
    void BindActualPosition(const ActualPositionSource* source) { m_actualPosition = source; }

private:
    // A soft limit of axis (MinPosition or MaxPosition), with the tool offset.
    double AxisLimit(int axis, double AxisParams::*limit) const;
    void AxisLimits(const AxisParameters& p, int axis, double& min, double& max) const;
    class StateToolUseTime;

    Transformation* SharedTrans(int workOffset) const;
    Transformation* RootTrans() const;
    void TakeFields(const MachineState& source);
    void StorePos(const AxisVector& pos);
    void NewLimitsEpoch();
    // The stored offset of work offset n (1 to 6) with the tool length when G43 is on.
    AxisVector StoredOffset(int n) const;

    // Guards the vectors and the name against a torn read by another thread;
    // the owning thread reads them without it.
    mutable std::mutex m_valueLock;

    SeqLocked<AxisVector> m_currPos;
    // The start of the arc in progress: written per arc by the thread that
    // runs the moves, and copied now and then by another (a run-from scan).
    struct StartPoint {
        XyzVector point;
        int32_t kind = 0;
        int32_t unused = 0;
    };
    SeqLocked<StartPoint> m_start;
    Transformation* m_activeTrans = nullptr;
    TransformationView m_publishedTrans; // under m_valueLock
    const ActualPositionSource* m_actualPosition = nullptr;
    std::atomic<bool> m_tangentialMode{false};
    std::atomic<uint32_t> m_modeBits{0};
    std::atomic<double> m_publishedV{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<int> m_currTrans{0};
    std::atomic<int> m_currTool{0};
    std::atomic<int> m_currToolPlace{0};
    std::atomic<uint32_t> m_modifiedOffsets{0};
    std::atomic<double> m_toolLength{0.0};
    std::atomic<int> m_currLine{0};
    std::atomic<uint32_t> m_backlashSigns{0};
    std::string m_name;
    std::unique_ptr<StateToolUseTime> m_toolUseTime;
    std::atomic<bool> m_softLimits{true};
    std::atomic<bool> m_offsetChanged{false};
    std::atomic<bool> m_globalLevel{true};
    std::atomic<bool> m_toolOffsetOn{false};
    XyzVector m_toolOffset;
    AxisVector m_g92Shift;
    std::atomic<int> m_g92Trans{0}; // the work offset the G92 shift belongs to; 0 none
    std::atomic<int> m_toolAxis{2};
    std::atomic<uint64_t> m_limitsEpoch{0};
    // The work nodes of this state when not the machine's; declared before
    // the nodes linked below them, which go first.
    std::shared_ptr<TransformNodeSet> m_nodes;
    Transformation m_privTrans[6];
};
