#pragma once

#include "foundation/AxisCounts.h"
#include "foundation/AxisVector.h"

#include <cstdint>
#include <memory>

class AxisMapping;
class AxisParameters;
class MachineState;
class Transformation;

// Converts between machine positions and drive counts of the configured axes:
// tool offset, machine transformation, gantry slaves (several axes on one
// channel, read back from the master), lead-screw pitch tables, the backlash
// offset by direction and the folding of an endless knife axis to one turn.
// Counts are indexed by configured axis, positions by channel.
class AxisCompensation {
public:
    // Signed counts per unit of each configured axis; clears the backlash,
    // pitch and knife set-up.
    void Setup(std::shared_ptr<const AxisMapping> mapping, const AxisVector& countsPerUnit, int axesPerPos);

    // Backlash and pitch compensation from the axis parameters: half the
    // backlash of each axis's channel, or the pitch tables' own backlash,
    // whose tables are built over the channel's travel. Pitch compensation
    // stays on for the tables that build. The drives follow the axis
    // compensation matrix as it is now.
    void InitFromParameters(const AxisParameters& params);
    // The axis parameters' machine transformation; null for none.
    void SetMachineTransformation(const Transformation* trans) { m_trans = trans; }
    // Half the backlash in counts per configured axis; all zero switches it off.
    void SetBacklashCounts(const AxisCounts& counts);
    const AxisCounts& GetBacklashCounts() const { return m_backlashCounts; }
    double GetCountsPerUnit(int axis) const { return m_countsPerUnit[axis]; }
    // Where the axis's drive stands, in units, at a machine point: through
    // the compensation matrix, without offsets or tables.
    double DriveCoordinate(const AxisVector& point, int axis) const;
    // A machine velocity in counts of each configured axis, each from its
    // channel: a gantry slave follows its master, an inverted drive turns
    // the other way, and the compensation matrix turns it. Offsets do not
    // apply to a velocity.
    AxisCounts VelocityToCounts(const AxisVector& velocity) const;
    void EnablePitch(bool on) { m_pitchOn = on; }
    bool IsPitchOn() const { return m_pitchOn; }
    // A Z that does not move down counts as moving positive.
    void SetZLevelPositive(bool on) { m_zLevelPositive = on; }
    bool IsBacklashOn() const { return m_backlashOn; }
    uint32_t GetBacklashSigns() const { return m_signs; }

    // The knife axis whose read-back counts are folded to within one turn.
    void SetKnifeAxis(int axis);
    int32_t FoldKnifeCount(int32_t count);
    int32_t GetKnifeTurnOffset() const { return m_turnOffset; }
    // The knife's angle is counted turns further on without moving it (a
    // rapid that turns it the short way): its counts stay where they are.
    void RelabelKnifeTurns(int turns) { m_knifeFrame -= turns * m_turn; }
    // At rest: positions are counted in the turn the read-back reports.
    void HoldKnifeFrame() { m_knifeFrame = m_turnOffset; }

    // Gantry squaring: the axis keeps the counts of the last converted point
    // while the rest of its channel moves on.
    void HoldAxis(int axis);
    // Every axis of the channel is counted on from the counts the module
    // reports (without the direction offsets) at the last converted point, so
    // the side that moved alone keeps its lead instead of jumping back.
    void RecoupleChannel(int channel, const AxisCounts& reported);
    // A loaded counter: the axis counts from its channel's position again.
    void ClearSkew(int axis) { m_skew[axis] = 0; }
    int32_t GetSkew(int axis) const { return m_skew[axis]; }

    // Without the direction offsets; configured axes without a channel keep
    // their previous counts. state may be null (no tool offset).
    AxisCounts MachineToCounts(const AxisVector& point, const MachineState* state, const AxisCounts& previous);
    // The per-axis direction bits after the point of the last MachineToCounts;
    // a reversal counts once the axis moved back by more than one count.
    uint32_t UpdateBacklashSigns();
    // After a position reset: reversals are measured from the last point.
    void HoldBacklashReference() { m_backlashRef = m_machine; }
    // What the counts of MachineToCounts get added for the given directions.
    AxisCounts DirectionOffset(uint32_t signs) const;
    AxisCounts ForwardCompensation(uint32_t signs) const;
    // The inverse, with the directions the module has reached (signs).
    AxisVector ActPosFromCounts(const AxisCounts& counts, uint32_t signs, const MachineState* state) const;

    // The axis's pitch table compensates it.
    bool PitchOn(int axis) const;

private:
    // Without a mapping every axis drives its own channel.
    int ChannelOf(int axis) const;

    std::shared_ptr<const AxisMapping> m_mapping;
    AxisVector m_countsPerUnit;
    int m_axesPerPos = 0;
    AxisVector m_machine; // the last converted point in machine coordinates
    const Transformation* m_trans = nullptr;
    // A copy, so that the GUI cannot change the matrix under a conversion.
    std::shared_ptr<const Transformation> m_ownTrans;
    AxisCounts m_backlashCounts;
    AxisVector m_backlashRef;
    AxisVector m_drivePos;
    uint32_t m_signs = 0;
    bool m_backlashOn = false;
    bool m_pitchOn = false;
    bool m_zLevelPositive = false;
    int m_knifeAxis = -1;
    int32_t m_turn = 0;
    int32_t m_turnOffset = 0;
    int32_t m_knifeFrame = 0; // counts added to the knife's forward positions
    uint32_t m_heldMask = 0;  // gantry axes held while their partner moves
    AxisCounts m_heldCounts;
    AxisCounts m_skew; // counts an axis stands off its channel's position
};
