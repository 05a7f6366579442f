/*
 * Carries values between the settings records, the tool table and the texts shown, holding no
 * state of its own. Read fills the fields, FirstBadField and DiameterOutOfRange check them, and
 * Store writes them back. ToolRows and StoreToolRows make the same round trip for the tools, both
 * inverting the table's flag.
 */
#include "motion/TrajectorySettings.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ToolTable.h"

#include <cstdio>

namespace {

constexpr double TrajectoryPi = 3.141592653589793;

} // namespace

TrajectorySettings::Fields TrajectorySettings::Read(const GeneralSettings& general, const AxisParameters& axes)
{
    Fields f;
    f.defaultCv = general.DefaultCv;
    f.tolerance = general.TrajectTol;
    f.replaceF = general.DoReplaceF;
    f.feed = general.ReplaceFby;
    f.replaceS = general.DoReplaceS;
    f.speed = general.ReplaceSby;
    f.permanent = general.ReplacePerm;
    f.drum = axes.DrumEngraving;
    f.diameter = general.DefaultRotDia;
    return f;
}

std::string TrajectorySettings::FirstBadField(const Fields& fields)
{
    // The order here decides which name is reported when several entries are missing. Only the
    // presence of a number is tested: an entry of 0 passes.
    const std::pair<const Entry*, const char*> entries[] = {
        {&fields.tolerance, TextMark("CV mode corner tolerance")},
        {&fields.feed, TextMark("globally replace feed rate F by")},
        {&fields.speed, TextMark("globally replace speed/power S by")},
        {&fields.diameter, TextMark("Drum diameter")}};
    for (const auto& [entry, name] : entries)
        if (!*entry)
            return name;
    return std::string();
}

// The negated range test makes a NaN count as out of range, while 0.2 and 10000 themselves pass. A
// missing diameter gives false and is left to FirstBadField.
bool TrajectorySettings::DiameterOutOfRange(const Fields& fields)
{
    // A machine without a drum keeps its diameter of 0.
    return fields.drum && fields.diameter && !(*fields.diameter >= MinDiameter && *fields.diameter <= MaxDiameter);
}

void TrajectorySettings::Store(const Fields& fields, GeneralSettings& general, AxisParameters& axes)
{
    // An entry without a number keeps what the record already holds, here and for the other three
    // number entries.
    general.TrajectTol = fields.tolerance.value_or(general.TrajectTol);
    general.DefaultCv = fields.defaultCv;
    general.ReplaceFby = fields.feed.value_or(general.ReplaceFby);
    general.ReplaceSby = fields.speed.value_or(general.ReplaceSby);
    general.DoReplaceF = fields.replaceF;
    general.DoReplaceS = fields.replaceS;
    general.ReplacePerm = fields.permanent;
    general.DefaultRotDia = fields.diameter.value_or(general.DefaultRotDia);
    axes.DrumEngraving = fields.drum;
}

void TrajectorySettings::Discard(GeneralSettings& general)
{
    general.DoReplaceF = false;
    general.DoReplaceS = false;
    general.ReplacePerm = false;
}

std::string TrajectorySettings::Show(double value)
{
    return Utils::FormatNumber(value, 9, true);
}

// Whichever entry is typed is first turned into a diameter, and the texts follow from that. A
// radius of 5 gives diameter 10 and circumference about 31.416; a circumference of 31.416 leads
// back to about 10 and 5. The typed entry is formatted anew as well.
std::optional<TrajectorySettings::Drum> TrajectorySettings::ConvertDrum(DrumEntry entry, Entry value)
{
    if (!value || *value <= 0)
        return std::nullopt;
    double diameter = *value;
    if (entry == DrumEntry::Radius)
        diameter = 2 * *value;
    else if (entry == DrumEntry::Circumference)
        diameter = *value / TrajectoryPi;
    Drum d{Show(diameter), Show(diameter / 2), Show(TrajectoryPi * diameter)};
    if (entry == DrumEntry::Radius)
        d.circumference = Show(2 * TrajectoryPi * *value);
    else if (entry == DrumEntry::Circumference)
        d.radius = Show(*value / (2 * TrajectoryPi));
    return d;
}

std::string TrajectorySettings::DrumAxisNote(bool drumActive, int drumAxis)
{
    // A negative axis gets no note, even with the drum active.
    if (!drumActive || drumAxis < 0)
        return {};
    return drumAxis == 0 ? TextMark("(Y is mapped to A)") : TextMark("(X is mapped to B)");
}

std::vector<TrajectorySettings::ToolRow> TrajectorySettings::ToolRows(const ToolTable& table)
{
    std::vector<ToolRow> rows;
    // Only the last row is compared, so places of one tool merge only where the table lists them
    // next to each other: 3, 3, 5 gives two rows, but 3, 5, 3 gives three. The name and default
    // values shown come from the first record of such a group.
    for (const ToolRecord& tool : table.GetTools()) {
        // A tool with several places gets one row.
        if (!rows.empty() && rows.back().tool == tool.numT)
            continue;
        ToolRow row;
        row.tool = tool.numT;
        row.overrideF = table.GetOverrideF(tool.numT);
        row.overrideS = table.GetOverrideS(tool.numT);
        // The table's job flag marks a tool left out of the job.
        row.checked = !table.IsToolEnabled(tool.numT);
        row.text = RowText(tool, row.overrideF, row.overrideS);
        rows.push_back(row);
    }
    return rows;
}

// The feed and speed are rounded to whole numbers and appear only with their override. Tool 3
// named Mill with a feed of 250.4 and just the feed override reads "T3 Mill F=250 ", the last
// blank staying because the separators are added even around empty parts.
std::string TrajectorySettings::RowText(const ToolRecord& tool, bool overrideF, bool overrideS)
{
    char feed[64] = "", speed[64] = "";
    if (overrideF)
        std::snprintf(feed, sizeof feed, "F=%1.0f", tool.defaultF);
    if (overrideS)
        std::snprintf(speed, sizeof speed, "S=%1.0f", tool.defaultS);
    return "T" + std::to_string(tool.numT) + " " + tool.name + " " + feed + " " + speed;
}

bool TrajectorySettings::AllChecked(const std::vector<ToolRow>& rows)
{
    // An empty list counts as all checked.
    for (const ToolRow& row : rows)
        if (!row.checked)
            return false;
    return true;
}

void TrajectorySettings::StoreToolRows(const std::vector<ToolRow>& rows, ToolTable& table)
{
    for (const ToolRow& row : rows) {
        // Inverted again, matching ToolRows: a checked row clears the table's flag.
        table.SetToolEnabled(row.tool, !row.checked);
        table.SetOverrideS(row.tool, row.overrideS);
        table.SetOverrideF(row.tool, row.overrideF);
    }
}

TrajectorySettings::Enabled TrajectorySettings::EnabledBy(const std::function<bool(int)>& hasRight)
{
    Enabled e;
    // The parts start out enabled, so without a callback, or with the covering right, nothing is
    // asked further. Otherwise each part depends on its own right alone.
    if (!hasRight || hasRight(RightTrajectory))
        return e;
    e.drum = hasRight(RightDrum);
    e.cv = hasRight(RightCv);
    e.replaceF = hasRight(RightReplaceF);
    e.replaceS = hasRight(RightReplaceS);
    e.tools = hasRight(RightTools);
    return e;
}
