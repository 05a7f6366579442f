/*
 * Turns a hole list, its milling program and its model into one NC program. The constructor reads
 * the model and the milling program, CheckFile reads the list and decides whether it is a hole
 * job, and Import does the rest, calling CheckFile itself if that has not succeeded yet. Import
 * settles parameters and offsets, sets up the layers and builds all holes in memory before it
 * touches the output. Then the rewritten milling program is written and the hole job follows
 * behind it; if that second step does not succeed, the output is removed.
 */
#include "import/Horseshoe_Import.h"

#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"
#include "import/HoleModelView.h"
#include "interpreter/TextCatalog.h"
#include "parameters/ParaFile.h"
#include "postprocessor/NcFileOutput.h"

#include <fstream>
#include <unistd.h>

namespace {

struct Marker {
    const char* text;
    HoleGeometry::Kind kind;
};
// Matched by exact spelling and case, as in the small h of "Nailhole". CheckFile uses the texts to
// recognise a hole job, ParseHoleLine to find the kind.
constexpr Marker Markers[] = {
    {"*** StudHole ***", HoleGeometry::HOLE_STUD},     {"*** Nailhole ***", HoleGeometry::HOLE_NAIL},
    {"*** SpikeHole ***", HoleGeometry::HOLE_SPIKE},   {"*** TrotterHole ***", HoleGeometry::HOLE_TROTTER},
    {"*** SliderHole ***", HoleGeometry::HOLE_SLIDER},
};

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The text before the first comma; text becomes the part after it.
std::string TakeField(std::string& text)
{
    // Without a comma the whole text is the field and nothing remains.
    const auto comma = text.find(',');
    std::string field = text.substr(0, comma);
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    return field;
}

bool ParseNumber(std::string text, double& out)
{
    return Utils::ParseDouble(text, &out);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext)
{
    // A dot before the last slash belongs to a folder: "/a.b/job" becomes "/a.b/job.stl", while
    // "/a/job.txt" becomes "/a/job.stl".
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const std::string base =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    return ext.empty() ? base : base + "." + ext;
}

std::string Tr(const std::string& english, const std::vector<std::string>& args = {})
{
    return TextCatalog::Fill(TextCatalog::Translate(english), args);
}

} // namespace

// Failed reads are only remembered here. CheckFile reports them once it knows that the list is a
// hole job, so other files cause no message.
Horseshoe_Import::Horseshoe_Import(const std::string& path, HoleModelView& view, ParaFile& guiSettings)
    : m_view(view), m_guiSettings(guiSettings), m_inputPath(path)
{
    m_ncFileName = ProgramName::For(path);
    m_modelLoaded = m_view.ReadModel(ReplaceExtension(path, "stl"));
    m_dinOpen = ReadLines(ReplaceExtension(path, "din"), m_dinText);
    m_processor.BindTranslator([](const std::string& source) { return TextCatalog::Translate(source); });
}

bool Horseshoe_Import::ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    // Opened as binary and stripped of a trailing carriage return, so files with either line
    // ending give the same lines. When the file does not open, lines stays as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    lines.clear();
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

bool Horseshoe_Import::CutAfter(std::string& text, const std::string& search)
{
    const auto at = text.find(search);
    if (at == std::string::npos)
        return false;
    auto begin = at + search.size();
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    text = text.substr(begin);
    return true;
}

// Gives 100 for a hole job that can be imported, else 0. An empty m_error with 0 means that the
// list cannot be read or has no marker, so it is simply no hole job.
int Horseshoe_Import::CheckFile()
{
    m_checked = false;
    m_error.clear();
    if (!ReadLines(m_inputPath, m_inputText))
        return 0;
    bool marked = false;
    for (const std::string& line : m_inputText)
        for (const Marker& m : Markers)
            marked = marked || line.find(m.text) != std::string::npos;
    if (!marked)
        return 0;
    // A hole job that cannot be imported says why.
    if (!m_dinOpen) {
        m_error = Tr("The hole job's milling program %s cannot be read.", {ReplaceExtension(m_inputPath, "din")});
        return 0;
    }
    if (!m_modelLoaded) {
        m_error = Tr("The model %s is not loaded.", {ReplaceExtension(m_inputPath, "stl")});
        return 0;
    }
    // Only ask whether the output could be written: a file of that name stays
    // untouched until the job is imported.
    const bool exists = ::access(m_ncFileName.c_str(), F_OK) == 0;
    const auto slash = m_ncFileName.rfind('/');
    // The folder to ask about when the file does not exist yet: "." for "job.nc", "/" for
    // "/job.nc" and "/a" for "/a/job.nc".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_ncFileName.substr(0, slash));
    if (::access(exists ? m_ncFileName.c_str() : folder.c_str(), W_OK) != 0) {
        m_error = Tr("The program %s cannot be written.", {m_ncFileName});
        return 0;
    }
    // Import relies on this flag to use the lines already read instead of checking again.
    m_checked = true;
    return 100;
}

// Takes the fields in fixed order, each cut dropping the text before it. "*** Nailhole *** Type:
// 1, X: 10.5, Y: 20, Height: 8, Angle: 15" gives type 1 at 10.5, 20 with height 8 and angle -15.
// On false, hole may be partly filled, but angle is unchanged.
bool Horseshoe_Import::ParseHoleLine(const std::string& line, HoleLine& hole, double& angle)
{
    std::string rest;
    bool found = false;
    for (const Marker& m : Markers) {
        const auto at = line.find(m.text);
        if (at != std::string::npos) {
            hole.kind = m.kind;
            rest = line.substr(at + std::char_traits<char>::length(m.text));
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    // The type is optional and 0 without it; CutAfter leaves rest alone when it finds nothing, so
    // X is still found.
    hole.type = 0;
    if (CutAfter(rest, "Type: ")) {
        int32_t type = 0;
        if (!Utils::ParseInt(TakeField(rest), &type))
            return false;
        hole.type = type;
    }
    if (!CutAfter(rest, "X: ") || !ParseNumber(TakeField(rest), hole.x))
        return false;
    if (!CutAfter(rest, "Y: ") || !ParseNumber(TakeField(rest), hole.y))
        return false;
    if (!CutAfter(rest, "Height: "))
        return false;
    // The height ends at a comma only if an angle follows; otherwise it is the last field and runs
    // to the end of the line.
    const std::string height = rest.find("Angle") != std::string::npos ? TakeField(rest) : TrimRight(rest);
    if (!ParseNumber(height, hole.height))
        return false;
    if (CutAfter(rest, "Angle: ")) {
        double a = 0;
        if (!ParseNumber(TrimRight(rest), a))
            return false;
        // The sign is turned here, once; an angle carried over to later lines is already negated.
        angle = -a;
    }
    hole.angle = angle;
    return true;
}

// Rewrites the program line by line for a hole job to follow it. The offsets are added to, not
// set, so the caller has to fill in their starting values first.
std::string Horseshoe_Import::CopyMillingProgram(const std::vector<std::string>& lines, double& offsetX,
                                                 double& offsetY)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string work = lines[i];
        // Replaces each capital Z in the line, so depth moves address W in the output. The search
        // below reads the original lines, where only X and Y matter.
        for (char& c : work)
            if (c == 'Z')
                c = 'W';
        if (work.find("M05") != std::string::npos) {
            // The program's position before the spindle stops: the second
            // rapid move back from here (the first line is never looked at).
            int found = 0;
            // Walks back from the line before the M05 to index 1. With fewer than two G00 lines in
            // that range the offsets stay as they are.
            for (std::size_t j = i; j-- > 1;) {
                const std::string& g = lines[j];
                if (g.find("G00") == std::string::npos || ++found < 2)
                    continue;
                // X runs up to the following Y and Y to the end of the line: "G00 X12.5 Y30" adds
                // 12.5 and 30. An axis that is not named adds nothing.
                const auto x = g.find('X');
                const auto y = g.find('Y');
                if (x != std::string::npos) {
                    const auto end = g.find('Y', x + 1);
                    offsetX += Utils::TextToDouble(
                        TrimRight(g.substr(x + 1, end == std::string::npos ? std::string::npos : end - x - 1)));
                }
                if (y != std::string::npos)
                    offsetY += Utils::TextToDouble(TrimRight(g.substr(y + 1)));
                break;
            }
            // The M05 line itself is not copied.
            continue;
        }
        // M30 ends a program, and the holes would never be reached behind it, so the whole line
        // gives way to a move of W to 0 in machine coordinates.
        if (work.find("M30") != std::string::npos)
            work = "G53 G0 W0";
        // Adds the change to tool 1 to the G64 line and puts G54 on a line of its own after it.
        if (work.find("G64") != std::string::npos)
            work += " T1 M6\nG54";
        out += work;
        out += '\n';
    }
    return out;
}

bool Horseshoe_Import::Fail(const std::string& error)
{
    m_error = error;
    LogMessage(LogImportFilter | LogWarning, "%s", error.c_str());
    return false;
}

// The order matters: checks that need no output come first, the replace question follows once the
// holes are built, and the file is written last. A false with an empty LastError means that the
// user declined or the writing was aborted.
bool Horseshoe_Import::Import(void* /*parent*/)
{
    m_error.clear();
    if (!m_checked && CheckFile() != 100)
        return Fail(Tr("%s is no hole job.", {m_inputPath}));
    // Keys missing in the settings keep the built-in defaults, so a first import works without any
    // of them.
    m_parameters.Read(m_guiSettings);
    // Values that would make a hole's loops endless are refused before anything is written.
    if (const std::string bad = m_parameters.Check(); !bad.empty())
        return Fail(Tr("The hole job cannot be imported: %s.", {bad}));

    // The model has to be in the view before its extents can be asked for.
    m_view.ShowModel();
    m_view.SetModelTool(1);
    XyzVector min, max;
    if (!m_view.GetModelExtents(min, max))
        return Fail(Tr("The model %s is not loaded.", {ReplaceExtension(m_inputPath, "stl")}));
    // Moves the model's lowest corner to the origin in X and Y: a min.x of -40 gives an offset of
    // 40. Set anew on each import, so the additions of CopyMillingProgram do not pile up.
    m_offsetX = -min.x;
    m_offsetY = -min.y;
    m_modelHeight = max.z - min.z;

    // A program beside a job kept in the macro or parameter folder is refused.
    if (GuardedFolderOf(m_ncFileName) != GuardedFolder::None)
        return Fail(Tr("The program %s could not be written: %s",
                       {m_ncFileName, Tr("it lies in %s", {GuardedPlaceOf(m_ncFileName)})}));
    // Stores the full set, defaults included. A failure is only logged, as the import works with
    // the values in memory.
    if (!m_parameters.Save(m_guiSettings))
        LogMessage(LogImportFilter | LogWarning, "Hole parameters could not be saved");

    // Has to run before SetOffset, because it adds the milling program's position to the offsets
    // that place the holes.
    const std::string copy = CopyMillingProgram(m_dinText, m_offsetX, m_offsetY);

    PostProcessor::tSettings& s = m_processor.m_settings;
    m_processor.SetHorseshoeMode(true);
    s.m_lineNumbers = false;
    s.m_topOfMaterial = m_modelHeight;
    s.m_zSafe = m_parameters[HoleParameters::SafeZ];
    s.m_drillInfeed = s.m_passInfeed = m_parameters[HoleParameters::DrillZ];
    // The parameter is a radius, the setting a diameter.
    s.m_toolDiameter = 2 * m_parameters[HoleParameters::ToolR];
    s.m_xyFeed = s.m_zFeed = m_parameters[HoleParameters::Feedrate];
    s.m_spindleSpeed = m_parameters[HoleParameters::SpindleRpm];
    s.m_rampAngle = m_parameters[HoleParameters::RampAngle];

    // Sets up one layer per kind under the names HoleGeometry draws on, so the lines and arcs
    // built later meet these settings.
    for (int k = HoleGeometry::HOLE_STUD; k <= HoleGeometry::HOLE_SLIDER; ++k) {
        const auto kind = static_cast<HoleGeometry::Kind>(k);
        const std::string name = HoleGeometry::LayerName(kind);
        m_processor.PP_SmartWOP(DL_LayerData(name, 0), 0, std::string());
        PostProcessor::tLayerParams& p =
            m_processor.m_layers[static_cast<std::size_t>(m_processor.GetLayerIndex(name))].m_params;
        // The holes use tool 2; tool 1 belongs to the milling program.
        p.m_tool = 2;
        p.m_spindleSpeed = m_parameters[HoleParameters::SpindleRpm];
        // Studs and spikes are flat arcs that get their depth from the layer. The other kinds
        // carry their own Z in each line and are marked as 3D.
        const bool flat = kind == HoleGeometry::HOLE_STUD || kind == HoleGeometry::HOLE_SPIKE;
        p.m_3d = !flat;
        if (!flat)
            p.m_xyFeed = p.m_zFeed = m_parameters[HoleParameters::Feedrate];
        if (kind == HoleGeometry::HOLE_STUD)
            p.m_zDepth = m_parameters[HoleParameters::FinalZ];
        // The spike depth is measured down from the top of the model: height 10 and Spike0Z 6 give
        // 4.
        if (kind == HoleGeometry::HOLE_SPIKE)
            p.m_zDepth = m_modelHeight - m_parameters[HoleParameters::Spike0Z];
        if (flat)
            p.m_topOfMaterial = m_modelHeight;
    }

    // Every hole is built before anything is written: a listed hole that
    // cannot be cut stops the job rather than leaving the shoe without it.
    HoleGeometry geometry(m_processor, m_parameters);
    geometry.SetOffset(m_offsetX, m_offsetY);
    // Lives outside the loop because a line without an angle takes over the last one given.
    double angle = 0;
    int holes = 0;
    for (std::size_t i = 0; i < m_inputText.size(); ++i) {
        HoleLine hole;
        if (!ParseHoleLine(m_inputText[i], hole, angle))
            continue;
        // Checked before building, so hole 100001 ends the import and no time goes into its path.
        if (++holes > MaxHoles)
            return Fail(Tr("The hole job has more than %s holes.", {std::to_string(MaxHoles)}));
        // A false without a reason means a type that has no sizes, such as stud type 2; it is
        // passed over but still counted. With a reason, the import stops and names the line,
        // counted from 1.
        if (!geometry.Add(hole.kind, hole.type, hole.x, hole.y, hole.height, hole.angle) &&
            !geometry.LastSkip().empty())
            return Fail(Tr("The hole job cannot be imported: %s.",
                           {Tr("line %s, %s", {std::to_string(i + 1), geometry.LastSkip()})}));
    }

    // The copy has lost its spindle stops and its end: only the hole job
    // written behind it brings them back, so no hole, no program.
    if (!m_processor.HasGeometry())
        return Fail(Tr("The hole job cannot be imported: %s.",
                       {holes == 0 ? Tr("its list names no hole")
                                   : Tr("none of its %s holes could be built (their types have no size set)",
                                        {std::to_string(holes)})}));

    // Asked only now that the job can be written: a No leaves no trace.
    if (!MayReplace(m_ncFileName))
        return false;
    std::string reason;
    // The milling program has to be in the file first, since the hole job goes behind it.
    if (!NcFileOutput::Write(m_ncFileName, copy, false, reason))
        return Fail(Tr("The program %s could not be written: %s", {m_ncFileName, reason}));
    // The view gets the same offset as the holes, so model and tool path coincide.
    m_view.SetModelOffset(XyzVector(m_offsetX, m_offsetY, 0));

    // The hole list is the drawing the program may not outgrow by far.
    std::string fileName = m_inputPath;
    const WriteOutcome outcome = WriteProgram(m_processor, m_inputPath, true, fileName, reason);
    // Aborted or failed: the milling program alone is no program of this job.
    if (outcome != WriteOutcome::Written)
        ::unlink(m_ncFileName.c_str());
    // An abort returns false without an error text, as nothing went wrong; only a failure goes on
    // to be reported.
    if (outcome != WriteOutcome::Failed)
        return outcome == WriteOutcome::Written;
    return Fail(Tr("The program %s could not be written: %s", {m_ncFileName, reason}));
}
