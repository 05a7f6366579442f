/*
 * Keeps position, tool, offsets and mode bits of one machine view, for the real and the simulated
 * machine and for copies of them. The work offset number selects a Transformation, one of the
 * state's six own nodes or a shared one, and the position is held in that node's work coordinates.
 * A change of node or offset goes through machine coordinates, so the machine's place stays and
 * only the numbers change. Offsets are rebuilt from axis parameters, tool length and G92 shift,
 * then published under m_valueLock. Tool offset and tool axis also shift and swap the axis limits.
 */
#include "interpreter/MachineState.h"

#include "coordinates/FitToLimits.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/ConsistencyCheck.h"
#include "interpreter/ToolUseTimer.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

constexpr int LogState = 0x1004;

// Shared by all states, so that a log line's tag points to one private node. Starting at 20 keeps
// clear of the tags 0 to 6 of the fallback nodes.
std::atomic<int> nextTransTag{20};

// One switch per work offset, index 0 for G54, shared by all states. SetCurrOffsetFromFile carries
// it into the selected node.
std::atomic<bool> mappingEnabled[6];

// Counts over all states, so two states do not get the same epoch and a changed number means
// limits have to be read again.
std::atomic<uint64_t> lastLimitsEpoch{0};

// Nodes used while the coordinates side has not given the axis parameters
// their own: a machine node with the six work offsets as children.
struct FallbackNodes {
    Transformation machine;
    Transformation work[6];
    FallbackNodes()
    {
        machine.SetTag(0);
        for (int i = 0; i < 6; ++i) {
            work[i].SetTag(i + 1);
            work[i].SetParent(&machine);
        }
    }
};

// Built on first use and then kept until the process ends, so pointers into it can be held by any
// state.
FallbackNodes& Fallback()
{
    static FallbackNodes nodes;
    return nodes;
}

Transformation* LiveMachineTrans()
{
    // The nodes have to be ensured before the axis parameters are asked for them. With the
    // fallback behind it the result is not null.
    TheSettingsStore().EnsureTransformNodes();
    if (Transformation* node = TheAxisParameters()->GetMachineNode())
        return node;
    return &Fallback().machine;
}

// A copy of the work nodes in use, live or own; none when there are no live
// nodes yet (the fallback nodes are used then).
std::shared_ptr<TransformNodeSet> CopyOfNodes(const std::shared_ptr<TransformNodeSet>& own)
{
    if (own)
        return own->Clone();
    TheSettingsStore().EnsureTransformNodes();
    if (TransformNodeSet* live = TheAxisParameters()->GetTransformNodes())
        return live->Clone();
    return nullptr;
}

// A state's own node copied from another state's, linked below parent. A
// copy between states of one node set takes the source's parent; one into
// another set never links to the source's parent, which another thread may
// be reading or changing.
void CopyNode(Transformation& node, const Transformation& source, Transformation* parent, bool sameNodes)
{
    if (sameNodes)
        node = source;
    else
        node.CopyBelow(source, parent);
}

int TruncateToInt(double v, int fallback)
{
    // The cast is undefined for a value that does not fit, so the range is tested first; NaN and
    // infinities give the fallback. The bounds lie one outside the int range and are exclusive:
    // 2147483647.9 still truncates to 2147483647, while 2147483648.0 gives the fallback.
    return std::isfinite(v) && v > INT32_MIN - 1.0 && v < INT32_MAX + 1.0 ? static_cast<int>(v) : fallback;
}

} // namespace

// #929 of a state: the spindle's timer, counted while that state has accounting on.
class MachineState::StateToolUseTime : public ToolUseTimeSource {
public:
    explicit StateToolUseTime(const MachineState& state) : m_state(state) {}
    double GetToolUseTime() override { return m_state.GetToolUseTime(); }
    // Reading goes through the state, writing does not: the timer is one for all states, so a time
    // set through one state is seen by the others.
    void SetToolUseTime(double minutes) override { MachineState::SetToolUseTime(minutes); }

private:
    const MachineState& m_state;
};

// Starts in machine coordinates, with the root node selected. The nodes are published a second
// time at the end because the publish inside ClearTransformations ran before the root was chosen.
MachineState::MachineState(const std::string& name)
    : m_name(name), m_toolUseTime(std::make_unique<StateToolUseTime>(*this))
{
    BindToolUseTime(m_toolUseTime.get());
    NewLimitsEpoch();
    for (Transformation& t : m_privTrans)
        t.SetTag(nextTransTag++);
    ClearTransformations();
    m_activeTrans = RootTrans();
    PublishTrans();
}

// Copies another state. With Nodes::Own the shared nodes are cloned, from the source's set or from
// the live one, so that later changes here do not reach the source; otherwise both states use the
// same set.
MachineState::MachineState(const MachineState& source, const std::string& suffix, Nodes nodes)
    : m_name(source.GetName() + suffix), m_toolUseTime(std::make_unique<StateToolUseTime>(*this)),
      m_nodes(nodes == Nodes::Own ? CopyOfNodes(source.m_nodes) : source.m_nodes)
{
    BindToolUseTime(m_toolUseTime.get());
    TakeFields(source);
    m_currTrans = source.m_currTrans.load();
    m_modifiedOffsets = source.m_modifiedOffsets.load();
    m_offsetChanged = source.m_offsetChanged.load();
    m_globalLevel = source.m_globalLevel.load();
    m_currLine = source.m_currLine.load();
    m_actualPosition = source.m_actualPosition;
    m_tangentialMode = source.m_tangentialMode.load();
    CopyVars(source, 0, LocalVars::Count);
    for (int i = 0; i < 6; ++i) {
        // Two states without a set compare equal as well, since both work on the live nodes. The
        // tag is set after the copy, so the node ends with a tag of its own whatever the copy
        // brought along.
        CopyNode(m_privTrans[i], source.m_privTrans[i], SharedTrans(i + 1), m_nodes == source.m_nodes);
        m_privTrans[i].SetTag(nextTransTag++);
    }
    LogMessage(LogState, "MachineState::Copy to %s from %s tag=%d", m_name.c_str(), source.GetName().c_str(),
               m_activeTrans ? m_activeTrans->GetTag() : -1);
    // Until here m_activeTrans is the source's node, taken over by TakeFields. This call converts
    // the position through it and then selects the node that belongs to this state.
    SetCurrTransNum();
}

MachineState::~MachineState() = default;

MachineState& MachineState::Real()
{
    static MachineState real("Real");
    return real;
}

MachineState& MachineState::Sim()
{
    static MachineState sim("Sim");
    return sim;
}

std::string MachineState::GetName() const
{
    // The name is returned as a copy made under the lock, because SetName may replace the string
    // from another thread.
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_name;
}

void MachineState::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_name = name;
}

AxisVector MachineState::GetCurrPos() const
{
    return m_currPos.Load();
}

void MachineState::SetCurrPos(const AxisVector& pos)
{
    StorePos(pos);
}

void MachineState::SetOwnCurrPos(const AxisVector& pos)
{
    m_currPos.StoreAsOnlyWriter(pos);
}

void MachineState::ExchangeOwnCurrPos(const AxisVector& pos, AxisVector& replaced)
{
    m_currPos.ExchangeAsOnlyWriter(pos, replaced);
}

void MachineState::StorePos(const AxisVector& pos)
{
    m_currPos.Store(pos);
}

XyzVector MachineState::GetStartPoint() const
{
    return m_start.Load().point;
}

int MachineState::GetStartKind() const
{
    return m_start.Load().kind;
}

XyzVector MachineState::GetToolOffset() const
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_toolOffset;
}

// Takes over the values common to copying and merging. The source's values are read first and
// stored afterwards, so the two locks are not held together and two states taking from each other
// cannot block one another.
void MachineState::TakeFields(const MachineState& source)
{
    const AxisVector pos = source.GetCurrPos();
    const StartPoint start = source.m_start.Load();
    const XyzVector toolOffset = source.GetToolOffset();
    AxisVector g92Shift;
    {
        std::lock_guard<std::mutex> lock(source.m_valueLock);
        g92Shift = source.m_g92Shift;
    }
    {
        std::lock_guard<std::mutex> lock(m_valueLock);
        m_toolOffset = toolOffset;
        m_g92Shift = g92Shift;
    }
    m_start.Store(start);
    m_currPos.Store(pos);
    m_g92Trans = source.m_g92Trans.load();
    // Only borrowed: it still points at a node of the source. The caller has to end with
    // SetCurrTransNum, which needs this node to convert the position and then replaces it.
    m_activeTrans = source.m_activeTrans;
    m_modeBits = source.m_modeBits.load();
    m_currTool = source.m_currTool.load();
    m_currToolPlace = source.m_currToolPlace.load();
    m_toolLength = source.m_toolLength.load();
    m_backlashSigns = source.m_backlashSigns.load();
    m_toolOffsetOn = source.m_toolOffsetOn.load();
    m_toolAxis = source.m_toolAxis.load();
    // The limits depend on the tool offset, its switch and the tool axis, all replaced above.
    NewLimitsEpoch();
}

void MachineState::NewLimitsEpoch()
{
    m_limitsEpoch.store(++lastLimitsEpoch, std::memory_order_relaxed);
}

// Brings the result of another state into this one. Position, tool and mode are replaced, while
// the marks of changed offsets are added to those already here, so a change not yet handled is not
// lost.
void MachineState::Merge(const MachineState& source)
{
    if (&source == this)
        return;
    const uint32_t oldSigns = m_backlashSigns.load();
    LogMessage(LogState, "Backlash Merge old %x", oldSigns);
    if (oldSigns != source.m_backlashSigns.load())
        LogMessage(LogState, "Backlash Merge Change!!!");
    TakeFields(source);
    m_currTrans = source.m_currTrans.load();
    LogMessage(LogState, "Backlash Merge new %x", m_backlashSigns.load());
    m_modifiedOffsets |= source.m_modifiedOffsets.load();
    if (source.m_offsetChanged)
        m_offsetChanged = true;
    CopyVars(source, 0, 0);
    for (int i = 0; i < 6; ++i) {
        // The node keeps its own tag over the copy, so the log goes on naming it as before.
        const int tag = m_privTrans[i].GetTag();
        CopyNode(m_privTrans[i], source.m_privTrans[i], SharedTrans(i + 1), m_nodes == source.m_nodes);
        m_privTrans[i].SetTag(tag);
    }
    // The source's name is copied under its lock: only for a log that is kept.
    if (LogFilter::Pass(LogState)) {
        const XyzVector start = GetStartPoint();
        LogMessage(LogState, "Merge() target=%s from=%s start=(%f,%f,%f)", m_name.c_str(), source.GetName().c_str(),
                   start[0], start[1], start[2]);
        LogMessage(LogState, "MachineState::Merge to %s from %s tag=%d", m_name.c_str(), source.GetName().c_str(),
                   m_activeTrans ? m_activeTrans->GetTag() : -1);
    }
    SetCurrTransNum();
}

void MachineState::ReselectAsCopiedBack()
{
    SetCurrTransNum(false);
    bool rebuilt = false;
    // Recompute stands on the left of the || so that it runs for all six nodes; the other way
    // round, the first rebuilt node would end the work for the rest.
    for (Transformation& t : m_privTrans)
        rebuilt = t.Recompute() || rebuilt;
    // With no node rebuilt, selecting again would only take the position
    // to the machine and back through the same transformation.
    if (rebuilt)
        SetCurrTransNum();
    else
        PublishTrans();
}

// Looks for the node of work offset 1 to 6 in the state's own set, then among the live nodes, then
// in the fallback, so the result is not null. The number is not checked here.
Transformation* MachineState::SharedTrans(int workOffset) const
{
    if (m_nodes)
        if (Transformation* node = m_nodes->Get(TransformNodeSet::FirstWorkNode + workOffset - 1))
            return node;
    TheSettingsStore().EnsureTransformNodes();
    if (Transformation* node = TheAxisParameters()->GetWorkNode(workOffset - 1))
        return node;
    return &Fallback().work[workOffset - 1];
}

Transformation* MachineState::RootTrans() const
{
    if (m_nodes)
        if (Transformation* node = m_nodes->Get(TransformNodeSet::MachineNode))
            return node;
    return LiveMachineTrans();
}

// Selects work offset n, 0 for G53 and 1 to 6 for G54 to G59. The number already in use does
// nothing, not even after a change of level; that needs the overload with the bool, which selects
// anew.
void MachineState::SetCurrTransNum(int n)
{
    if (!ConsistencyCheck(n >= 0 && n <= 6, "SetCurrTransNum", "index >= 0 && index <= 6"))
        return;
    if (n != m_currTrans.load()) {
        m_currTrans = n;
        SetCurrTransNum();
    }
}

// Selects the node for the current number and level, keeping the machine position. With plain
// offsets, work position 10 under offset 100 is machine 110; under a new offset 50 it becomes 60.
// Without a former node the position is taken as machine coordinates.
void MachineState::SetCurrTransNum(bool publish)
{
    const AxisVector pos = m_currPos.Load();
    // Has to be worked out before m_activeTrans changes, as only the old node knows what the
    // stored position means.
    const AxisVector machine = m_activeTrans ? m_activeTrans->WorkToMachine(pos) : pos;
    const int n = m_currTrans.load();
    if (n == 0)
        m_activeTrans = RootTrans();
    else if (m_globalLevel)
        m_activeTrans = SharedTrans(n);
    else
        m_activeTrans = &m_privTrans[n - 1];
    LogMessage(LogState, "SetCurrTransNum tag=%d", m_activeTrans->GetTag());
    // Recompute comes before the mode bits and the conversion, which both read the node's computed
    // state.
    m_activeTrans->Recompute();
    SetModeBit(MsbRotation, m_activeTrans->IsRotated());
    SetModeBit(MsbScaling, m_activeTrans->IsScaled());
    SetModeBit(MsbSurfaceMapping, m_activeTrans->IsSurfaceMapped());
    StorePos(m_activeTrans->MachineToWork(machine));
    SetVar(SysVar::WorkOffsetNumber, n);
    LogMessage(LogState, "SetCurrTransNum view=%s G%d MDI=%d", m_name.c_str(), 53 + n, m_globalLevel.load() ? 1 : 0);
    if (publish)
        PublishTrans();
}

TransformationView MachineState::GetPublishedTrans() const
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_publishedTrans;
}

void MachineState::PublishTrans()
{
    // The view is built before the lock is taken, so readers wait only for the assignment.
    const TransformationView view = m_activeTrans ? TransformationView(*m_activeTrans) : TransformationView();
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_publishedTrans = view;
}

// Switches between the state's own nodes and the shared ones. Going to the shared level also loads
// the offset in use from the axis parameters.
void MachineState::SetCurrTransLevel(bool global, bool reset)
{
    const int n = m_currTrans.load();
    // Read before m_globalLevel is overwritten: only a change from own to shared level writes
    // back, and G53 has no own node.
    const bool writeBack = !m_globalLevel && global && n > 0;
    m_globalLevel = global;
    LogMessage(LogState, "### SetCurrTransLevel %s glob=%d res=%d", m_name.c_str(), global ? 1 : 0, reset ? 1 : 0);
    LogZ("### SetCurrTransLevel");
    if (reset)
        ClearTransformations();
    LogZ("### SetCurrTransLevel 2");
    // SetCurrOffsetFromFile below would not change the node, since the number stays the same. This
    // call does it for the new level.
    SetCurrTransNum();
    LogZ("### SetCurrTransLevel 3");
    if (global)
        SetCurrOffsetFromFile(n);
    // Runs after the offset was loaded, so the own node receives tool length and G92 shift along
    // with the stored offset.
    if (writeBack)
        m_privTrans[n - 1].SetOffset(SharedTrans(n)->GetTotalOffset());
    LogZ("### SetCurrTransLevel 4");
    PublishTrans();
}

// Goes to the shared level without loading from the axis parameters: the shared node's offset is
// taken as it stands.
void MachineState::AdoptGlobalLevel()
{
    LogMessage(LogState, "### AdoptGlobalLevel %s", m_name.c_str());
    const int n = m_currTrans.load();
    const bool writeBack = !m_globalLevel && n > 0;
    m_globalLevel = true;
    SetCurrTransNum();
    // The own node of the offset in use starts the next run from the machine's offset, as after
    // SetCurrTransLevel; the program's shifts stay behind.
    if (writeBack)
        m_privTrans[n - 1].SetOffset(SharedTrans(n)->GetTotalOffset());
}

void MachineState::ClearTransformations()
{
    LogMessage(LogState, "ClearTransformations %s.trans3", m_name.c_str());
    for (int i = 0; i < 6; ++i) {
        m_privTrans[i].Clear();
        // The own node hangs below the shared node of the same number, found anew here in case the
        // set in use has changed.
        m_privTrans[i].SetParent(SharedTrans(i + 1));
    }
    PublishTrans();
}

// Rebuilds the offset of work offset n from the axis parameters in memory and makes it the
// selected one. For G53 the variables are filled from an untouched vector, and tool offset and
// mapping go off.
void MachineState::SetCurrOffsetFromFile(int n)
{
    if (!ConsistencyCheck(n >= 0 && n <= 6, "SetCurrOffsetFromFile", "index >= 0 && index <= 6"))
        return;
    SetCurrTransNum(n);
    AxisVector offset;
    if (n >= 1)
        offset = TheAxisParameters()->WorkOffset[n - 1];
    LogMessage(LogState, "SetCurrOffsetFromFile %s G%d X%1.3f Y%1.3f Z%1.3f", GetName().c_str(), 53 + n, offset[0],
               offset[1], offset[2]);
    LogMessage(LogState, "SetCurrOffsetFromFile trans tag=%d", m_activeTrans->GetTag());
    // The variables show the stored offset alone. With stored Z 100, tool length 50 under G43 and
    // a G92 shift of -20, the variable holds 100 and the node gets 130.
    for (int i = 0; i < 9; ++i)
        SetVar(SysVar::WorkOffset + i, offset[i]);
    if (n >= 1) {
        offset = StoredOffset(n);
        if (GetModeBit(MsbToolLengthComp))
            LogMessage(LogState, "  +G43 offset len=%1.3f Z=%1.3f", m_toolLength.load(), offset[2]);
        // The shift counts only for the work offset it was made in; others load without it.
        if (n == m_g92Trans.load()) {
            std::lock_guard<std::mutex> lock(m_valueLock);
            offset += m_g92Shift;
        }
        SetCurrOffsetVec(offset);
    }
    EnableToolOffset(n >= 1);
    // This comes after SetCurrOffsetVec has published the node, so the mapping flag needs the
    // publish at the end to be seen.
    m_activeTrans->SetMapping(n >= 1 && mappingEnabled[n - 1].load());
    SetModeBit(MsbSurfaceMapping, m_activeTrans->IsSurfaceMapped());
    LogMessage(LogState, "  Mapping mapIsEnable=%d flag=%d", n >= 1 && mappingEnabled[n - 1].load() ? 1 : 0,
               GetModeBit(MsbSurfaceMapping) ? 1 : 0);
    PublishTrans();
}

// The offset of G54 to G59 with the tool length on Z while G43 is on. The number must be 1 to 6,
// as it indexes the table unchecked.
AxisVector MachineState::StoredOffset(int n) const
{
    AxisVector offset = TheAxisParameters()->WorkOffset[n - 1];
    if (GetModeBit(MsbToolLengthComp))
        offset[2] += m_toolLength;
    return offset;
}

void MachineState::SetG92Offset(const AxisVector& total)
{
    const int n = m_currTrans.load();
    if (!ConsistencyCheck(n > 0, "SetG92Offset", "currTrans > 0", "G53 has no offset to shift"))
        return;
    {
        std::lock_guard<std::mutex> lock(m_valueLock);
        // The difference is kept, not the total, so the shift outlives a new tool length or stored
        // offset. Stored Z 100 and total 130 give 30; if the stored value becomes 110, the next
        // load gives 140.
        m_g92Shift = total - StoredOffset(n);
    }
    m_g92Trans = n;
    LogMessage(LogState, "SetG92Offset view=%s G%d X%1.3f Y%1.3f Z%1.3f", m_name.c_str(), 53 + n, total[0], total[1],
               total[2]);
    SetCurrOffsetVec(total);
}

// Forgets the shift only. The node keeps its offset until the next load, for example by
// UpdateOffset.
void MachineState::ClearG92Offset()
{
    m_g92Trans = 0;
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_g92Shift = AxisVector();
}

G92Shift MachineState::GetG92Shift() const
{
    G92Shift g92;
    g92.workOffset = m_g92Trans.load();
    std::lock_guard<std::mutex> lock(m_valueLock);
    g92.shift = m_g92Shift;
    return g92;
}

// Puts back what GetG92Shift returned. The selected node is not touched; the shift counts from the
// next load of its work offset.
void MachineState::RestoreG92Shift(const G92Shift& g92)
{
    m_g92Trans = g92.workOffset;
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_g92Shift = g92.shift;
}

void MachineState::UpdateOffset()
{
    LogMessage(LogState, "MachineState::UpdateOffset()");
    SetCurrOffsetFromFile(m_currTrans.load());
}

// Gives the selected node a new offset and restates the position for the same machine place. The
// offset is the full one, tool length and G92 shift included.
void MachineState::SetCurrOffsetVec(const AxisVector& offset)
{
    const int n = m_currTrans.load();
    LogMessage(LogState, "SetCurrOffsetVec view=%s G%d X%1.3f Y%1.3f Z%1.3f", m_name.c_str(), 53 + n, offset[0],
               offset[1], offset[2]);
    if (!ConsistencyCheck(n > 0, "SetCurrOffsetVec", "currTrans > 0", "G53 must not be altered"))
        return;
    const AxisVector pos = m_currPos.Load();
    LogMessage(LogState, "SetCurrOffsetVec currPos= X%1.3f Y%1.3f Z%1.3f", pos[0], pos[1], pos[2]);
    // The order matters: to machine through the old offset, back through the new one. Work
    // position 10 under offset 100 is machine 110, and under offset 120 it reads -10.
    const AxisVector machine = m_activeTrans->WorkToMachine(pos);
    m_activeTrans->SetOffset(offset);
    const AxisVector moved = m_activeTrans->MachineToWork(machine);
    StorePos(moved);
    LogMessage(LogState, "SetCurrOffsetVec newPos= X%1.3f Y%1.3f Z%1.3f", moved[0], moved[1], moved[2]);
    LogMessage(LogState, "SetCurrOffsetVec ###ActToolLen=%1.3f", m_toolLength.load());
    LogMessage(LogState, "SetCurrOffsetVec ###OffsetZ=%1.3f", m_activeTrans->GetTotalOffset()[2]);
    PublishTrans();
}

void MachineState::SetCurrOffsetGlobal(AxisVector offset)
{
    SetCurrOffsetVec(offset);
    const int n = m_currTrans.load();
    if (n > 0) {
        // The node works with the tool length, the variables without it, as in
        // SetCurrOffsetFromFile.
        if (GetModeBit(MsbToolLengthComp))
            offset[2] -= m_toolLength;
        // Bit n stands for work offset n, so G56 sets bit 3, value 8; bit 0 is not used, as G53
        // cannot be altered.
        m_modifiedOffsets |= 1u << n;
        for (int i = 0; i < 9; ++i)
            SetVar(SysVar::WorkOffset + i, offset[i]);
    }
    LogMessage(LogState, "SetCurrOffsetGlobal G%d X%1.3f Y%1.3f Z%1.3f", 53 + n, offset[0], offset[1], offset[2]);
}

void MachineState::PutCurrOffsetToFile()
{
    const int n = m_currTrans.load();
    LogMessage(LogState, "PutCurrOffsetToFile G%d", 53 + n);
    if (n > 0) {
        AxisVector offset = m_activeTrans->GetTotalOffset();
        // StoredOffset adds the tool length again on loading, so it must not be saved with the
        // offset. A node at Z 150 with length 50 is stored as 100.
        if (GetModeBit(MsbToolLengthComp))
            offset[2] -= m_toolLength;
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[n - 1] = offset; });
        SaveStateToVarFile();
    }
    SaveOffsetsToFile();
}

void MachineState::SaveOffsetsToFile()
{
    const std::shared_ptr<const AxisParameters> axes = TheAxisParameters();
    // The guard is held over filling and writing the table, so no other holder of it can change
    // the table in between. A failed write is reported, and the offsets stay in memory.
    std::lock_guard<std::mutex> lock(ParameterTableFile.Guard());
    axes->SaveOffsets(ParameterTableFile);
    if (!ParameterTableFile.Write())
        ReportWriteFailure(ParameterTableFile.GetName(), TextMark("The work offsets hold until the program ends."));
}

double MachineState::GetCurrAxisOffset(int axis) const
{
    // The check only reports: the offset is returned even while a transformation is active. An
    // axis outside 0 to 8 gives 0.
    ConsistencyCheck(!TransformationIsActive(), "GetCurrAxisOffset", "!TransformationIsActive ()");
    if (axis < 0 || axis > 8)
        return 0.0;
    return m_activeTrans->GetTotalOffset(axis);
}

void MachineState::SetSurfaceMapping(bool on)
{
    const int n = m_currTrans.load();
    LogMessage(LogState, "SetSurfaceMapping G%d on=%d", 53 + n, on ? 1 : 0);
    // Records the switch only. The node takes it over at the next SetCurrOffsetFromFile, and under
    // G53 the call has no effect.
    if (n > 0)
        mappingEnabled[n - 1] = on;
}

bool MachineState::IsMappingEnabled(int workOffset)
{
    return workOffset >= 1 && workOffset <= 6 && mappingEnabled[workOffset - 1].load();
}

void MachineState::ClearModifiedFlags()
{
    m_modifiedOffsets = 0;
    m_offsetChanged = false;
}

// The safe height in work coordinates, cut to what the Z axis can reach. Level 50 with offset -30
// is machine 20; with an upper limit of 10 it is cut to 10 and comes back as 40.
double MachineState::GetSafeZ() const
{
    const double offsetZ = m_activeTrans->GetTotalOffset()[2];
    double z = TheAxisParameters()->SafeZLevel + offsetZ;
    ClipToAxisLimits(2, z);
    return z - offsetZ;
}

void MachineState::SetStartPoint(const XyzVector& point, int kind)
{
    StartPoint start;
    start.point = point;
    start.kind = kind;
    // Point and kind go in with one Store, so they are not written as two separate steps.
    m_start.Store(start);
}

void MachineState::SetCurrTool(int tool, int place, double length)
{
    LogMessage(LogState, "SetCurrTool view=%s T=%d", m_name.c_str(), tool);
    m_currTool = tool;
    m_currToolPlace = place;
    m_toolLength = length;
    // The length has to be stored before this call, which adds it to Z under G43. Tool offset and
    // tool axis are not taken from the table here; UpdateToolOffset does that.
    UpdateOffset();
}

void MachineState::UpdateToolOffset()
{
    ToolRecord tool;
    // Without a table entry the former tool offset and tool axis stay in force.
    if (!TheToolTable().GetTool(tool, m_currTool.load(), m_currToolPlace.load()))
        return;
    SetToolOffset(tool.offset, tool.altZaxis);
    EnableToolOffset(m_currTrans.load() > 0);
}

void MachineState::SetToolOffset(const XyzVector& offset, int altZAxis)
{
    {
        std::lock_guard<std::mutex> lock(m_valueLock);
        m_toolOffset = offset;
    }
    // Z is set first, so a letter that no channel carries leaves the tool on Z. Values 1 to 3
    // stand for U, V and W.
    m_toolAxis = 2;
    if (altZAxis >= 1 && altZAxis <= 3) {
        const int channel = TheAxisMapping()->GetChannelOfLetter("UVW"[altZAxis - 1]);
        if (channel >= 0)
            m_toolAxis = channel;
        if (altZAxis == 3)
            LogMessage(LogState, "SetToolOffset W");
    } else {
        LogMessage(LogState, "SetToolOffset Z");
    }
    NewLimitsEpoch();
}

void MachineState::EnableToolOffset(bool on)
{
    m_toolOffsetOn = on;
    // The limits are read with or without offset and swap depending on this switch, so their epoch
    // ends with it.
    NewLimitsEpoch();
    LogMessage(LogState, "EnableToolOffset ena=%d", on ? 1 : 0);
}

void MachineState::SwapToolAxis(AxisVector& position) const
{
    // With the tool on Z both indices are 2 and the swap changes nothing.
    if (m_toolOffsetOn)
        std::swap(position[2], position[m_toolAxis.load()]);
}

// Swaps first and adds afterwards; SubtractToolOffset undoes both in reverse order. With tool axis
// 5, Z 10, channel 5 at 3 and a Z offset of 1, Z becomes 4 and channel 5 becomes 10; subtracting
// gives 3 on Z, and the swap restores 10 and 3.
void MachineState::AddToolOffset(AxisVector& position) const
{
    if (!m_toolOffsetOn)
        return;
    std::swap(position[2], position[m_toolAxis.load()]);
    for (int i = 0; i < 3; ++i)
        position[i] += m_toolOffset[i];
}

void MachineState::SubtractToolOffset(AxisVector& position) const
{
    if (!m_toolOffsetOn)
        return;
    for (int i = 0; i < 3; ++i)
        position[i] -= m_toolOffset[i];
    std::swap(position[2], position[m_toolAxis.load()]);
}

// One limit of an axis, the lower or the upper as the member pointer says. Limits are changed as
// AddToolOffset changes positions, so the two can be compared.
double MachineState::AxisLimit(int axis, double AxisParams::*limit) const
{
    if (axis < 0 || axis > 8)
        return 0.0;
    if (!m_toolOffsetOn)
        return ReadAxisParameters([&](const AxisParameters& p) { return p.Axis[axis].*limit; });
    const int toolAxis = m_toolAxis.load();
    // Z and the tool axis trade their limits: with tool axis 5, axis 2 reads those of channel 5
    // and axis 5 those of Z. The offset added below belongs to the axis asked for, not to the one
    // read.
    const int source = axis == 2 ? toolAxis : axis == toolAxis ? 2 : axis;
    // Also asked by the window and the hand-wheel readers while the worker
    // changes the tool: the offset is read under the lock it is written under.
    double offset = 0.0;
    if (axis < 3) {
        std::lock_guard<std::mutex> lock(m_valueLock);
        offset = m_toolOffset[axis];
    }
    return ReadAxisParameters([&](const AxisParameters& p) { return p.Axis[source].*limit; }) + offset;
}

// The same rule as AxisLimit for both limits at once. The caller passes the parameters, so minimum
// and maximum come from one reading of them.
void MachineState::AxisLimits(const AxisParameters& p, int axis, double& min, double& max) const
{
    if (axis < 0 || axis > 8) {
        min = max = 0.0;
        return;
    }
    if (!m_toolOffsetOn) {
        min = p.Axis[axis].MinPosition;
        max = p.Axis[axis].MaxPosition;
        return;
    }
    const int toolAxis = m_toolAxis.load();
    const int source = axis == 2 ? toolAxis : axis == toolAxis ? 2 : axis;
    const double offset = axis < 3 ? m_toolOffset[axis] : 0.0;
    min = p.Axis[source].MinPosition + offset;
    max = p.Axis[source].MaxPosition + offset;
}

void MachineState::GetAxisLimits(int axis, double& min, double& max) const
{
    // The limits leave through the references; the 0 is only the lambda's return value.
    ReadAxisParameters([&](const AxisParameters& p) { return AxisLimits(p, axis, min, max), 0; });
}

// Per axis word, per move: the small calls are taken in.
[[gnu::flatten]] void MachineState::GetAxisOffsetAndLimits(int axis, double& offset, double& min, double& max) const
{
    offset = GetCurrAxisOffset(axis);
    ReadAxisParameters([&](const AxisParameters& p) { return AxisLimits(p, axis, min, max), 0; });
}

[[gnu::flatten]] void MachineState::GetXyzLimits(double min[3], double max[3]) const
{
    // One reading serves all three axes, so a parameter change cannot fall between them.
    ReadAxisParameters([&](const AxisParameters& p) {
        for (int axis = 0; axis < 3; ++axis)
            AxisLimits(p, axis, min[axis], max[axis]);
        return 0;
    });
}

double MachineState::GetAxisMin(int axis) const
{
    return AxisLimit(axis, &AxisParams::MinPosition);
}

double MachineState::GetAxisMax(int axis) const
{
    return AxisLimit(axis, &AxisParams::MaxPosition);
}

void MachineState::ClipToAxisLimits(int axis, double& value) const
{
    FitToLimits(GetAxisMin(axis), &value, GetAxisMax(axis));
}

void MachineState::StartToolUseTimer()
{
    TheToolUseTimer().Start();
}

void MachineState::StopToolUseTimer() const
{
    // The minutes are worked out before Stop is entered and handed to it as its argument.
    TheToolUseTimer().Stop(GetToolUseTime());
}

double MachineState::GetToolUseTime() const
{
    // The timer is common, but this state's own variable decides how it is read: a maximum tool
    // life of 0 passes false.
    return TheToolUseTimer().Minutes(GetVar(SysVar::ToolMaxLife) != 0.0);
}

void MachineState::SetToolUseTime(double minutes)
{
    TheToolUseTimer().SetMinutes(minutes);
}

void MachineState::SetModeBit(int n, bool on)
{
    // A shift by 32 or more is undefined for a 32-bit value, so such numbers are ignored.
    if (n < 0 || n > 31)
        return;
    if (on)
        m_modeBits |= 1u << n;
    else
        m_modeBits &= ~(1u << n);
}

void MachineState::ClearModeBit(int n)
{
    if (n == MsbSurfaceMapping)
        LogMessage(LogState, "Clear L49!!!");
    SetModeBit(n, false);
}

bool MachineState::GetBacklashSign(int channel) const
{
    // The range test stands first and guards the shift. With signs 4, channel 2 shifts down to 1
    // and gives true, channel 1 gives false.
    return channel >= 0 && channel < 32 && (m_backlashSigns.load() >> channel & 1u) != 0;
}

// Writes the numbers that LoadStateFromVarFile reads back at the next start from the variables.
void MachineState::StoreStateVars()
{
    SetVar(SysVar::WorkOffsetNumber, m_currTrans.load());
    SetVar(SysVar::ToolNumber, m_currTool.load());
    SetVar(SysVar::ToolPlace, m_currToolPlace.load());
    SaveStateToVarFile();
}

void MachineState::SaveStateToVarFile()
{
    LogMessage(LogState, "SaveStateToVarFile G%d T%d", 53 + m_currTrans.load(), m_currTool.load());
    // The G92 row lives in the axis parameters, so it is copied into the variables before they are
    // saved; otherwise an older row would be kept.
    const AxisVector g92 = TheAxisParameters()->WorkOffset[AxisParameters::G92Offset];
    for (int i = 0; i < 9; ++i)
        SetVar(SysVar::G92Offset + i, g92[i]);
    SaveChangedVariables();
}

// Restores the state from the variables. Tool and length come before the work offset, because
// loading that offset already uses the length.
void MachineState::LoadStateFromVarFile()
{
    const std::shared_ptr<const AxisMapping> mapping = TheAxisMapping();
    AxisVector g92 = TheAxisParameters()->WorkOffset[AxisParameters::G92Offset];
    // Only channels in use take the saved value; the others keep what the axis parameters hold.
    for (int c = 0; c < 9; ++c)
        if (mapping->IsChannelUsed(c))
            g92[c] = GetVar(SysVar::G92Offset + c);
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[AxisParameters::G92Offset] = g92; });
    m_currTool = TruncateToInt(GetVar(SysVar::ToolNumber), 0);
    m_currToolPlace = TruncateToInt(GetVar(SysVar::ToolPlace), 0);
    m_toolLength = GetVar(SysVar::ToolLength);
    // The fallback -1 sends an unusable number the same way as one out of range: to G53, which is
    // also written back. So 3.7 selects G56, while 7 and NaN select G53.
    int n = TruncateToInt(GetVar(SysVar::WorkOffsetNumber), -1);
    if (n < 0 || n > 6) {
        n = 0;
        SetVar(SysVar::WorkOffsetNumber, 0);
    }
    SetCurrOffsetFromFile(n);
    // Needs the tool number and place read above, and the work offset too, since it switches the
    // tool offset on only outside G53.
    UpdateToolOffset();
    SetLetterVar('T', m_currTool.load());
    LogMessage(LogState, "LoadStateFromVarFile G%d T%d", 53 + n, m_currTool.load());
}

void MachineState::LogZ(const char* label) const
{
    // Without a source of actual positions nothing is logged. The axes' actual place is converted
    // through the selected node, so the log shows how a change of node or offset moves the work Z.
    const ActualPositionSource* source = m_actualPosition;
    if (source == nullptr || m_activeTrans == nullptr)
        return;
    const AxisVector work = m_activeTrans->MachineToWork(source->GetActualPosition());
    LogMessage(0x8000 | LogState, "LogZ %s %f", label, work[2]);
    LogMessage(0x8000 | LogState, "LogZ ###OffsetZ=%1.3f", m_activeTrans->GetTotalOffset()[2]);
}
