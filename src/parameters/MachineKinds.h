#pragma once

#include <string>

class ChoiceControl;

// Machine kinds (index = GeneralSettings::MachineType) and their axis layouts.
// All functions are static; invalid kinds, layouts and options give empty
// names, zero counts, option 0 or the fallback layout "none".
class MachineKinds {
public:
    enum Kind {
        MillingMachine = 0,
        LaserEngraver = 1,
        VoicecoilEngraver = 2,
        KnifeCutter = 3,
        FoamCutter = 4,
        PlasmaCutter = 5,
        WaterjetCutter = 6,
    };

    static constexpr int NumSlots = 9;

    struct Layout {
        const char* name;
        int axisMap[NumSlots];
        int doubleAxisMask; // bit n = doubled-axis option n allowed
    };

    static int GetNumKinds();
    static std::string GetKindName(int kind);
    static bool IsEngraver(int kind);
    static int GetNumLayouts(int kind);
    static std::string GetLayoutName(int kind, int layout);
    static void GetAxisMap(int out[NumSlots], int kind, int layout);
    static int GetNumDoubleAxisOptions(int kind, int layout);
    static int GetDoubleAxisOption(int kind, int layout, int n);
    static std::string GetDoubleAxisName(int kind, int layout, int n);
    static int ConvertLayout(int fromKind, int toKind, int layout);
    // Puts the doubled X, Y and Z axes of `option` (bit 0 X, 1 Y, 2 Z) next to
    // their first slot. On failure the map is left as it was.
    static bool ApplyDoubledAxes(int map[NumSlots], int option);
    // Appends the kind names in kind order, so the selection equals the kind.
    static void FillMachineKindChoice(ChoiceControl& choice);

    static bool IsValidAxisLayout(int kind, int layout);
    static const Layout& GetAxisLayout(int kind, int layout);
    // Bit index of the n-th set bit (n from 1), or -1.
    static int NthBitPosition(unsigned mask, int n);
    // Set bits among the lowest `count` bits.
    static int CountSetBits(unsigned mask, int count);

private:
    static bool ShiftAxisEntries(int map[NumSlots], int from);
};
