#pragma once

#include <cstdint>

class AxisMapping;

// The rules of the axis assignment page: which axis names a layout gives the
// eight controller axes, what each row shows and offers, and how a row's
// type choice narrows its names in a custom layout.
class AxisAssignment {
public:
    static constexpr int NumRows = 8;
    static constexpr int NumSlots = 9;
    enum RowType { Disabled = 0, Linear = 1, Rotary = 2, Slave = 3 };
    static constexpr uint32_t PrimaryMask = 0x3FE;
    static constexpr uint32_t LinearMask = 0x38E;
    static constexpr uint32_t RotaryMask = 0x70;
    static constexpr uint32_t NoneBit = 1;

    struct Layout {
        int names[NumSlots] = {};
        // The doubled-axis choice index after the layout was applied: 0 when
        // the doubled axes did not fit.
        int gantryIndex = 0;
    };
    // The axis names of a predefined layout with the doubled-axis choice at
    // `gantryIndex` (an index into the layout's allowed options; out of range
    // counts as "none"). A layout index outside the kind gives no axes.
    static Layout BuildLayout(int kind, int layout, int gantryIndex);
    // The layout index a kind change carries over.
    static int ConvertLayout(int fromKind, int toKind, int layout);
    // The last layout of every kind is the one edited row by row.
    static bool IsCustomLayout(int kind, int layout);
    // The doubled-axis choice index kept when the option list changes.
    static int CarryGantryIndex(int previous, int kind, int layout);

    struct Row {
        RowType type = Disabled;
        uint32_t mask = 0; // names the row's choice offers
        int name = 0;      // axis-name index shown (0 none)
    };
    static Row ShowRow(const AxisMapping& mapping, int row, bool custom);
    // A new type chosen in a custom layout: the names offered and the one
    // selected (0 when the mask offers nothing of the kind).
    static Row ChangeRowType(const AxisMapping& mapping, int row, RowType type);
    // The names in use without "none": the axes the parameter page lists.
    static uint32_t SelectorMask(const AxisMapping& mapping);
    // A stored choice index inside 0..count-1; `clamped` tells whether it had
    // to move (the dialog then counts as modified).
    static int ClampIndex(int index, int count, bool& clamped);

private:
    static int LowestName(uint32_t mask);
};
