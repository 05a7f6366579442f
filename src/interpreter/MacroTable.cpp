/*
 * Maps macro table rows to file names and descriptions, and writes edited macro files. Rows below
 * FirstUserRow come from a constant table, and the rows after them are computed from their number.
 * A description is sought first in the macro file: the row's name gives the path, the first line
 * is turned into UTF-8, and the label cut from it is translated. Without a label the built-in text
 * is translated instead. Nothing is cached, so an edited label shows at the next call.
 */
#include "interpreter/MacroTable.h"

#include "foundation/LogMessage.h"
#include "foundation/Utf8.h"
#include "interpreter/TextCatalog.h"
#include "parameters/StagedFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct Row {
    const char* name;
    const char* description;
};

// _() marks the texts for the catalogue; they are translated when shown.
#define _(s) s
// The position in this array is the row number, so inserting or moving an entry shifts the rows
// after it. The bound is FirstUserRow: the two must change together, since missing entries would
// leave null names.
const Row FixedRows[MacroTable::FirstUserRow] = {
    {"M3", _("Spindle start CW")},
    {"M4", _("Spindle start CCW")},
    {"M5", _("Spindle stop")},
    {"M6", _("Automatic tool change")},
    {"M7", _("Mist coolant on")},
    {"M8", _("Flood coolant on")},
    {"M9", _("Coolant off")},
    {"M10", _("Engage clamping")},
    {"M11", _("Release clamping")},
    {"M14", _("Pen down")},
    {"M15", _("Pen up")},
    {"M41", _("Gear shift 1")},
    {"M42", _("Gear shift 2")},
    {"M43", _("Gear shift 3")},
    {"M44", _("Gear shift 4")},
    {"M60", _("Workpiece change")},
    {"M61", _("Tool preset")},
    {"M66", _("Manual tool change")},
    {"G73", _("Drill with chip break")},
    {"G74", _("Homing")},
    {"G79", _("Length measurement")},
    {"G81", _("Simple drill")},
    {"G82", _("Face drill")},
    {"G83", _("Peck drill")},
    {"G84", _("Tapping")},
    {"G85", _("Reaming")},
    {"G86", _("Boring")},
    {"G87", _("Countersink")},
    {"G88", _("Canned cycle #8")},
    {"G89", _("Canned cycle #9")},
    {"Startup", _("Machine/Software startup")},
    {"Shutdown", _("Machine/Software shutdown")},
    {"PrgStart", _("NC-program start")},
    {"PrgEnd", _("NC-Program end")},
    {"PrgStop", _("NC-Program interruption/abort")},
    {"PrgResume", _("NC-Program resume/continue")},
};
// Translations need to keep the "%d", because Numbered looks for it to put in the macro's number.
const char* const UserDescription = _("User defined macro #%d");
// The labels of the macros shipped with the program: a macro's label is
// looked up in the catalogue, so these are listed here to be extracted.
[[maybe_unused]] const char* const ShippedLabels[] = {
    _("Park the machine"),     _("Probe Z zero on the work"),
    _("Program end"),          _("Program resume"),
    _("Program start"),        _("Program stop"),
    _("Spindle on clockwise"), _("Spindle on counter-clockwise"),
};
#undef _

// The first line as UTF-8: a byte-order mark is dropped, and a line that is
// not UTF-8 is read as 8-bit Latin-1.
std::string FirstLine(const std::string& path)
{
    // Binary mode keeps a carriage return in the line on every platform, so it is stripped by hand
    // below.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3);
    if (Utf8::IsValid(line))
        return line;
    // Latin-1 byte values equal their code points, so byte E4 is appended as U+00E4. The cast
    // keeps bytes above 7F from turning negative.
    std::string out;
    for (char c : line)
        Utf8::Append(out, static_cast<unsigned char>(c));
    return out;
}

// The link itself is examined, not its target, so a dangling link counts as existing. A failed
// query counts as absent.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// A catalogue text is never used as a printf format: "%d" is put in by hand.
std::string Numbered(std::string pattern, int n)
{
    const size_t at = pattern.find("%d");
    // Only the first "%d" is replaced; a text without one comes back unchanged.
    if (at != std::string::npos)
        pattern.replace(at, 2, std::to_string(n));
    return pattern;
}

} // namespace

std::string MacroTable::Name(int row)
{
    if (row >= 0 && row < FirstUserRow)
        return FixedRows[row].name;
    char name[16];
    // User rows count from 1 with two digits: row 36 gives "User01" and row 55 gives "User20".
    std::snprintf(name, sizeof name, "User%02d", row - FirstUserRow + 1);
    return name;
}

std::string MacroTable::BuiltInDescription(int row)
{
    if (row >= 0 && row < FirstUserRow)
        return FixedRows[row].description;
    return Numbered(UserDescription, row - FirstUserRow + 1);
}

std::string MacroTable::PathOf(const std::string& folder, int row)
{
    return (std::filesystem::path(folder) / (Name(row) + ".txt")).string();
}

std::string MacroTable::LabelOfLine(const std::string& firstLine)
{
    const size_t at = firstLine.find("#LABEL");
    if (at == std::string::npos)
        return {};
    // The marker is six characters long. From '; #LABEL "Probe" ' the rest is ' "Probe" ', which
    // is trimmed and then unquoted to 'Probe'.
    std::string label = firstLine.substr(at + 6);
    const char* blanks = " \t\r\n\v\f";
    const size_t first = label.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    label = label.substr(first, label.find_last_not_of(blanks) - first + 1);
    // A label that is a single quote character matches at both ends, so the size check turns it
    // into an empty label.
    if (label.front() == '"' && label.back() == '"')
        label = label.size() < 2 ? std::string() : label.substr(1, label.size() - 2);
    return label;
}

std::string MacroTable::Description(const std::string& folder, int row)
{
    const std::string path = PathOf(folder, row);
    // A missing file and a file without a label both give an empty string, which leads to the
    // built-in text.
    std::string label = Exists(path) ? LabelOfLine(FirstLine(path)) : std::string();
    if (!label.empty())
        return TextCatalog::Translate(label);
    if (row >= 0 && row < FirstUserRow)
        return TextCatalog::Translate(FixedRows[row].description);
    // Filled in after the lookup: the number is no part of the text.
    return Numbered(TextCatalog::Translate(UserDescription), row - FirstUserRow + 1);
}

std::string MacroTable::UserMacroTitle(const std::string& folder, int n)
{
    return Description(folder, n + FirstUserRow);
}

bool MacroTable::UserMacroExists(const std::string& folder, int n)
{
    return Exists(PathOf(folder, n + FirstUserRow));
}

bool MacroTable::Save(const std::string& path, const std::string& text)
{
    StagedFiles files;
    // Commit runs only after the text was staged. The object outlives the condition because the
    // log message takes its reason from it.
    if (!files.Stage(path, text) || !files.Commit()) {
        LogMessage(LogUserActions | LogError, "Could not create Macro_File: %s (%s)", path.c_str(),
                   files.Reason().c_str());
        return false;
    }
    LogMessage(LogUserActions | LogMessageLevel, "Create Macro_File: %s", path.c_str());
    return true;
}
