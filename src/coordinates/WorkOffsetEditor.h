#pragma once

#include "foundation/AxisVector.h"

#include <array>
#include <string>

class AxisParameters;

// The edits of the work offsets dialog: G54 to G59 (entries 0 to 5) with
// their comments and the park position (entry 6), which one is in use, and
// what Save makes of them. Nothing changes outside until Apply.
class WorkOffsetEditor {
public:
    // The largest offset value (each way) a field takes; a coordinate
    // entered for an axis keeps to it as well.
    static constexpr double FieldLimit = 1000000;
    static constexpr int NumEntries = 7;
    static constexpr int ParkEntry = 6;
    static constexpr int NumFields = AxisVector::Size;
    using Fields = std::array<std::string, NumFields>;

    // `currentOffset`: 0 for G53, 1 for G54 ... 6 for G59. The stored
    // record is kept: "Current Offset ->" copies from it.
    WorkOffsetEditor(const AxisParameters& stored, int currentOffset);

    int GetSelected() const { return m_selected; }
    int GetInUse() const { return m_inUse; } // -1: none (G53)
    // "G54" ... "Park position", the one in use marked " *"; untranslated.
    std::string ItemText(int entry) const;
    const AxisVector& GetEntry(int entry) const { return m_entries[static_cast<std::size_t>(entry)]; }
    const std::string& GetComment(int entry) const { return m_comments[static_cast<std::size_t>(entry)]; }

    // The texts of the selected entry's fields. The park position is first
    // clamped into each channel's travel.
    Fields ShowFields();
    // The range a field of the selected entry accepts.
    void FieldRange(int channel, double& min, double& max) const;
    // Takes the fields' values, as their checks read them, into the selected entry.
    void StoreFields(const AxisVector& values, const std::string& comment);

    void Select(int entry);
    bool CanUse() const { return m_selected != ParkEntry; }
    void Use();
    void TakePosition(const AxisVector& machine);
    // The stored value of the offset in use, zeros when none is.
    void TakeCurrentOffset();

    // Offsets, comments and the clamped park position into `target`.
    void Apply(AxisParameters& target) const;
    // The offset the machine is to select after Save: 0 (G53) to 6 (G59).
    int OffsetToSelect() const { return m_inUse + 1; }

private:
    void ClampPark(AxisVector& park) const;

    std::array<AxisVector, NumEntries> m_entries{};
    std::array<std::string, NumEntries> m_comments{};
    std::array<AxisVector, 6> m_stored{};
    std::array<double, NumFields> m_min{};
    std::array<double, NumFields> m_max{};
    int m_selected = 0;
    int m_inUse = -1;
};
