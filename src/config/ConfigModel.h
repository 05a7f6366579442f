#pragma once

#include "config/AxisAssignment.h"
#include "config/KeepoutArea.h"
#include "config/VariableList.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

#include <array>
#include <string>
#include <vector>

struct SettingsSnapshot;

// The working state of the machine configuration dialog: copies of the three
// settings records, the keep-out box and the # variables, and the rules that
// tie machine kind, layout, doubled axes and axis rows together. Nothing here
// reaches a published record or a file; ConfigSaver does that in one step.
class ConfigModel {
public:
    explicit ConfigModel(const SettingsSnapshot& current);

    GeneralSettings& General() { return m_general; }
    const GeneralSettings& General() const { return m_general; }
    AxisParameters& Axes() { return m_axes; }
    const AxisParameters& Axes() const { return m_axes; }
    const AxisMapping& Mapping() const { return m_mapping; }
    KeepoutArea& Keepout() { return m_keepout; }
    VariableList& Variables() { return m_variables; }
    const VariableList& Variables() const { return m_variables; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // --- axis assignment ---
    int Kind() const { return m_general.MachineType; }
    int Layout() const { return m_axes.AxisConfig; }
    int GantryIndex() const { return m_axes.GantryConfig; }
    bool IsCustomLayout() const { return AxisAssignment::IsCustomLayout(Kind(), Layout()); }
    // A new machine kind carries the layout and the doubled-axis choice over.
    void SetKind(int kind);
    void SetLayout(int layout);
    void SetGantryIndex(int index);
    const AxisAssignment::Row& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // Custom layout only: a row's type narrows its names; a name choice
    // reassigns every row.
    void SetRowType(int row, AxisAssignment::RowType type);
    void SetRowName(int row, int name);
    uint32_t AxisSelectorMask() const { return AxisAssignment::SelectorMask(m_mapping); }
    // The homing policy the advanced axis options saved on their own.
    void TakeHomingPolicy(int absEncType) { m_axes.AbsEncType = absEncType; }

    // --- axes page ---
    // The item of the axis selector shown last: the next opening starts on
    // it while the list still has it.
    int ShownAxisItem() const { return m_shownAxisItem; }
    void SetShownAxisItem(int item) { m_shownAxisItem = item; }

    // --- extras page ---
    // The smallest work and stop accelerations of X, Y and Z in force when
    // the dialog opened (not the page's unsaved edits).
    double MinWorkAccelXYZ() const { return m_minWorkXYZ; }
    double MinStopAccelXYZ() const { return m_minStopXYZ; }

    // --- general page ---
    // A folder chosen for the watched programs, stored with a trailing
    // separator of this platform.
    static std::string WatchFolderText(const std::string& chosen);
    // Where the folder chooser starts: the folder set, else the folder the
    // last program came from.
    static std::string WatchChooserStart(const std::string& set, const std::string& lastFileFolder)
    {
        return set.empty() ? lastFileFolder : set;
    }
    // The listed language equal to the stored one without regard to case, or -1.
    static int LanguageIndex(const std::vector<std::string>& names, const std::string& stored);

    // --- safety page ---
    // "WarnHomeMode": 0..2 warn, 3 enforce homing at power-up. The radio
    // button a stored value selects (the first for unknown values).
    static int WarnHomeButton(int stored) { return stored >= 0 && stored <= 3 ? stored : 0; }
    // "SafetyDoorMode": 0 none, 1 feed hold, 2 stop, 3 stop but slow jogging;
    // the button a stored value selects (the first for unknown values).
    static int DoorModeButton(int stored) { return stored >= 0 && stored <= 3 ? stored : 0; }
    // Jogging with the door open needs a speed: an empty or non-positive
    // field gets this one when mode 3 is chosen (mm/min).
    static constexpr double kDoorJogSpeed = 1000.0;

private:
    void ApplyLayout();
    void ShowRows();
    void AssignFromRows();

    GeneralSettings m_general;
    AxisParameters m_axes;
    AxisMapping m_mapping;
    KeepoutArea m_keepout;
    VariableList m_variables;
    std::array<AxisAssignment::Row, AxisAssignment::NumRows> m_rows{};
    int m_shownAxisItem = 0;
    bool m_modified = false;
    double m_minWorkXYZ = 0;
    double m_minStopXYZ = 0;
};
