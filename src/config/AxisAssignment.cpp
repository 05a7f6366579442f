/*
 * Works out which axis names the rows carry and which they may offer, without keeping state. Name
 * sets are bit masks: bit n stands for name n, bit 0 for none. ShowRow describes a row from the
 * current mapping, while ChangeRowType works out what a new type would leave it; neither changes
 * the mapping.
 */
#include "config/AxisAssignment.h"

#include "parameters/AxisMapping.h"
#include "parameters/MachineKinds.h"

AxisAssignment::Layout AxisAssignment::BuildLayout(int kind, int layout, int gantryIndex)
{
    Layout result;
    if (!MachineKinds::IsValidAxisLayout(kind, layout))
        return result;
    MachineKinds::GetAxisMap(result.names, kind, layout);
    const int count = MachineKinds::GetNumDoubleAxisOptions(kind, layout);
    if (gantryIndex < 0 || gantryIndex >= count)
        gantryIndex = 0;
    const int option = MachineKinds::GetDoubleAxisOption(kind, layout, gantryIndex);
    result.gantryIndex = gantryIndex;
    if (option != 0 && !MachineKinds::ApplyDoubledAxes(result.names, option))
        result.gantryIndex = 0;
    return result;
}

int AxisAssignment::ConvertLayout(int fromKind, int toKind, int layout)
{
    return MachineKinds::ConvertLayout(fromKind, toKind, layout);
}

bool AxisAssignment::IsCustomLayout(int kind, int layout)
{
    const int count = MachineKinds::GetNumLayouts(kind);
    // The count test keeps a layout of -1 from matching when a kind has no layouts.
    return count > 0 && layout == count - 1;
}

int AxisAssignment::CarryGantryIndex(int previous, int kind, int layout)
{
    const int count = MachineKinds::GetNumDoubleAxisOptions(kind, layout);
    return previous >= 0 && previous < count ? previous : 0;
}

int AxisAssignment::LowestName(uint32_t mask)
{
    // Starting at 1 skips the none bit, so a mask of 1 gives 0 and 0x38D gives 2.
    for (int n = 1; n < AxisMapping::NumNames; ++n)
        if ((mask & (1u << n)) != 0)
            return n;
    return 0;
}

AxisAssignment::Row AxisAssignment::ShowRow(const AxisMapping& mapping, int row, bool custom)
{
    Row r;
    r.name = mapping.GetNameOfAxis(row);
    // The duplicate test comes before the rotary one, so a doubled rotary axis reads as Slave.
    if (r.name == 0)
        r.type = Disabled;
    else if (mapping.IsDuplicateName(row))
        r.type = Slave;
    else if (AxisMapping::IsRotaryName(r.name))
        r.type = Rotary;
    else
        r.type = Linear;
    r.mask = 1u << r.name;
    if (custom)
        r.mask |= (PrimaryMask & ~mapping.GetNameMask()) | NoneBit;
    return r;
}

AxisAssignment::Row AxisAssignment::ChangeRowType(const AxisMapping& mapping, int row, RowType type)
{
    Row r;
    r.type = type;
    r.name = mapping.GetNameOfAxis(row);
    const uint32_t used = mapping.GetNameMask();
    // The row's own name counts as used, yet it has to stay on offer to this row.
    const uint32_t free = ~used | (1u << r.name);
    // Say the row holds name 2, names 1 to 3 are used and Rotary is chosen: the mask becomes 0x71,
    // which lacks bit 2, so the row takes name 4.
    switch (type) {
    case Disabled:
        r.mask = (free & PrimaryMask) | NoneBit;
        r.name = 0;
        return r;
    case Linear:
        r.mask = (free & LinearMask) | NoneBit;
        break;
    case Rotary:
        r.mask = (free & RotaryMask) | NoneBit;
        break;
    case Slave:
        r.mask = used | NoneBit | (1u << r.name);
        break;
    }
    // With no name of the kind left the row reads as none.
    if (r.name == 0 || (r.mask & (1u << r.name)) == 0)
        r.name = LowestName(r.mask);
    return r;
}

uint32_t AxisAssignment::SelectorMask(const AxisMapping& mapping)
{
    return mapping.GetNameMask() & ~NoneBit;
}

int AxisAssignment::ClampIndex(int index, int count, bool& clamped)
{
    int result = index;
    // The upper bound goes first: a count of 0 gives -1, which the lower bound then lifts to 0.
    if (result >= count)
        result = count - 1;
    if (result < 0)
        result = 0;
    clamped = result != index;
    return result;
}
