#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AxisParameters;
class GeneralSettings;
class ToolRecord;
class ToolTable;

// The values of the trajectory settings dialog: continuous-path mode, the
// global feed and speed replacement, drum engraving and which tools take
// part in the job. Number entries travel as the values their fields' checks
// read, none for a text that is no number.
class TrajectorySettings {
public:
    using Entry = std::optional<double>;
    struct Fields {
        bool defaultCv = false;
        Entry tolerance;
        bool replaceF = false;
        Entry feed;
        bool replaceS = false;
        Entry speed;
        bool permanent = false; // the replacement survives a restart
        bool drum = false;
        Entry diameter;
    };
    // Ranges of the number entries.
    static constexpr double MaxTolerance = 100;
    static constexpr double MinFeed = 1, MaxFeed = 10000;
    static constexpr double MinDiameter = 0.2, MaxDiameter = 10000;
    static constexpr double MinRadius = 0.1, MaxRadius = 5000;
    static constexpr double MinCircumference = 0.6, MaxCircumference = 31415.9;

    static Fields Read(const GeneralSettings& general, const AxisParameters& axes);
    // Empty when every entry holds a number, else the English name of the
    // first that does not: storing it as 0 would leave a drum of diameter 0.
    static std::string FirstBadField(const Fields& fields);
    // With drum engraving on, a diameter outside [MinDiameter, MaxDiameter].
    static bool DiameterOutOfRange(const Fields& fields);
    // OK: the entries into the records (checked by FirstBadField first).
    static void Store(const Fields& fields, GeneralSettings& general, AxisParameters& axes);
    // Any other end: the replacement is switched off, nothing else taken.
    static void Discard(GeneralSettings& general);

    // The three drum entries follow whichever one is typed.
    enum class DrumEntry { Diameter, Radius, Circumference };
    struct Drum {
        std::string diameter, radius, circumference;
    };
    // The three as shown; nothing when the entry is no number or would give
    // no drum (0 or less).
    static std::optional<Drum> ConvertDrum(DrumEntry entry, Entry value);
    // An entry's value as its field shows it.
    static std::string Show(double value);
    // "(Y is mapped to A)" for axis 0, "(X is mapped to B)" above, else empty.
    static std::string DrumAxisNote(bool drumActive, int drumAxis);

    // One row per tool number; checked means the tool takes part in the job.
    struct ToolRow {
        int tool = 0;
        std::string text;
        bool checked = true;
        bool overrideF = false, overrideS = false;
    };
    static std::vector<ToolRow> ToolRows(const ToolTable& table);
    static std::string RowText(const ToolRecord& tool, bool overrideF, bool overrideS);
    static bool AllChecked(const std::vector<ToolRow>& rows);
    // OK: selection and override flags into the table.
    static void StoreToolRows(const std::vector<ToolRow>& rows, ToolTable& table);

    // Rights of the dialog's parts; the first covers them all.
    static constexpr int RightTrajectory = 11040000;
    static constexpr int RightDrum = 11040100;
    static constexpr int RightCv = 11040200;
    static constexpr int RightReplaceF = 11040300;
    static constexpr int RightReplaceS = 11040400;
    static constexpr int RightTools = 11040500;
    struct Enabled {
        bool drum = true, cv = true, replaceF = true, replaceS = true, tools = true;
    };
    static Enabled EnabledBy(const std::function<bool(int)>& hasRight);
};
