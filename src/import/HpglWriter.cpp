/*
 * Turns the parsed paths into the text of an NC program. Make writes header, moves and ending into
 * m_out, and Spill hands pieces of it to m_sink when there is one. Program runs without a sink and
 * returns the whole text; WriteNcFile sets a sink that checks each piece against the Z travel and
 * puts it into a file, committed only when everything succeeded. The last position and feed, the
 * height state and the line number live in members, so the order of calls decides what is written.
 */
#include "import/HpglWriter.h"

#include "foundation/LogMessage.h"
#include "interpreter/TextCatalog.h"
#include "postprocessor/NcFileOutput.h"
#include "postprocessor/NcNumber.h"
#include "postprocessor/ProgramName.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace {

constexpr int ImportLog = LogImportFilter | LogDebug;
// Inch plotter units as a single-precision 1.016, as programs always had it.
constexpr double InchFactor = 1.0160000324249268;

} // namespace

std::string HpglWriter::Short(double v)
{
    // The flag stays set once a number is infinite or NaN; Make tests it at the end and fails the
    // whole program.
    m_outOfRange |= !std::isfinite(v);
    return NcNumber::Feed(v);
}

std::string HpglWriter::Whole(double v)
{
    m_outOfRange |= !std::isfinite(v);
    return NcNumber::Fixed(v, 0);
}

std::string HpglWriter::Three(double v)
{
    m_outOfRange |= !std::isfinite(v);
    return NcNumber::Fixed(v, 3);
}

HpglWriter::HpglWriter(const HPGL_Parser& parser, Options options)
    : m_parser(parser), m_settings(parser.m_settings), m_options(std::move(options))
{}

std::string HpglWriter::LineNumber()
{
    if (!m_settings.lineNumbers)
        return {};
    // Each call uses up a number: the first is N10, the next N20.
    m_lineCounter += 10;
    return "N" + std::to_string(m_lineCounter) + " ";
}

std::string HpglWriter::XWord(double x, bool force)
{
    // Compared in plotter units, before offset and scale. force is for moves that must name the
    // axis though its value is unchanged.
    if (x == m_lastX && !force)
        return {};
    m_lastX = x;
    return " X" + Short(m_unit.x * (m_offset.x + x));
}

std::string HpglWriter::YWord(double y, bool force)
{
    if (y == m_lastY && !force)
        return {};
    m_lastY = y;
    return " Y" + Short(m_unit.y * (m_offset.y + y));
}

std::string HpglWriter::FeedWord(double feed)
{
    // Make starts m_lastF at 0, so the first feed other than 0 is written; a cut at 500 after a
    // plunge at 500 carries no F.
    if (feed == m_lastF)
        return {};
    m_lastF = feed;
    return " F" + Short(feed);
}

std::string HpglWriter::ArcLine(const HpglElement& arc, double feed)
{
    // Taken before m_lastX and m_lastY move on to the arc's end. The offset cancels out of a
    // relative centre: from x 100 to a centre at 150 with an offset of 10, i is 50, while absolute
    // mode gives 160, both before scaling.
    double i = arc.x - m_lastX, j = arc.y - m_lastY;
    if (m_options.arcCentreAbsolute) {
        i = m_offset.x + arc.x;
        j = m_offset.y + arc.y;
    }
    m_lastX = arc.endX;
    m_lastY = arc.endY;
    return LineNumber() + (arc.clockwise ? "G2" : "G3") + " X" + Three(m_unit.x * (m_offset.x + arc.endX)) + " Y" +
           Three(m_unit.y * (m_offset.y + arc.endY)) + " I" + Three(m_unit.x * i) + " J" + Three(m_unit.y * j) +
           FeedWord(feed);
}

void HpglWriter::ComputeOffset()
{
    const HPGL_Parser::Point shift = m_parser.EffectiveShift(m_settings.corel);
    m_offset = {shift.x, shift.y};
    const auto& e = m_parser.GetExtremes();
    const int mode = m_settings.zeroOffset;
    if (mode != HpglSettings::OffsetLowerLeft && mode != HpglSettings::OffsetMiddle)
        return;
    m_offset = {};
    if (!e.Valid()) {
        LogMessage(ImportLog, "HPGL_Parser:: nothing drawn, zero offset (0, 0) used");
        return;
    }
    // For x from 100 to 300 the lower left mode gives -100 and the middle mode -(200 / 2 + 100) =
    // -200, which puts the chosen point at 0 once XWord adds the offset.
    if (mode == HpglSettings::OffsetLowerLeft)
        m_offset = {-e.minX, -e.minY};
    else
        m_offset = {-((e.maxX - e.minX) / 2 + e.minX), -((e.maxY - e.minY) / 2 + e.minY)};
}

namespace {

// What the writer keeps of a program before handing it on.
constexpr std::size_t PieceSize = std::size_t{1} << 18;

} // namespace

void HpglWriter::Spill(bool last)
{
    // Without a sink the text stays in m_out. Otherwise a piece goes out once it holds 262144
    // bytes, and last sends whatever is left.
    if (!m_sink || m_out.empty() || (!last && m_out.size() < PieceSize))
        return;
    m_sink(m_out);
    // Remembers the size of what has left m_out, so the budget still sees the whole program.
    m_spilled += m_out.size();
    m_out.clear();
}

bool HpglWriter::Program(const std::string& sourcePath, std::string& text, std::string& error, ProgramBudget* budget)
{
    // Makes Spill do nothing, so Make leaves the whole program in m_out.
    m_sink = nullptr;
    if (!Make(sourcePath, error, budget))
        return false;
    text = std::move(m_out);
    m_out.clear();
    return true;
}

bool HpglWriter::Make(const std::string& sourcePath, std::string& error, ProgramBudget* budget)
{
    m_out.clear();
    m_spilled = 0;
    m_lineCounter = 0;
    m_atSafeZ = false;
    m_outOfRange = false;
    if (m_parser.Paths().empty()) {
        LogMessage(ImportLog, "%s", "HPGL_Parser:: No NC Data in HPGL File");
        error = TextCatalog::Translate("No NC Data in HPGL File");
        return false;
    }
    const double safeZ = m_settings.safeZ;
    Line("(" + m_options.applicationName + " HPGL Import Filter)");
    Line("(Filter Version: " + m_options.filterVersion + ")");
    Line("(converted from: " + NcNumber::CleanComment(sourcePath) + " )");
    Line(m_options.arcCentreAbsolute ? "(circle mode JK absolute)" : "(circle mode JK relative)");
    Line("%");
    Line("");
    Line(LineNumber() + (m_settings.constantVelocity ? "G64 (constant velocity mode)" : "G61 (exact stop mode)"));
    Line(LineNumber() + "G21 (" + NcNumber::CleanComment(TextCatalog::Translate("Metrisch")) + ")");
    Line(LineNumber() + "G90");
    Line(LineNumber() + "G0 Z" + Whole(safeZ) + " (move to safe Z height)");
    Line("");

    m_atSafeZ = true;
    m_lastF = 0;
    int writerPen = 0;
    m_unit = m_parser.EffectiveUnit(m_settings.corel, m_settings.metric, InchFactor);
    ComputeOffset();
    m_firstMove = true;

    std::set<int> orphanPens;
    const auto& pens = m_parser.Pens();
    const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(m_parser.ElementCount(), 1));
    std::uint64_t done = 0;
    // A null budget sets no limit. On a refusal the held text and its memory are given up and
    // error gets the reason.
    const auto withinBudget = [&] {
        if (budget == nullptr || budget->Check(m_spilled + m_out.size(), done, total))
            return true;
        m_out.clear();
        m_out.shrink_to_fit();
        error = budget->Reason();
        return false;
    };
    for (const HpglPath& path : m_parser.Paths()) {
        if (!withinBudget())
            return false;
        Spill(false);
        const int index = m_parser.FindPen(path.pen);
        if (index < 0) {
            // A set, so an unknown pen is logged once however many paths it has.
            orphanPens.insert(path.pen);
            continue;
        }
        const HpglPen& pen = pens[static_cast<std::size_t>(index)];
        // Skipped before writerPen changes: pens 1, 2, 1 with 2 inactive cause no second tool
        // change.
        if (!pen.active)
            continue;
        if (path.pen != writerPen) {
            writerPen = path.pen;
            Line("");
            Line("(Tool Change)");
            if (!m_atSafeZ)
                Line(LineNumber() + "G0 Z" + Whole(safeZ));
            m_atSafeZ = true;
            Line(LineNumber() + "M6 T" + std::to_string(pen.tool));
            Line(LineNumber() + "M3 S" + Whole(pen.spindleSpeed));
            Line(LineNumber() + "G0 Z" + Whole(safeZ));
            // Returns to where the last move ended. The line has no G word and relies on the G0
            // just above; force is needed because both values equal the last ones.
            if (!m_firstMove)
                Line(LineNumber() + XWord(m_lastX, true) + YWord(m_lastY, true));
        }
        if (path.penUp) {
            // Pen-up paths in a row raise the tool once.
            if (!m_atSafeZ)
                Line(LineNumber() + "G0 Z" + Short(safeZ));
            m_atSafeZ = true;
        } else {
            Line(LineNumber() + "G1 Z" + Short(pen.zDepth) + FeedWord(pen.zFeed));
            m_atSafeZ = false;
        }
        for (const HpglElement& e : path.elements) {
            // A plot on one line is one long path.
            if ((++done & 4095) == 0) {
                // Reached once in 4096 elements, so the budget is checked and text handed on
                // within a long path too.
                if (!withinBudget())
                    return false;
                Spill(false);
            }
            if (e.kind == HpglElement::Arc) {
                m_firstMove = false;
                Line(ArcLine(e, pen.feed));
                continue;
            }
            std::string words = LineNumber() + (path.penUp ? "G0" : "G1");
            // The first move names both axes, since m_lastX and m_lastY are not yet a position
            // this program has reached.
            words += XWord(e.x, m_firstMove);
            words += YWord(e.y, m_firstMove);
            if (!path.penUp)
                words += FeedWord(pen.feed);
            Line(words);
            m_firstMove = false;
        }
    }
    for (int pen : orphanPens)
        LogMessage(ImportLog, "HPGL_Parser:: paths of pen %d skipped: no pen record", pen);
    // Every element is written: the report ends at 100 %.
    done = total;
    // Elements of skipped paths were not counted, so done could have ended below total. This check
    // also covers the text added since the previous one and can still refuse the program.
    if (!withinBudget())
        return false;

    Line(LineNumber() + "G0 Z" + Whole(safeZ));
    Line(LineNumber() + "M5");
    Line(LineNumber() + "M30");
    Line(LineNumber() + "%");
    // Earlier pieces may already have gone to the sink; returning false keeps WriteNcFile from
    // committing them.
    if (m_outOfRange) {
        // A scaling or coordinate that overflows would write words no machine reads.
        m_out.clear();
        LogMessage(ImportLog, "%s", "HPGL_Parser:: coordinates out of range");
        error = TextCatalog::Translate("The plot's coordinates are out of range.");
        return false;
    }
    Spill(true);
    return true;
}

bool HpglWriter::WriteNcFile(const std::string& sourcePath, std::string& error, ProgramBudget* budget,
                             const std::string& programPath)
{
    // The pieces go into a new file that only takes the program's place
    // once all of it was made and fits the Z travel.
    NcFileStream file(programPath.empty() ? ProgramName::For(sourcePath) : programPath, false);
    std::string outside;
    std::size_t lines = 0;
    // After the first piece outside the travel the rest is dropped, while Make runs on to its end.
    m_sink = [&](const std::string& text) {
        if (!outside.empty())
            return;
        // lines holds the line breaks of the earlier pieces, so it is raised only after the check:
        // if the first piece has 1000, the second is checked with 1000.
        outside = NcTravelCheck::CheckZ(text, m_options.zTravel, lines);
        lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        if (outside.empty())
            file.Put(text);
    };
    const bool made = Make(sourcePath, error, budget);
    // The sink refers to locals of this method, so it must not outlive the call.
    m_sink = nullptr;
    if (!made)
        return false;
    if (!outside.empty()) {
        error = std::move(outside);
        return false;
    }
    if (!file.Commit(error)) {
        LogMessage(ImportLog, "HPGL_Parser:: Could not write NC File: %s", error.c_str());
        return false;
    }
    return true;
}
