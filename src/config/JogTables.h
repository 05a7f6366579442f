#pragma once

#include <string>
#include <vector>

class AxisParameters;

// The jog speed and step tables of the jog page and the positions that refer
// into them. A table is five slots, the filled ones (above 0) first and
// strictly ascending. A list position below the entry count is a slot; the
// position just after the entries is "rapid" in the speed lists.
class JogTables {
public:
    static constexpr int NumSlots = 5;

    static int Count(const double table[NumSlots]);

    enum class Added {
        Yes,
        Invalid, // not above 0, or already in the table
        Full,    // five entries: the operator deletes one first
    };
    // Sorted insertion; anything but Yes leaves the table as it was.
    // Hand-wheel levels keep the value they pointed at: their positions follow.
    static Added AddSpeed(AxisParameters& params, double value);
    static Added AddStep(AxisParameters& params, double value);
    static bool RemoveSpeed(AxisParameters& params, int slot);
    static bool RemoveStep(AxisParameters& params, int slot);
    // Switches the "rapid" entry of the speed lists.
    static void SetRapid(AxisParameters& params, bool rapid);

    // Hot-key positions: the fast one stays at or above the slow one.
    static void ChooseFast(int& fast, int& slow, int position);
    static void ChooseSlow(int& fast, int& slow, int position);
    // Limits a position to 0..count-1 (-1 for an empty list).
    static int ClampPosition(int position, int count);
    // The linear pair ordered and both pairs clamped to the hot-key list.
    static void OrderHotkeys(AxisParameters& params);

    // An editable combo box read back: a selected item gives its position and
    // keeps the value; a typed text gives -1 and the number at its start
    // ("2.5 mm/min" is 2.5), or 1.0 when there is none.
    static void ReadComboValue(int selected, const std::string& text, int& index, double& value);
    // Empty when the combo box holds an item or a typed jog speed (`speed`)
    // or step within its range; otherwise the operator's message naming
    // `label`. A typed text without a number is refused, not read as 1.0.
    static std::string ComboRefusal(int selected, const std::string& text, bool speed, const std::string& label);

    // List texts: "%s <suffix>" per entry, then `rapidText` when given.
    static std::vector<std::string> Items(const double table[NumSlots], const std::string& suffix,
                                          const std::string& rapidText);

private:
    struct Saved;
    static Saved Remember(const AxisParameters& params);
    static void Follow(AxisParameters& params, const Saved& saved);
    static Added Insert(double table[NumSlots], double value);
    static bool Remove(double table[NumSlots], int slot);
};
