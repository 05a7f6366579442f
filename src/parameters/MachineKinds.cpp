/*
 * Looks up machine kinds, their axis layouts and the allowed doubled axes in constant tables. A
 * kind record names a run of rows in one shared layout table, and each row holds a nine-slot axis
 * map and a mask of doubling options. Indices are checked before they reach a table, so the
 * lookups accept unchecked values from settings. Doubling works on a map supplied by the caller,
 * and layout conversion keeps a similar layout when the kind changes.
 */
#include "parameters/MachineKinds.h"

#include "foundation/TextMark.h"
#include "parameters/ChoiceControl.h"

namespace {

// Axis-name indices of the fixed names.
constexpr int kX = 1, kY = 2, kZ = 3, kA = 4, kB = 5, kC = 6, kU = 7, kV = 8;

// Bits 0 to 6, one for each entry of kDoubleAxisNames.
constexpr int AllOptions = 127;
// Bits 0 to 2: "none", "double X" and "double Y", but not both axes at once.
constexpr int FirstThreeOptions = 7;
constexpr int OptionNoneOnly = 1;

using Layout = MachineKinds::Layout;

// Rows are found by position through firstLayout and numLayouts, so inserting one means adjusting
// the kinds behind it. Several kinds share rows 7 to 9. Slots not listed in a map are 0, which
// marks a free slot.
const Layout kLayouts[] = {
    // Milling machine: 0..6
    {TextMark("3 Axis XYZ"), {kX, kY, kZ}, AllOptions},
    {TextMark("4 Axis XYZA"), {kX, kY, kZ, kA}, AllOptions},
    {TextMark("4 Axis XYZB"), {kX, kY, kZ, kB}, AllOptions},
    {TextMark("4 Axis XYZC"), {kX, kY, kZ, kC}, AllOptions},
    {TextMark("5 Axis XYZAB"), {kX, kY, kZ, kA, kB}, AllOptions},
    {TextMark("5 Axis XYZBC"), {kX, kY, kZ, kB, kC}, AllOptions},
    {TextMark("Custom"), {}, AllOptions},
    // Engraver list: 7..9
    {TextMark("2 Axis XY"), {kX, kY}, FirstThreeOptions},
    {TextMark("3 Axis XYZ"), {kX, kY, kZ}, AllOptions},
    {TextMark("Custom"), {}, AllOptions},
    // Knife cutter: 10..12
    {TextMark("3 Axis XYC"), {kX, kY, kC}, FirstThreeOptions},
    {TextMark("4 Axis XYZC"), {kX, kY, kZ, kC}, AllOptions},
    {TextMark("Custom"), {}, AllOptions},
    // Foam cutter: 13..14
    {TextMark("4 Axis XYUV"), {kX, kY, kU, kV}, OptionNoneOnly},
    {TextMark("Custom"), {}, AllOptions},
};

const Layout kFallback = {"none", {}, OptionNoneOnly};

struct KindRecord {
    const char* name;
    int firstLayout;
    // Offset that lines up similar layouts of different kinds; used only by ConvertLayout.
    int numLayouts;
    int alignment;
};

// Indexed by MachineKinds::Kind, so the order must match that enum.
const KindRecord kKinds[] = {
    {TextMark("Milling Machine"), 0, 7, 0},    {TextMark("Laser engraver"), 7, 3, 1},
    {TextMark("Voicecoil engraver"), 7, 3, 0}, {TextMark("Knife cutter"), 10, 3, 1},
    {TextMark("Foam cutter"), 13, 2, 1},       {TextMark("Plasma cutter"), 7, 3, 1},
    {TextMark("Waterjet cutter"), 7, 3, 1},
};

constexpr int kNumKinds = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

// The index is itself a bit set: 1 for X, 2 for Y, 4 for Z, so 5 is "double XZ". ApplyDoubledAxes
// tests these same bits, so the order must stay.
const char* const kDoubleAxisNames[] = {
    TextMark("none"),     TextMark("double X"),  TextMark("double Y"),  TextMark("double XY"),
    TextMark("double Z"), TextMark("double XZ"), TextMark("double YZ"),
};

bool IsValidKind(int kind)
{
    return kind >= 0 && kind < kNumKinds;
}

} // namespace

int MachineKinds::GetNumKinds()
{
    return kNumKinds;
}

std::string MachineKinds::GetKindName(int kind)
{
    return IsValidKind(kind) ? kKinds[kind].name : std::string();
}

bool MachineKinds::IsEngraver(int kind)
{
    return kind == LaserEngraver || kind == VoicecoilEngraver;
}

int MachineKinds::GetNumLayouts(int kind)
{
    return IsValidKind(kind) ? kKinds[kind].numLayouts : 0;
}

bool MachineKinds::IsValidAxisLayout(int kind, int layout)
{
    return IsValidKind(kind) && layout >= 0 && layout < kKinds[kind].numLayouts;
}

const MachineKinds::Layout& MachineKinds::GetAxisLayout(int kind, int layout)
{
    if (!IsValidAxisLayout(kind, layout))
        return kFallback;
    // The layout counts from the kind's first row: layout 1 of the knife cutter is row 10 + 1, "4
    // Axis XYZC".
    return kLayouts[kKinds[kind].firstLayout + layout];
}

std::string MachineKinds::GetLayoutName(int kind, int layout)
{
    return IsValidAxisLayout(kind, layout) ? GetAxisLayout(kind, layout).name : std::string();
}

void MachineKinds::GetAxisMap(int out[NumSlots], int kind, int layout)
{
    const Layout& l = GetAxisLayout(kind, layout);
    for (int i = 0; i < NumSlots; ++i)
        out[i] = l.axisMap[i];
}

int MachineKinds::CountSetBits(unsigned mask, int count)
{
    int n = 0;
    // The limit of 32 keeps the shift within the width of the mask, whatever count is passed.
    for (int i = 0; i < count && i < 32; ++i)
        if (mask & (1u << i))
            ++n;
    return n;
}

int MachineKinds::NthBitPosition(unsigned mask, int n)
{
    if (n <= 0)
        return -1;
    for (int i = 0; i < 32; ++i) {
        if (mask & (1u << i)) {
            // Counts n down at each set bit: mask 11 has bits 0, 1 and 3, so n = 3 ends at bit 3.
            if (--n == 0)
                return i;
        }
    }
    return -1;
}

int MachineKinds::GetNumDoubleAxisOptions(int kind, int layout)
{
    return CountSetBits(static_cast<unsigned>(GetAxisLayout(kind, layout).doubleAxisMask), 32);
}

int MachineKinds::GetDoubleAxisOption(int kind, int layout, int n)
{
    if (!IsValidAxisLayout(kind, layout) || n < 0 || n >= GetNumDoubleAxisOptions(kind, layout))
        return 0;
    // Here n counts from 0, but NthBitPosition counts from 1. With mask 7 and n = 2 the third set
    // bit is bit 2, "double Y".
    int bit = NthBitPosition(static_cast<unsigned>(GetAxisLayout(kind, layout).doubleAxisMask), n + 1);
    return bit < 0 ? 0 : bit;
}

std::string MachineKinds::GetDoubleAxisName(int kind, int layout, int n)
{
    if (!IsValidAxisLayout(kind, layout) || n < 0 || n >= GetNumDoubleAxisOptions(kind, layout))
        return std::string();
    int option = GetDoubleAxisOption(kind, layout, n);
    if (option < 0 || option >= static_cast<int>(sizeof kDoubleAxisNames / sizeof kDoubleAxisNames[0]))
        return std::string();
    return kDoubleAxisNames[option];
}

int MachineKinds::ConvertLayout(int fromKind, int toKind, int layout)
{
    if (!IsValidKind(fromKind) || !IsValidKind(toKind))
        return 0;
    // Milling layout 0 becomes laser layout 0 + 1 - 0 = 1, "3 Axis XYZ" in both lists. The way
    // back from laser layout 0 gives -1, which is out of range and falls to 0.
    int converted = layout + kKinds[toKind].alignment - kKinds[fromKind].alignment;
    return IsValidAxisLayout(toKind, converted) ? converted : 0;
}

bool MachineKinds::ShiftAxisEntries(int map[NumSlots], int from)
{
    // Iterative form of the recursive shift: move the run of occupied entries
    // starting at `from` one slot up, if a free slot ends the run.
    int end = from;
    while (end < NumSlots && map[end] != 0)
        ++end;
    if (end == NumSlots)
        return false;
    // Copies from the top down so that no entry is overwritten before it has moved. The entry at
    // `from` stays as well, which leaves two equal neighbours.
    for (int k = end; k > from; --k)
        map[k] = map[k - 1];
    return true;
}

bool MachineKinds::ApplyDoubledAxes(int map[NumSlots], int option)
{
    // An earlier axis may already be doubled when a later one finds no free slot, so the whole map
    // is kept for the way back.
    int saved[NumSlots];
    for (int k = 0; k < NumSlots; ++k)
        saved[k] = map[k];
    // Option 5 on X Y Z first gives X X Y Z, then X X Y Z Z. Each search runs on the map as
    // already shifted.
    for (int i = 0; i < 3; ++i) {
        if (!(option & (1 << i)))
            continue;
        int j = 0;
        while (j < NumSlots - 1 && map[j] != i + 1)
            ++j;
        if (j == NumSlots - 1)
            continue; // axis not in the map
        if (!ShiftAxisEntries(map, j)) {
            for (int k = 0; k < NumSlots; ++k)
                map[k] = saved[k];
            return false;
        }
        map[j] = i + 1;
    }
    return true;
}

void MachineKinds::FillMachineKindChoice(ChoiceControl& choice)
{
    for (int k = 0; k < kNumKinds; ++k)
        choice.Append(GetKindName(k));
}
