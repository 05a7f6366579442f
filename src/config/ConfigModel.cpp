/*
 * Keeps a working copy of the settings and holds machine kind, layout, doubled-axis index, name
 * mapping and shown rows in step. A change of kind, layout or doubled axes goes through
 * ApplyLayout, which rebuilds the mapping for a predefined layout and then the rows. In a custom
 * layout the direction turns round: an edited row is written back to the mapping by
 * AssignFromRows. An index out of range is ignored and does not mark the model modified.
 */
#include "config/ConfigModel.h"

#include "parameters/MachineKinds.h"
#include "parameters/SettingsSnapshot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

ConfigModel::ConfigModel(const SettingsSnapshot& current) : m_general(*current.general), m_mapping(*current.mapping)
{
    m_axes.CopyValuesFrom(*current.axes);
    const AxisParams* a = m_axes.Axis;
    // Taken before Validate and before any edit, so they stay the values in force at opening.
    m_minWorkXYZ = std::min({a[0].WorkAcceler, a[1].WorkAcceler, a[2].WorkAcceler});
    m_minStopXYZ = std::min({a[0].StopAcceler, a[1].StopAcceler, a[2].StopAcceler});
    m_keepout = KeepoutArea(m_general, {a[0].MinPosition, a[0].MaxPosition, a[1].MinPosition, a[1].MaxPosition,
                                        a[2].MinPosition, a[2].MaxPosition});
    // Stored indexes outside their lists are brought in; the dialog then
    // has something to save.
    bool clamped = false;
    bool any = false;
    // The order matters: the layout list depends on the kind, and the doubled-axis list on both.
    // ClampIndex overwrites its flag on each call, so the results are gathered in any.
    m_general.MachineType = AxisAssignment::ClampIndex(m_general.MachineType, MachineKinds::GetNumKinds(), clamped);
    any |= clamped;
    // Where the kind has layouts, an index that is too large lands on the last, custom one, and
    // ApplyLayout then keeps the stored mapping.
    m_axes.AxisConfig = AxisAssignment::ClampIndex(m_axes.AxisConfig, MachineKinds::GetNumLayouts(Kind()), clamped);
    any |= clamped;
    m_axes.GantryConfig = AxisAssignment::ClampIndex(m_axes.GantryConfig,
                                                     MachineKinds::GetNumDoubleAxisOptions(Kind(), Layout()), clamped);
    any |= clamped;
    ApplyLayout();
    // The pages show what the store keeps: a value it derives (the stop
    // acceleration from the work acceleration...) is never changed unseen.
    m_axes.Validate(m_general.MachineType);
    m_modified = any;
}

void ConfigModel::SetKind(int kind)
{
    if (kind < 0 || kind >= MachineKinds::GetNumKinds())
        return;
    // Has to come before MachineType is written, because Kind() reads that field and the
    // conversion needs the old kind.
    const int layout = AxisAssignment::ConvertLayout(Kind(), kind, Layout());
    m_general.MachineType = kind;
    m_axes.AxisConfig = layout;
    m_axes.GantryConfig = AxisAssignment::CarryGantryIndex(GantryIndex(), kind, layout);
    ApplyLayout();
    m_modified = true;
}

void ConfigModel::SetLayout(int layout)
{
    if (layout < 0 || layout >= MachineKinds::GetNumLayouts(Kind()))
        return;
    m_axes.AxisConfig = layout;
    m_axes.GantryConfig = AxisAssignment::CarryGantryIndex(GantryIndex(), Kind(), layout);
    ApplyLayout();
    m_modified = true;
}

void ConfigModel::SetGantryIndex(int index)
{
    if (index < 0 || index >= MachineKinds::GetNumDoubleAxisOptions(Kind(), Layout()))
        return;
    m_axes.GantryConfig = index;
    ApplyLayout();
    m_modified = true;
}

void ConfigModel::ApplyLayout()
{
    // A custom layout keeps the mapping it finds, so switching to one starts from the names of the
    // layout before.
    if (!IsCustomLayout()) {
        const AxisAssignment::Layout layout = AxisAssignment::BuildLayout(Kind(), Layout(), GantryIndex());
        m_axes.GantryConfig = layout.gantryIndex;
        m_mapping.Assign(layout.names, Kind(), m_axes);
    }
    ShowRows();
}

void ConfigModel::ShowRows()
{
    const bool custom = IsCustomLayout();
    for (int row = 0; row < AxisAssignment::NumRows; ++row)
        m_rows[static_cast<size_t>(row)] = AxisAssignment::ShowRow(m_mapping, row, custom);
}

void ConfigModel::AssignFromRows()
{
    int names[AxisMapping::NumSlots] = {};
    for (int row = 0; row < AxisAssignment::NumRows; ++row) {
        const AxisAssignment::Row& r = m_rows[static_cast<size_t>(row)];
        // A name the row's choice does not offer reads as none.
        names[row] = (r.mask & (1u << r.name)) != 0 ? r.name : 0;
    }
    m_mapping.Assign(names, Kind(), m_axes);
}

void ConfigModel::SetRowType(int row, AxisAssignment::RowType type)
{
    if (!IsCustomLayout() || row < 0 || row >= AxisAssignment::NumRows)
        return;
    m_rows[static_cast<size_t>(row)] = AxisAssignment::ChangeRowType(m_mapping, row, type);
    // The rows are not refreshed afterwards: ShowRow would turn a row left without a name into
    // Disabled and offer all free names again, losing the chosen type.
    AssignFromRows();
    m_modified = true;
}

void ConfigModel::SetRowName(int row, int name)
{
    if (!IsCustomLayout() || row < 0 || row >= AxisAssignment::NumRows)
        return;
    AxisAssignment::Row& r = m_rows[static_cast<size_t>(row)];
    // The range test runs first so that a negative name never reaches the shift.
    if (name < 0 || name >= AxisMapping::NumNames || (r.mask & (1u << name)) == 0)
        return;
    r.name = name;
    AssignFromRows();
    // The new name changes what is free for the others, so all rows are worked out again.
    ShowRows();
    m_modified = true;
}

std::string ConfigModel::WatchFolderText(const std::string& chosen)
{
    constexpr char separator = std::filesystem::path::preferred_separator;
    // An empty choice stays empty instead of turning into a bare separator, which would name the
    // root folder.
    if (chosen.empty() || chosen.back() == separator)
        return chosen;
    return chosen + separator;
}

int ConfigModel::LanguageIndex(const std::vector<std::string>& names, const std::string& stored)
{
    // Works byte by byte; the unsigned char parameter is needed because tolower is undefined for
    // negative values other than EOF.
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string wanted = lower(stored);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (lower(names[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}
