/*
 * Turns machine points into drive counts and read-back counts into points. A forward pass starts
 * with MachineToCounts, which stores the converted point and the drive positions;
 * UpdateBacklashSigns then derives the directions from that stored point, and DirectionOffset
 * turns directions into counts for the caller to add. ActPosFromCounts undoes the steps in reverse
 * order. HoldAxis and RecoupleChannel also work from the stored point, so they need a conversion
 * before them. Setup has to precede InitFromParameters, which scales with the counts per unit and
 * finds channels through the mapping.
 */
#include "realmachine/AxisCompensation.h"

#include "coordinates/SpindleMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"

#include <cmath>
#include <utility>

// Assigning a default object also drops held axes, skews, direction signs and the machine
// transformation, so whatever is to survive must be set again afterwards.
void AxisCompensation::Setup(std::shared_ptr<const AxisMapping> mapping, const AxisVector& countsPerUnit,
                             int axesPerPos)
{
    *this = AxisCompensation();
    m_mapping = std::move(mapping);
    m_countsPerUnit = countsPerUnit;
    m_axesPerPos = axesPerPos;
}

int AxisCompensation::ChannelOf(int axis) const
{
    return m_mapping != nullptr ? m_mapping->GetChannelOfAxis(axis) : axis;
}

void AxisCompensation::SetBacklashCounts(const AxisCounts& counts)
{
    m_backlashCounts = counts;
    m_backlashOn = false;
    for (int i = 0; i < AxisCounts::Size; ++i)
        m_backlashOn = m_backlashOn || counts[i] != 0;
}

void AxisCompensation::InitFromParameters(const AxisParameters& params)
{
    // Mode 0 leaves the backlash counts at zero, 3 takes backlash from the pitch tables, and other
    // values use the axis parameters; 2 also treats a resting Z as moving positive.
    const int mode = params.BacklashEna;
    m_zLevelPositive = mode == 2;
    const Transformation* matrix = params.GetCompensationNode();
    m_ownTrans = matrix != nullptr ? std::make_shared<const Transformation>(*matrix) : nullptr;
    // The raw pointer refers to the private copy; SetMachineTransformation can later point it at a
    // matrix this object does not own.
    m_trans = m_ownTrans.get();
    m_pitchOn = false;
    if (SpindleMapping::AnyMappingEnabled()) {
        for (int i = 0; i < AxisCounts::Size; ++i) {
            SpindleMapping& map = SpindleMapping::Get(i);
            const int c = ChannelOf(i);
            if (!map.IsMappingEnabled() || c < 0)
                continue;
            // The result of the build decides whether the mapping stays enabled, so an axis whose
            // table fails runs without pitch compensation while the others keep theirs.
            map.EnableMapping(map.BuildTables(params.Axis[c].MinPosition, params.Axis[c].MaxPosition));
            m_pitchOn = m_pitchOn || map.IsMappingEnabled();
        }
    }
    AxisCounts counts;
    bool tables = false;
    for (int i = 0; i < AxisCounts::Size && mode != 0; ++i) {
        const int c = ChannelOf(i);
        if (c < 0)
            continue;
        // Half the backlash goes to each side of the nominal position: 0.1 units at 400 counts per
        // unit gives 0.05 * 400 = 20 counts. In mode 3 the counts stay zero.
        if (mode == 3)
            tables = tables || SpindleMapping::GetBacklash(i) != 0.0;
        else
            counts[i] = Utils::RoundToInt(params.Axis[c].Backlash / 2.0 * m_countsPerUnit[i]);
    }
    // This call recomputes m_backlashOn from the counts alone, so the tables' share can only be
    // added after it.
    SetBacklashCounts(counts);
    // The tables' backlash comes with the pitch offsets: only the direction is needed.
    m_backlashOn = m_backlashOn || (tables && m_pitchOn);
    LogMessage(0x43, "InitCompensation() SMap=%d Backlash=%d", m_pitchOn ? 1 : 0, m_backlashOn ? 1 : 0);
}

void AxisCompensation::SetKnifeAxis(int axis)
{
    m_knifeAxis = axis;
    // The absolute value keeps the turn positive for an inverted drive, as FoldKnifeCount compares
    // against both +m_turn and -m_turn. Zero switches the folding off.
    m_turn = axis >= 0 ? std::abs(Utils::RoundToInt(360.0 * m_countsPerUnit[axis])) : 0;
    m_turnOffset = 0;
    m_knifeFrame = 0;
}

// Tracks whole turns in m_turnOffset and returns the rest. With a turn of 3600 counts, a reading
// of 3700 returns 100 and sets the offset to 3600; a following 3800 returns 200. Each reading must
// be passed in once and in order, because the offset carries over.
int32_t AxisCompensation::FoldKnifeCount(int32_t count)
{
    if (m_turn <= 0)
        return count;
    // At most one turn a read-back: the knife cannot turn further in one poll.
    int32_t diff = count - m_turnOffset;
    if (diff >= m_turn) {
        diff -= m_turn;
        m_turnOffset += m_turn;
    } else if (diff <= -m_turn) {
        diff += m_turn;
        m_turnOffset -= m_turn;
    }
    return diff;
}

bool AxisCompensation::PitchOn(int axis) const
{
    if (!m_pitchOn)
        return false;
    const SpindleMapping& map = SpindleMapping::Get(axis);
    return map.IsMappingEnabled() && map.IsValid();
}

AxisCounts AxisCompensation::MachineToCounts(const AxisVector& point, const MachineState* state,
                                             const AxisCounts& previous)
{
    // The tool offset comes off in work coordinates, before the matrix is applied;
    // ActPosFromCounts adds it back last for the same reason.
    AxisVector p = point;
    if (state != nullptr)
        state->SubtractToolOffset(p);
    if (m_trans != nullptr)
        p = m_trans->WorkToMachine(p);
    m_machine = p;
    AxisCounts counts = previous;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        const int a = ChannelOf(i);
        if (a < 0)
            continue;
        // Kept in units before rounding, as ForwardCompensation looks up the pitch tables at this
        // position.
        m_drivePos[i] = p[a];
        counts[i] =
            (m_heldMask >> i & 1u) != 0 ? m_heldCounts[i] : Utils::RoundToInt(m_countsPerUnit[i] * p[a]) + m_skew[i];
    }
    // The knife's angle is counted in the frame of the last rest.
    if (m_knifeAxis >= 0)
        counts[m_knifeAxis] += m_knifeFrame;
    return counts;
}

double AxisCompensation::DriveCoordinate(const AxisVector& point, int axis) const
{
    const int a = ChannelOf(axis);
    if (a < 0)
        return 0.0;
    return (m_trans != nullptr ? m_trans->WorkToMachine(point) : point)[a];
}

AxisCounts AxisCompensation::VelocityToCounts(const AxisVector& velocity) const
{
    // The matrix turns a velocity as it turns a position; offsets drop out.
    const AxisVector v =
        m_trans != nullptr ? m_trans->WorkToMachine(velocity) - m_trans->WorkToMachine(AxisVector()) : velocity;
    AxisCounts counts;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        const int a = ChannelOf(i);
        if (a >= 0)
            counts[i] = Utils::RoundToInt(m_countsPerUnit[i] * v[a]);
    }
    return counts;
}

void AxisCompensation::HoldAxis(int axis)
{
    const int a = ChannelOf(axis);
    if (a < 0)
        return;
    // Freezes the counts that MachineToCounts would give for the stored point, skew included, so
    // the axis does not jump when the hold begins.
    m_heldCounts[axis] = Utils::RoundToInt(m_countsPerUnit[axis] * m_machine[a]) + m_skew[axis];
    m_heldMask |= 1u << axis;
}

void AxisCompensation::RecoupleChannel(int channel, const AxisCounts& reported)
{
    const AxisCounts offset = DirectionOffset(m_signs);
    for (int i = 0; i < AxisCounts::Size; ++i) {
        if (ChannelOf(i) != channel)
            continue;
        // The direction offset is taken out because it is added again on output. If 1050 counts
        // are reported, the offset is 10 and the point converts to 1000, the skew becomes 40, and
        // the next conversion of the same point again ends at 1050.
        m_skew[i] = reported[i] - offset[i] - Utils::RoundToInt(m_countsPerUnit[i] * m_machine[channel]);
        m_heldMask &= ~(1u << i);
    }
}

// A set bit means the axis last moved negative. Movement within one count leaves the reference
// alone, so slow motion adds up until it passes the threshold: at 400 counts per unit that is
// 0.0025 units.
uint32_t AxisCompensation::UpdateBacklashSigns()
{
    const AxisVector& machine = m_machine;
    uint32_t signs = m_signs;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        const int a = ChannelOf(i);
        if (a < 0 || m_countsPerUnit[i] == 0.0 || (m_heldMask >> i & 1u) != 0)
            continue;
        const double oneCount = 1.0 / std::fabs(m_countsPerUnit[i]);
        const double diff = machine[a] - m_backlashRef[a];
        const uint32_t bit = 1u << i;
        if (diff < -oneCount) {
            m_backlashRef[a] = machine[a];
            signs |= bit;
        } else if (diff > oneCount || (a == 2 && m_zLevelPositive && diff >= 0.0)) {
            m_backlashRef[a] = machine[a];
            signs &= ~bit;
        }
        if ((signs ^ m_signs) & bit)
            LogMessage(0x44, "Backlash change axis=%d diff=%1.3f", i, diff);
    }
    m_signs = signs;
    return signs;
}

AxisCounts AxisCompensation::ForwardCompensation(uint32_t signs) const
{
    AxisCounts offset;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        if (!PitchOn(i))
            continue;
        // The last argument is true for positive travel. Only the difference to the nominal
        // position is returned: 10.02 for a nominal 10 at 400 counts per unit gives 8 counts.
        const double x = SpindleMapping::Get(i).DisplayToDrive(m_drivePos[i], (signs >> i & 1u) == 0);
        offset[i] = Utils::RoundToInt((x - m_drivePos[i]) * m_countsPerUnit[i]);
    }
    return offset;
}

AxisCounts AxisCompensation::DirectionOffset(uint32_t signs) const
{
    if (m_pitchOn)
        return ForwardCompensation(signs);
    AxisCounts offset;
    // A reversal moves the target by the full backlash: with 20 counts stored it goes from +20 to
    // -20.
    for (int i = 0; i < AxisCounts::Size; ++i)
        offset[i] = (signs >> i & 1u) != 0 ? -m_backlashCounts[i] : m_backlashCounts[i];
    return offset;
}

AxisVector AxisCompensation::ActPosFromCounts(const AxisCounts& counts, uint32_t signs, const MachineState* state) const
{
    AxisVector p;
    for (int ch = 0; ch < AxisVector::Size; ++ch) {
        // Several axes may share a channel, so its position is read from the master alone.
        // Channels without a usable axis, or with zero counts per unit, are skipped, which also
        // avoids a division by zero.
        const int c = m_mapping != nullptr ? m_mapping->GetMasterAxis(ch) : ch;
        if (c < 0 || c >= m_axesPerPos || m_countsPerUnit[c] == 0.0)
            continue;
        const bool negative = (signs >> c & 1u) != 0;
        // The skew is in counts and was added last on the way out, so it comes off before scaling
        // and table lookup.
        p[ch] = (counts[c] - m_skew[c]) / m_countsPerUnit[c];
        if (PitchOn(c))
            p[ch] = SpindleMapping::Get(c).DriveToDisplay(p[ch], !negative);
        else if (m_backlashOn)
            p[ch] -= (negative ? -m_backlashCounts[c] : m_backlashCounts[c]) / m_countsPerUnit[c];
    }
    if (m_trans != nullptr)
        p = m_trans->MachineToWork(p);
    if (state != nullptr)
        state->AddToolOffset(p);
    return p;
}
