/*
 * Turns the layers' segments and drill points into the text of an NC program. Write puts out the
 * header and the lead-in, then goes over the layers three times, for Clamex slots, drill holes and
 * contours, and closes with the program end. The Put functions append single words to a buffer,
 * the Word functions return the same words as strings, and AppendLine makes lines of them. Both
 * kinds share a memory of the last values written, kept through Last and m_writerState, so that an
 * unchanged word can be left out. Words must therefore be built in the order in which they are
 * written, and each word built must reach the program.
 */
#include "postprocessor/NcProgramWriter.h"

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/TextMark.h"
#include "parameters/GeneralSettings.h"
#include "postprocessor/NcNumber.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

using NcNumber::Fixed4;

namespace {

constexpr int LogCode = LogImportFilter | LogDebug;
constexpr double DegToRad = 0.017453292519943295;

// Rounded to a whole number: 18000.0 gives "18000".
std::string Speed(double s)
{
    return NcNumber::Fixed(s, 0);
}

// The text a Put function gives on its own.
template <typename Put> std::string Built(Put put)
{
    std::string s;
    put(s);
    return s;
}

// Names each segment as the sweep reaches it; true when it is to be written.
bool SegmentToWrite(std::size_t layer, std::size_t index, const PostProcessor::tSegment& seg)
{
    LogMessage(LogCode, "Layer: %d, Segment: %d", static_cast<int>(layer), static_cast<int>(index));
    if (seg.m_elements.empty()) {
        LogMessage(LogCode, "Segment was empty");
        return false;
    }
    if (!seg.m_enabled) {
        LogMessage(LogCode, "skipped");
        return false;
    }
    LogMessage(LogCode, "Segment contains: %d elements", static_cast<int>(seg.m_elements.size()));
    if (seg.m_ownValues)
        LogMessage(LogCode, "Segment contains his own values");
    return true;
}

void AppendInteger(std::string& out, long long value)
{
    // A long long has at most 20 characters with its sign, so to_chars cannot run out of room
    // here. It writes no terminating zero; the end comes from ptr.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

} // namespace

// The line counter is raised before it is written: the first numbered line carries firstLine + 10.
NcProgramWriter::NcProgramWriter(PostProcessor& pp, std::vector<tLayer>& layers, const XyzVector& zeroOffset,
                                 long firstLine)
    : m_pp(pp), m_layers(layers), m_offset(zeroOffset), m_line(firstLine)
{}

// A complete comment line. The text is cleaned as a whole, after any values were put in, so a ")"
// from a layer name or a path cannot close the comment early.
std::string NcProgramWriter::Comment(const std::string& text) const
{
    return "(" + NcNumber::CleanComment(text) + ")\n";
}

// Puts the values in place of the "%s" marks from left to right: "%s. Pass auf: %s" with "1" and
// "-2.500" gives "(1. Pass auf: -2.500)". Marks without a value stay as they are, and surplus
// values are dropped. Nothing is cleaned here: the format must come cleaned from LookUpTexts, and
// the values must hold no brackets or line breaks, which is true of the number texts passed in.
void NcProgramWriter::AppendComment(std::string& out, const std::string& format,
                                    std::initializer_list<std::string> values)
{
    // The values go in by hand: a catalogue's text is never a printf format.
    out += '(';
    auto value = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += format[i];
        }
    }
    out += ")\n";
}

// Must run before the first WriteSegment, which reads these texts. Three are patterns for
// AppendComment, whose "%s" marks survive the cleaning; finalDepth has no values and is stored as
// a finished line with its brackets and line end.
void NcProgramWriter::LookUpTexts()
{
    // The same for every contour: looked up once a program.
    using NcNumber::CleanComment;
    m_texts.depth = CleanComment(m_pp.Translate("Z-Tiefe gesamt: %smm von Z%s bis Z%s, Zustellung: %smm"));
    m_texts.ramp = CleanComment(m_pp.Translate("Anfahrtsrampe: %smm, Durchgänge: %s"));
    m_texts.pass = CleanComment(m_pp.Translate("%s. Pass auf: %s"));
    m_texts.finalDepth = Comment(m_pp.Translate("Kontour auf endgültiger Z-Tiefe:"));
}

// Writes the word without looking at the last values or changing them. Callers that need the
// memory kept up to date do that themselves.
void NcProgramWriter::PutNumber(std::string& s, char letter, double value)
{
    s += ' ';
    s += letter;
    NcNumber::AppendFixed(s, value, 4);
}

// With modal G words on, a G equal to the last one is left out. With them off it is written each
// time, but lastG is still kept, so the memory is right either way.
void NcProgramWriter::PutG(std::string& s, std::string_view g)
{
    auto& last = m_pp.m_writerState.lastG;
    if (m_pp.m_settings.m_modalG && g == last)
        return;
    last = g;
    s += ' ';
    s += g;
}

void NcProgramWriter::PutFeed(std::string& s, double f)
{
    // Exact comparison is enough: the same feed comes from the same parameter, and a difference in
    // the last bit only costs a repeated word.
    if (f == Last(Value::F))
        return;
    Last(Value::F) = f;
    s += " F";
    // A program uses a few feeds over and over.
    const auto bits = std::bit_cast<uint64_t>(f);
    // An empty text marks a slot not yet filled; without that test a feed of 0.0, whose bits are
    // all zero, could match a zeroed slot and give " F" with no number.
    for (const auto& [known, text] : m_feedTexts)
        if (known == bits && !text.empty()) {
            s += text;
            return;
        }
    // The slots are reused in turn, the oldest entry first. slot.second is appended from the slot
    // just filled, so the text is formatted only once.
    auto& slot = m_feedTexts[m_nextFeedText++ % m_feedTexts.size()];
    slot = {bits, NcNumber::Feed(f)};
    s += slot.second;
}

// The memory holds the coordinate without the zero offset, while the word shows it with the
// offset: x = 10 with an offset of 5 writes "X15.0000" and remembers 10. Code that sets Last
// directly must store the value without the offset too, or later comparisons go wrong.
void NcProgramWriter::PutAxis(std::string& s, Value v, char letter, double value, double offset)
{
    if (value == Last(v))
        return;
    Last(v) = value;
    PutNumber(s, letter, value + offset);
}

void NcProgramWriter::PutX(std::string& s, double x)
{
    PutAxis(s, Value::X, 'X', x, m_offset.x);
}

void NcProgramWriter::PutY(std::string& s, double y)
{
    PutAxis(s, Value::Y, 'Y', y, m_offset.y);
}

// Unlike X and Y, an unchanged Z can be forced out with suppress = false, for places where the
// height must stand in the program whatever was written before.
void NcProgramWriter::PutZ(std::string& s, double z, bool suppress)
{
    if (suppress && z == Last(Value::Z))
        return;
    Last(Value::Z) = z;
    PutNumber(s, 'Z', z + m_offset.z);
}

// The X and Y words are built first, in a buffer of their own, because G0 must come before them
// but may only appear if one of them is needed. If the tool already stands at x, y nothing is
// written and lastG stays as it was.
void NcProgramWriter::PutRapidXY(std::string& s, double x, double y)
{
    std::string& words = m_rapidBuffer;
    words.clear();
    PutX(words, x);
    PutY(words, y);
    if (words.empty())
        return;
    PutG(s, "G0");
    // The words start with a blank of their own, so two stand here in a row; AppendLine reduces
    // them to one when it numbers lines.
    s += ' ';
    s += words;
}

std::string NcProgramWriter::GWord(std::string_view g)
{
    return Built([&](std::string& s) { PutG(s, g); });
}

std::string NcProgramWriter::FeedWord(double f)
{
    return Built([&](std::string& s) { PutFeed(s, f); });
}

std::string NcProgramWriter::XWord(double x)
{
    return Built([&](std::string& s) { PutX(s, x); });
}

std::string NcProgramWriter::YWord(double y)
{
    return Built([&](std::string& s) { PutY(s, y); });
}

std::string NcProgramWriter::ZWord(double z, bool suppress)
{
    return Built([&](std::string& s) { PutZ(s, z, suppress); });
}

// Remembers r as the last Z as well, so a later suppressed move to the same height writes nothing.
// KnifeUpWords relies on the same effect for the height after M15.
std::string NcProgramWriter::RWord(double r)
{
    Last(Value::Z) = r;
    return " R" + Fixed4(r + m_offset.z);
}

std::string NcProgramWriter::PWord(double v) const
{
    return " P" + Fixed4(v);
}

std::string NcProgramWriter::QWord(double v) const
{
    return " Q" + Fixed4(v);
}

std::string NcProgramWriter::SWord(int s) const
{
    return " S" + std::to_string(s);
}

std::string NcProgramWriter::IWord(double v)
{
    if (v == Last(Value::I))
        return "";
    Last(Value::I) = v;
    return " I" + Fixed4(v);
}

std::string NcProgramWriter::KWord(double v)
{
    if (v == Last(Value::K))
        return "";
    Last(Value::K) = v;
    return " K" + Fixed4(v);
}

std::string NcProgramWriter::RapidXYWords(double x, double y)
{
    return Built([&](std::string& s) { PutRapidXY(s, x, y); });
}

// Asks for the Z word first: when the height is unchanged no G0 is written and lastG is not
// touched, so the caller's AppendLine gets an empty text and drops the line.
std::string NcProgramWriter::RapidZWords(double z, bool suppress)
{
    const std::string word = ZWord(z, suppress);
    if (word.empty())
        return "";
    return GWord("G0") + " " + word;
}

// All three words are written even if unchanged, so a cycle line is complete in itself. X and Y
// are remembered, Z is not: cycleLine follows with RWord, which sets the last Z to the retract
// height.
std::string NcProgramWriter::DrillXYZWords(double x, double y, double z)
{
    Last(Value::X) = x;
    Last(Value::Y) = y;
    return " X" + Fixed4(x + m_offset.x) + " Y" + Fixed4(y + m_offset.y) + " Z" + Fixed4(z + m_offset.z);
}

// Relative centres count from the arc's start, which is taken from the last X and Y. The tool must
// therefore already stand at the start, and the last X and Y may only move to the end point after
// i and j are computed.
void NcProgramWriter::ArcCentreWords(std::string& s, const tElement& e, double endX, double endY)
{
    double i = 0, j = 0;
    if (m_pp.m_settings.m_arcCentreAbsolute) {
        i = e.m_centre.x + m_offset.x;
        j = e.m_centre.y + m_offset.y;
    } else {
        i = e.m_centre.x - Last(Value::X);
        j = e.m_centre.y - Last(Value::Y);
    }
    // X and Y go past the suppression on purpose: on a full circle the end equals the start, and
    // both words would vanish.
    PutNumber(s, 'X', endX + m_offset.x);
    PutNumber(s, 'Y', endY + m_offset.y);
    PutNumber(s, 'I', i);
    PutNumber(s, 'J', j);
    Last(Value::X) = endX;
    Last(Value::Y) = endY;
}

namespace {

// A full circle runs clockwise from its top back to its top.
void ArcEnd(const PostProcessor::tElement& e, double& x, double& y, bool& clockwise)
{
    if (e.m_kind == PostProcessor::ELEM_CIRCLE) {
        x = e.m_centre.x;
        y = e.m_centre.y + e.m_radius;
        clockwise = true;
    } else {
        x = e.m_end.x;
        y = e.m_end.y;
        clockwise = e.m_clockwise;
    }
}

} // namespace

// One routine for flat arcs and helices: a null z leaves the height out, otherwise a changed Z is
// added, so the tool climbs or sinks along the arc. The feed comes last, after the coordinates.
void NcProgramWriter::PutArc(std::string& s, const tElement& e, const double* z, double feed)
{
    double x = 0, y = 0;
    bool cw = false;
    ArcEnd(e, x, y, cw);
    PutG(s, cw ? "G2" : "G3");
    ArcCentreWords(s, e, x, y);
    if (z != nullptr)
        PutZ(s, *z, true);
    PutFeed(s, feed);
}

std::string NcProgramWriter::ArcWords(const tElement& e, double feed)
{
    return Built([&](std::string& s) { PutArc(s, e, nullptr, feed); });
}

std::string NcProgramWriter::HelixWords(const tElement& e, double z, double feed)
{
    return Built([&](std::string& s) { PutArc(s, e, &z, feed); });
}

// P and Q appear only when they differ from the last M14. Lowering the knife again with the same
// feed and depth gives a bare "M14".
std::string NcProgramWriter::KnifeDownWords(double feed, double depth)
{
    std::string s = "M14";
    if (feed != Last(Value::M14P)) {
        Last(Value::M14P) = feed;
        s += PWord(feed);
    }
    if (depth != Last(Value::M14Q)) {
        Last(Value::M14Q) = depth;
        s += QWord(depth);
    }
    return s;
}

// The R word is left out when the height equals that of the last M15; in that case the remembered
// Z is not updated either, since only RWord does that.
std::string NcProgramWriter::KnifeUpWords(double height)
{
    std::string s = "M15";
    if (height != Last(Value::M15R)) {
        Last(Value::M15R) = height;
        s += RWord(height);
    }
    return s;
}

// The G68 is put in by hand, not through PutG, so it appears even if it was the last G word; lastG
// is set so that the next G0 or G1 is written out. X and Y are left out if the tool already stands
// at the centre of rotation.
std::string NcProgramWriter::RotationWords(double x, double y, double angle)
{
    m_pp.m_writerState.lastG = "G68";
    // The angle is no height: no zero offset, and the last Z stays.
    return "G68" + XWord(x) + YWord(y) + " R" + Fixed4(angle);
}

std::string NcProgramWriter::RotationEndWords()
{
    m_pp.m_writerState.lastG = "G69";
    return "G69";
}

// An empty lastG equals no G word, so the next one is written whatever it is. Called after lines
// such as M3 or M5, which are put together without PutG.
void NcProgramWriter::ForgetLastG()
{
    m_pp.m_writerState.lastG.clear();
}

std::string NcProgramWriter::FinishLine(const std::string& fragment)
{
    std::string out;
    AppendLine(out, fragment);
    return out;
}

// Ends a fragment as a program line. With numbering on, " G0  X1.0000" as the first line after 0
// becomes "N10 G0 X1.0000"; with numbering off the fragment goes out unchanged, blanks included.
void NcProgramWriter::AppendLine(std::string& out, std::string_view fragment)
{
    // An empty fragment is a move whose words were all unchanged: it gives no line and uses up no
    // number.
    if (fragment.empty())
        return;
    if (!m_pp.m_settings.m_lineNumbers) {
        out += fragment;
        out += '\n';
        return;
    }
    m_line += 10;
    char number[24];
    number[0] = 'N';
    // One byte is kept back for the blank after the number. A long needs at most 20 characters, so
    // 22 are enough.
    char* end = std::to_chars(number + 1, number + sizeof number - 1, m_line).ptr;
    *end++ = ' ';
    out.append(number, end);
    // Two blanks in a row become one (of three, two stay): the blank after
    // the number takes a leading one of the fragment.
    std::size_t from = fragment.front() == ' ' ? 1 : 0;
    for (std::size_t pair = fragment.find("  ", from); pair != std::string_view::npos;
         pair = fragment.find("  ", from)) {
        // Copies up to and including the first blank of the pair and goes on after the second. For
        // " G0  X1" the first piece is "G0 ", the rest "X1".
        out.append(fragment.substr(from, pair + 1 - from));
        from = pair + 2;
    }
    out.append(fragment.substr(from));
    out += '\n';
}

// Brings the wanted tool and spindle speed into the program, in one of three ways depending on the
// mode. A segment of -1 means the layer's own tool; a segment number lets that segment's own tool
// take precedence, which only the last of the three ways looks at. drill selects the layer's drill
// tool. The speed comes from the layer in all cases.
void NcProgramWriter::WriteToolChange(std::string& out, int layer, bool drill, int segment)
{
    const auto& p = m_layers[layer].m_params;
    auto& state = m_pp.m_writerState;
    const double speed = p.m_spindleSpeed;
    const std::string toolChangeComment = m_pp.m_settings.m_comments ? "\n(Tool Change)\n" : "";
    if (m_pp.m_smartWopMode && !m_pp.m_smartWopOption) {
        const int tool = drill ? p.m_drillTool : p.m_tool;
        if (tool == state.tool) {
            if (Last(Value::Speed) == speed)
                return;
            Last(Value::Speed) = speed;
            // Same tool at another speed: the spindle axis goes up before the new M3. The G word
            // is forgotten afterwards, so the next move states its own.
            AppendLine(out, "G53" + GWord("G0") + ZWord(0, true));
            AppendLine(out, "M3 S" + Speed(speed));
            ForgetLastG();
            return;
        }
        // The memory is cleared before the new tool and speed are stored; the other way round the
        // Reset would undo them. After it, the next positions and feeds are compared with cleared
        // values.
        state.Reset();
        state.tool = tool;
        Last(Value::Speed) = speed;
        out += toolChangeComment;
        AppendLine(out, "M66 T" + std::to_string(tool));
        AppendLine(out, "M3 S" + Speed(speed));
        return;
    }
    // The smartWOP mode without its option has returned above, so here m_smartWopMode implies the
    // option. If neither tool nor speed changes, nothing is written and the memory of words is
    // kept, unlike in the last way below.
    if (m_pp.m_smartWopMultiTool || m_pp.m_smartWopMode) {
        const int tool = drill ? p.m_drillTool : p.m_tool;
        if (tool == state.tool) {
            if (Last(Value::Speed) == speed)
                return;
            Last(Value::Speed) = speed;
            AppendLine(out, "M3 S" + Speed(speed));
            return;
        }
        state.Reset();
        state.tool = tool;
        Last(Value::Speed) = speed;
        out += toolChangeComment;
        AppendLine(out, "M6 T" + std::to_string(tool));
        AppendLine(out, "M3 S" + Speed(speed));
        AppendLine(out, GWord("G43"));
        return;
    }
    // In this way the memory is cleared even if the tool stays, so each call starts its words
    // afresh. Tool and speed are saved across the Reset, because the comparisons below still need
    // them.
    const int current = state.tool;
    // The spindle runs at its speed until an M5, whatever the words forget.
    const double running = Last(Value::Speed);
    state.Reset();
    state.tool = current;
    Last(Value::Speed) = running;
    int tool = p.m_tool;
    if (drill)
        tool = p.m_drillTool;
    else if (segment >= 0 && m_layers[layer].m_segments[segment].m_ownValues)
        tool = m_layers[layer].m_segments[segment].Own().m_tool;
    if (tool == current) {
        // No tool to change (tool 0 is none): the spindle must still run,
        // at this layer's speed, before the first cut.
        if (speed != running && !m_pp.m_horseshoeMode && !m_pp.m_tangentialKnife) {
            Last(Value::Speed) = speed;
            AppendLine(out, "M3 S" + Speed(speed));
        }
        return;
    }
    state.Reset();
    state.tool = tool;
    Last(Value::Speed) = speed;
    const double zSafe = m_pp.m_settings.m_zSafe;
    // The order in all three variants is tool change first, spindle start second: M3 or M4 may
    // only follow once M6 has put in the tool. The knife and the plain variant also stop the
    // spindle and raise Z before M6.
    if (m_pp.m_horseshoeMode) {
        out += toolChangeComment;
        AppendLine(out, "M6 T" + std::to_string(tool));
        AppendLine(out, "M4 S" + Speed(speed));
        AppendLine(out, "G55");
        AppendLine(out, GWord("G0") + ZWord(zSafe, true));
    } else if (m_pp.m_tangentialKnife) {
        // Tool 0 is none: the memory is up to date by now, but no change is written.
        if (tool == 0)
            return;
        out += toolChangeComment;
        AppendLine(out, "M5");
        AppendLine(out, "G53 G0 " + ZWord(zSafe, true));
        AppendLine(out, "M6 T" + std::to_string(tool));
        AppendLine(out, "M3 S" + Speed(speed));
    } else {
        out += toolChangeComment;
        AppendLine(out, "M5 G0 " + ZWord(zSafe, true));
        AppendLine(out, "M6 T" + std::to_string(tool));
        AppendLine(out, "M3 S" + Speed(speed));
        AppendLine(out, GWord("G0") + ZWord(zSafe, true));
    }
}

// Writes one element as a cut to its end point. For the first element of a path it also writes the
// way there: lift, rapid move to the start, then laser on, knife down or plunge; first is then
// cleared for the caller's loop. In passMode the heights come from the element plus level,
// otherwise the cut stays at m_zDepth. The feeds and depths must have been set by WriteSegment.
void NcProgramWriter::WriteElement(const tElement& e, bool& first, std::string& out, bool passMode, double level,
                                   bool noSafetyLine)
{
    const auto& s = m_pp.m_settings;
    // Lines are built in a buffer kept between them: a program has millions.
    std::string& words = m_wordBuffer;
    if (first) {
        first = false;
        // noSafetyLine leaves out the lift between passes of a closed path, where the tool already
        // stands over the start.
        if (!m_pp.m_tangentialKnife && !noSafetyLine)
            AppendLine(out, RapidZWords(s.m_zSafe, true));
        words.clear();
        // The same start point, the top of the circle, from which ArcEnd lets the arc run.
        if (e.m_kind == PostProcessor::ELEM_CIRCLE)
            PutRapidXY(words, e.m_centre.x, e.m_centre.y + e.m_radius);
        else
            PutRapidXY(words, e.m_start.x, e.m_start.y);
        AppendLine(out, words);
        if (s.m_laserMode) {
            AppendLine(out, " M3" + SWord(static_cast<int>(std::trunc(m_laserPower))));
            ForgetLastG();
        } else if (m_pp.m_tangentialKnife) {
            AppendLine(out, RapidZWords(m_top + 2.0, true));
            AppendLine(out, KnifeDownWords(m_zFeed, m_zDepth));
        } else {
            words.clear();
            PutG(words, "G1");
            // With passMode the plunge goes to the start height of the ramp: start.z = 0 and level
            // = -2.5 give Z-2.5000, and the element's end height then takes the tool deeper.
            // Without it the tool goes straight to the final depth at the Z feed.
            PutZ(words, passMode ? e.m_start.z + level : m_zDepth, true);
            PutFeed(words, m_zFeed);
            AppendLine(out, words);
        }
    }
    words.clear();
    switch (e.m_kind) {
    case PostProcessor::ELEM_LINE:
    case PostProcessor::ELEM_POLYLINE:
        PutG(words, "G1");
        PutX(words, e.m_end.x);
        PutY(words, e.m_end.y);
        // Without passMode no Z is written: the plunge has already set the depth.
        if (passMode)
            PutZ(words, e.m_end.z + level, true);
        PutFeed(words, m_xyFeed);
        AppendLine(out, words);
        if (e.m_kind == PostProcessor::ELEM_LINE)
            LogMessage(LogCode, "Line X: %f, Y: %f", e.m_end.x, e.m_end.y);
        else
            LogMessage(LogCode, "Polyline X: %f Y: %f", e.m_end.x, e.m_end.y);
        break;
    case PostProcessor::ELEM_ARC:
    case PostProcessor::ELEM_POLYARC:
    case PostProcessor::ELEM_CIRCLE: {
        if (e.m_kind == PostProcessor::ELEM_ARC)
            LogMessage(LogCode, "Arc, X: %f Y: %f CX: %f CY %f", e.m_end.x, e.m_end.y, e.m_centre.x, e.m_centre.y);
        else if (e.m_kind == PostProcessor::ELEM_POLYARC)
            LogMessage(LogCode, "PolyArc, X: %f Y: %f CX: %f CY %f CW; %d", e.m_end.x, e.m_end.y, e.m_centre.x,
                       e.m_centre.y, e.m_clockwise ? 1 : 0);
        // The height is worked out for flat arcs too but only handed on in passMode; the null
        // pointer is what keeps Z out of the line.
        const double z = e.m_end.z + level;
        PutArc(words, e, passMode ? &z : nullptr, m_xyFeed);
        AppendLine(out, words);
        if (e.m_kind == PostProcessor::ELEM_CIRCLE)
            LogMessage(LogCode, "Circle to X: %f, Y: %f", e.m_end.x, e.m_end.y);
        break;
    }
    default:
        out += "(Error: not supported element in file)\n";
        break;
    }
}

// Only the modes with assigned tools are checked; in the others each layer passes. A failed layer
// is switched off in its parameters, so the later passes over the layers skip it as well, and its
// index is kept in m_failedLayers. The layer's m_zSafe is copied into the settings before the tool
// is loaded and stays there for the lines that follow.
bool NcProgramWriter::ToolCheck(std::string& body, int layer)
{
    if (!(m_pp.m_smartWopMultiTool || (m_pp.m_smartWopMode && m_pp.m_smartWopOption)))
        return true;
    auto& p = m_layers[layer].m_params;
    m_pp.m_settings.m_zSafe = p.m_zSafe;
    if (m_pp.LoadSmartWopTool(p.m_tool))
        return true;
    p.m_enabled = false;
    m_failedLayers.push_back(layer);
    body += "\n" + Comment("Layer " + p.m_name + " Tool Assignment ERROR");
    return false;
}

void NcProgramWriter::WritePreamble(std::string& out)
{
    const auto& s = m_pp.m_settings;
    out += FinishLine(s.m_constVelocity ? GWord("G64") + " (constant velocity mode)"
                                        : GWord("G61") + " (exact stop mode)");
    if (!s.m_progStart.empty()) {
        out += "(Start custom leadin)\n" + s.m_progStart + "\n(End custom leadin)\n";
    } else {
        AppendLine(out, GWord("G21") + " (metric)");
        AppendLine(out, GWord("G90") + GWord("G49"));
    }
    // The lead-in may be the user's own text, whose effect on the modal state is not tracked.
    // Clearing the memory makes the first moves state their G words and coordinates.
    m_pp.m_writerState.Reset();
    if (s.m_laserMode) {
        LogMessage(LogCode, "Lasermode on.");
        AppendLine(out,
                   " M7 (" + NcNumber::CleanComment(m_pp.Translate("Abluft an, Kühlung an, Schneidluft an")) + ")");
        ForgetLastG();
    } else if (m_pp.m_tangentialKnife) {
        AppendLine(out, KnifeUpWords(s.m_zSafe));
    } else if (!m_pp.m_smartWopMode && !m_pp.m_smartWopMultiTool) {
        AppendLine(out, GWord("G0") + ZWord(s.m_zSafe, true) + " (move to safe Z height)");
    }
}

void NcProgramWriter::WriteProgramEnd(std::string& out)
{
    const auto& s = m_pp.m_settings;
    // The user's own lead-out replaces the whole ending, including M5 and M30.
    if (!s.m_progEnd.empty()) {
        out += "(Start custom leadout)\n" + s.m_progEnd + "\n(End custom leadout)\n";
        return;
    }
    AppendLine(out, "M5");
    ForgetLastG();
    if (m_pp.m_smartWopMode) {
        // suppress is false so that Z is written even if the last one was 0; the Z move comes
        // before the XY move, so the tool is up before it travels.
        AppendLine(out, "G53" + GWord("G0") + ZWord(0, false));
        AppendLine(out, "G53" + RapidXYWords(0, 0));
    } else {
        AppendLine(out, GWord("G28"));
    }
    AppendLine(out, "M30");
}

// Reports the size written so far, counting text already handed to m_spill, and the pieces done. A
// report that returns false ends the run: the exception leaves Write, which then returns no text.
// piece is false for calls within a contour, which report size but finish nothing.
void NcProgramWriter::Reached(const std::string& body, bool piece)
{
    if (piece)
        ++m_done;
    if (m_report && !m_report(m_spilled + body.size(), m_done, m_total))
        throw Error_t(ErrorCode::UserBreak);
}

// Builds the whole program and returns the text, or, if m_spill is set, the part not yet handed
// over. The settings and the texts must be in place before the layers are written, and the
// preamble's Reset before the first move. append leaves out the "%" line.
std::string NcProgramWriter::Write(const std::string& sourcePath, bool append)
{
    auto& s = m_pp.m_settings;
    std::string out;
    m_spilled = m_done = m_total = 0;
    // Counts the segments plus one for each layer with points, before any are skipped, so it is an
    // upper bound for m_done.
    for (const tLayer& layer : m_layers)
        m_total += layer.m_segments.size() + (layer.m_points.empty() ? 0 : 1);
    LookUpTexts();
    // format: the catalogue's text.
    auto fill = [this](std::string t, const std::string& value) {
        const auto p = t.find("%s");
        if (p != std::string::npos)
            t.replace(p, 2, value);
        return Comment(t);
    };
    out += fill(m_pp.Translate("%s Import Filter"), "Dodizor2");
    if (m_pp.m_smartWopMode) {
        out += fill(m_pp.Translate("Filter Version: SmartWOP %s"), "1.04 [13.03.2025]");
        if (m_pp.m_smartWopOption)
            out += Comment(m_pp.Translate("Version mit Werkzeugwechsler"));
    } else if (m_pp.m_smartWopMultiTool) {
        out += fill(m_pp.Translate("Import-Filter Version: SmartWOP %s"), "1.05 [12.06.2025]") +
               Comment(Verbatim("Multi-Tool support")) + "\n";
    } else if (m_pp.m_horseshoeMode) {
        out += fill(m_pp.Translate("Filter Version: HorseShoe Import %s"), "1.00");
    } else if (m_pp.m_tangentialKnife) {
        out += fill(m_pp.Translate("Filter Version: Tangentialmesser %s"), "1.00");
    } else {
        out += fill(m_pp.Translate("Filter Version: %s"), "1.00");
    }
    out += fill(m_pp.Translate("converted from: %s"), sourcePath);
    bool anyEnabled = false;
    for (const tLayer& l : m_layers)
        anyEnabled = anyEnabled || l.m_params.m_enabled;
    // With each layer switched off the program ends here, without preamble or moves.
    if (!anyEnabled) {
        out += "(End of data)\n";
        return out;
    }
    s.m_arcCentreAbsolute = TheGeneralSettings()->CenterAbs;
    out += Comment(m_pp.Translate(s.m_arcCentreAbsolute ? "circle mode JK absolute" : "circle mode JK relative"));
    if (!append)
        out += "%\n";
    if (m_pp.m_smartWopMode && !m_pp.m_smartWopOption)
        out += "M66 T0 " + Comment(m_pp.Translate("safety tool"));
    WritePreamble(out);

    WriteClamexLayers(out);
    WriteDrillLayers(out);
    WriteContourLayers(out);
    WriteProgramEnd(out);
    return out;
}

// Takes the segments of enabled Clamex layers; WriteContourLayers passes these layers over, so no
// segment is cut twice. Each element becomes one slot.
void NcProgramWriter::WriteClamexLayers(std::string& body)
{
    LogMessage(LogCode, "##### Processing CLAMEX DATA ######");
    bool first = true;
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        tLayer& layer = m_layers[l];
        if (!layer.m_params.m_clamex || !layer.m_params.m_enabled || layer.m_segments.empty())
            continue;
        if (!ToolCheck(body, static_cast<int>(l)))
            continue;
        if (first) {
            first = false;
            body += "\n" + Comment(Verbatim("Processing CLAMEX data from layer ") + layer.m_params.m_name);
            LogMessage(LogCode, "##### Processing CLAMEX-Tool ######");
            WriteToolChange(body, static_cast<int>(l), false, -1);
        }
        body += "\n" + Comment(Verbatim("New layer ") + layer.m_params.m_name);
        LogMessage(LogCode, "Processing Vector Data Clamex");
        for (std::size_t i = 0; i < layer.m_segments.size(); ++i) {
            const tSegment& seg = layer.m_segments[i];
            if (!SegmentToWrite(l, i, seg))
                continue;
            m_pp.Progress(static_cast<int>(i));
            body +=
                "(Segment: " + std::to_string(i) + " with " + std::to_string(seg.m_elements.size()) + " elements)\n";
            for (const tElement& e : seg.m_elements)
                WriteClamexSlot(e, body, layer.m_params.m_clamexValue);
            Reached(body, true);
        }
    }
}

void NcProgramWriter::WriteDrillLayers(std::string& body)
{
    const auto& s = m_pp.m_settings;
    // A laser has no drill, so points are ignored in this mode.
    if (s.m_laserMode)
        return;
    bool firstRapid = true;
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        tLayer& layer = m_layers[l];
        const auto& p = layer.m_params;
        if (!p.m_enabled || layer.m_points.empty())
            continue;
        LogMessage(LogCode, "Processing Drill Data.");
        body += "\n" + Comment(Verbatim("Processing drill data from layer ") + p.m_name);
        // In these modes ToolCheck has loaded m_tool, so the change must ask for that tool too and
        // not for the drill tool: drill is false.
        if (m_pp.m_smartWopMultiTool || (m_pp.m_smartWopMode && m_pp.m_smartWopOption)) {
            if (!ToolCheck(body, static_cast<int>(l)))
                continue;
            WriteToolChange(body, static_cast<int>(l), false, -1);
        } else {
            WriteToolChange(body, static_cast<int>(l), true, -1);
        }
        m_pp.Progress(static_cast<int>(l));
        const auto& pts = layer.m_points;
        // One rapid move over the first hole, for the first drilled layer only. X and Y are
        // remembered, so a G0 to the same point in the drilling without cycle is left out.
        if (firstRapid && !m_pp.m_smartWopMode) {
            AppendLine(body, RapidXYWords(pts[0].x, pts[0].y));
            firstRapid = false;
        }
        const double r = p.m_drillRetract;
        // A full cycle line: position, depth and retract height, then P only for G82 and Q only
        // for G83, and the feed if it changed.
        auto cycleLine = [&](const std::string& g, const PostProcessor::tDrillPoint& pt) {
            std::string w = GWord(g) + DrillXYZWords(pt.x, pt.y, p.m_drillDepth) + RWord(r);
            if (p.m_drillCycle == 82)
                w += PWord(p.m_drillDwell);
            if (p.m_drillCycle == 83)
                w += QWord(p.m_drillPeck);
            return w + FeedWord(p.m_drillFeed);
        };
        switch (p.m_drillCycle) {
        case 0:
            body += "(Drill without cycle)\n";
            for (const auto& pt : pts) {
                AppendLine(body, RapidXYWords(pt.x, pt.y));
                AppendLine(body, RapidZWords(r, true));
                // Moves to the retract height, cuts down and lifts again, hole by hole. The depth
                // is the point's own or the layer's, depending on m_drillToPointZ.
                body += FinishLine(GWord("G1") + ZWord(p.m_drillToPointZ ? pt.z : p.m_drillDepth, true) +
                                   FeedWord(p.m_drillFeed));
                AppendLine(body, RapidZWords(r, true));
            }
            break;
        case 81:
        case 82:
        case 83: {
            const std::string g = "G" + std::to_string(p.m_drillCycle);
            body += p.m_drillCycle == 81   ? "(Drill cycle G81, normal drill)\n"
                    : p.m_drillCycle == 82 ? "(Drill cycle G82, face drill)\n"
                                           : "(Drill cycle G83, peck drill)\n";
            // Here each hole gets its own rapid move and a full cycle line. The G0 after it makes
            // lastG differ, so the cycle's G word is written again for the next hole; suppress is
            // false so that the height always stands there.
            if (p.m_drillCycle == 83 && m_pp.m_smartWopMode) {
                for (const auto& pt : pts) {
                    AppendLine(body, RapidXYWords(pt.x, pt.y));
                    AppendLine(body, cycleLine(g, pt));
                    AppendLine(body, RapidZWords(s.m_zSafe, false));
                }
            } else {
                // The first hole states all values; the others give only the coordinates that
                // changed. With modal G words on, a hole at the same X and Y as the one before
                // leaves an empty text, and AppendLine writes no line for it.
                AppendLine(body, cycleLine(g, pts[0]));
                for (std::size_t i = 1; i < pts.size(); ++i)
                    AppendLine(body, GWord(g) + XWord(pts[i].x) + YWord(pts[i].y));
            }
            AppendLine(body, GWord("G80"));
            break;
        }
        default:
            continue;
        }
        AppendLine(body, RapidZWords(s.m_zSafe, true));
        Reached(body, true);
    }
}

// Takes the enabled layers that are neither Clamex nor drill layers. With a laser no tool change
// is written.
void NcProgramWriter::WriteContourLayers(std::string& body)
{
    LogMessage(LogCode, "##### Processing Segment DATA ######");
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        tLayer& layer = m_layers[l];
        const auto& p = layer.m_params;
        if (!p.m_enabled || layer.m_segments.empty() || p.m_clamex || p.m_drillLayer)
            continue;
        if (!ToolCheck(body, static_cast<int>(l)))
            continue;
        body += "\n" + Comment(Verbatim("New layer ") + p.m_name);
        LogMessage(LogCode, "Processing Vector Data");
        if (!m_pp.m_settings.m_laserMode)
            WriteToolChange(body, static_cast<int>(l), false, -1);
        for (std::size_t i = 0; i < layer.m_segments.size(); ++i) {
            const tSegment& seg = layer.m_segments[i];
            if (!SegmentToWrite(l, i, seg))
                continue;
            m_pp.Progress(static_cast<int>(i));
            WriteSegment(body, static_cast<int>(l), static_cast<int>(i));
            Reached(body, true);
            // Hands over finished text only at a line end, so no line is split between two pieces.
            // body is Write's own text, so the first piece also holds the header; line numbers and
            // word memory run on across the pieces.
            if (m_spill && body.size() >= m_spillSize && body.back() == '\n') {
                m_spill(body);
                m_spilled += body.size();
                body.clear();
            }
        }
    }
}

namespace {

// Depth passes for total depth and infeed: count and step.
void Passes(double total, double infeed, int& count, double& step)
{
    count = static_cast<int>(std::trunc(total / infeed));
    if (total > count * infeed)
        ++count;
    count = std::max(count, 1);
    step = total / count;
}

} // namespace

// Cuts one contour: sets the feeds and depths that WriteElement reads, writes the ramped passes
// down to the last but one, then the contour at its final depth, and lifts the tool. Heights run
// downwards: a top of 0 and m_zDepth of -10 give a total of 10.
void NcProgramWriter::WriteSegment(std::string& body, int layerIndex, int segIndex)
{
    tLayer& layer = m_layers[layerIndex];
    const auto& p = layer.m_params;
    const tSegment& seg = layer.m_segments[segIndex];
    // The ramp sets the heights of a copy: the drawing's geometry is only read.
    std::optional<tSegment> ramped;
    const auto& s = m_pp.m_settings;
    body += "(Segment: ";
    AppendInteger(body, segIndex);
    body += " with ";
    AppendInteger(body, static_cast<long long>(seg.m_elements.size()));
    body += " elements)\n";
    m_xyFeed = m_zFeed = m_top = m_zDepth = m_passStep = m_rampLength = m_laserPower = 0;
    m_passCount = 0;
    // The plunge feed is the layer's in both cases; a segment's own values replace only the
    // cutting feed, the depth, the laser power and, outside laser mode, the tool.
    m_zFeed = p.m_zFeed;
    m_top = p.m_topOfMaterial;
    if (seg.m_ownValues) {
        m_xyFeed = seg.Own().m_feed;
        m_zDepth = seg.Own().m_zDepth;
        m_laserPower = seg.Own().m_power;
        if (!s.m_laserMode)
            WriteToolChange(body, layerIndex, false, segIndex);
    } else {
        m_xyFeed = p.m_xyFeed;
        m_zDepth = p.m_zDepth;
        m_laserPower = s.m_laserPower;
    }
    m_passCount = 1;
    if (!p.m_3d) {
        const double total = m_top - m_zDepth;
        const double infeed = s.m_passInfeed;
        // One pass is enough when the infeed covers the depth, when it is zero or less, and for a
        // laser.
        if (infeed < total && !s.m_laserMode && infeed > 0) {
            Passes(total, infeed, m_passCount, m_passStep);
        } else {
            m_passCount = 1;
            m_passStep = total;
        }
        // The length over which a pass sinks by one step: step 2.5 at 45 degrees gives 2.5, a
        // flatter angle gives more. An angle of 0 means no ramp and would divide by zero.
        m_rampLength = s.m_rampAngle > 0 ? m_passStep / std::tan(s.m_rampAngle * DegToRad) : 0;
        // The depth is counted from the top of the material: the comment
        // names both heights as the Z words give them.
        AppendComment(body, m_texts.depth,
                      {NcNumber::Fixed(total, 3), NcNumber::Fixed(m_top + m_offset.z, 3),
                       NcNumber::Fixed(m_zDepth + m_offset.z, 3), NcNumber::Fixed(m_passStep, 3)});
        AppendComment(body, m_texts.ramp, {NcNumber::Fixed(m_rampLength, 3), std::to_string(m_passCount)});
        if (m_passCount > 1) {
            double reached = 0, length = 0;
            ramped = seg;
            // A false result means that the contour could not take the full ramp; reached and
            // length then tell how far it sank and over what distance.
            if (!m_pp.MakeAnfahrt(*ramped, m_passStep, m_rampLength, reached, length)) {
                // The contour is shorter than the ramp: more, shallower passes
                // at the same slope. A contour without length is cut once.
                if (reached > 1e-9) {
                    // The depth reached becomes the new infeed. Total 5, reached 2 over a length
                    // of 20: 3 passes of 1.667 and a ramp of 16.67, still a slope of 1 in 10.
                    Passes(total, reached, m_passCount, m_passStep);
                    m_rampLength = length * m_passStep / reached;
                } else {
                    m_passCount = 1;
                    m_passStep = total;
                }
                // Done again because the step and the ramp length have changed and the heights
                // from the first call no longer fit.
                m_pp.MakeAnfahrt(*ramped, m_passStep, m_rampLength, reached, length);
            }
        }
        // Asked again, because the count may have dropped to 1 above.
        if (m_passCount > 1) {
            const auto& split = m_pp.m_splitElements;
            // An open path ends away from its start: lift before going back.
            const bool closedPath =
                !split.empty() && m_pp.PointsEqual({split.front().m_start.x, split.front().m_start.y, 0},
                                                   {split.back().m_end.x, split.back().m_end.y, 0});
            double level = m_top;
            // Runs to one before the count, since the last pass is the final contour below. With 4
            // passes of 2.5 from 0 the comments name -2.500, -5.000 and -7.500, and the final
            // contour goes to -10.
            for (int k = 1; k < m_passCount; ++k) {
                AppendComment(body, m_texts.pass, {std::to_string(k), NcNumber::Fixed(level - m_passStep, 3)});
                bool first = true;
                // level is the height at which the pass begins. The lift is also left out for the
                // first pass, where the path has not been run yet.
                for (const tElement& e : split)
                    WriteElement(e, first, body, true, level, closedPath || k == 1);
                level -= m_passStep;
                // Lifts 0.5 above the depth just reached, so the way to the start of the next pass
                // does not drag over the cut floor.
                AppendLine(body, GWord("G0") + ZWord(level + 0.5, true));
                // Thousands of shallow passes make one contour a large program.
                Reached(body, false);
            }
        }
    }
    body += m_texts.finalDepth;
    bool first = true;
    // Uses the ramped copy if there is one, otherwise the drawing's segment. Outside 3D layers the
    // heights in either are not used, as passMode is false and m_zDepth applies.
    for (const tElement& e : (ramped ? *ramped : seg).m_elements)
        WriteElement(e, first, body, p.m_3d, 0, false);
    if (s.m_laserMode) {
        AppendLine(body, " M5");
        ForgetLastG();
    } else if (m_pp.m_tangentialKnife) {
        AppendLine(body, KnifeUpWords(m_highestTop + 10.0));
    } else {
        AppendLine(body, GWord("G0") + ZWord(s.m_zSafe, true));
    }
}

namespace {

// The slot's arc profile in the X-Z plane of the rotated system: X and Z
// offsets from the midpoint and the base height, then the centre offsets.
struct ProfileLine {
    const char* g;
    double x, z, i, k;
    bool hasCentre;
};

// The order is the tool path: it enters at positive X, runs through the lowest points near the
// middle and comes out at negative X. Each row starts where the one before ended, so rows cannot
// be moved or dropped singly.
constexpr ProfileLine ClamexProfile[] = {
    {"G0", 52.46, 34.061, 0, 0, false},
    {"G3", 51.085, 24.469, -47.721, 1.95, true},
    {nullptr, 48.6, 17.09, -46.858, 11.668, true},
    {nullptr, 44.949, 10.165, -45.104, 19.359, true},
    {nullptr, 40.217, 3.861, -42.3, 26.819, true},
    {nullptr, 32.96, -2.918, -38.513, 33.957, true},
    {nullptr, 24.467, -8.238, -32.119, 41.838, true},
    {nullptr, 11.114, -12.866, -24.258, 48.41, true},
    {nullptr, -16.996, -11.309, -11.114, 53.872, true},
    {nullptr, -26.25, -7.302, 16.746, 51.362, true},
    {nullptr, -34.52, -1.672, 25.345, 46.12, true},
    {nullptr, -40.217, 3.861, 32.801, 39.478, true},
    {nullptr, -44.949, 10.165, 37.634, 33.172, true},
    {nullptr, -48.601, 17.09, 41.511, 26.315, true},
    {nullptr, -51.085, 24.469, 44.426, 19.065, true},
    {nullptr, -52.461, 34.061, 46.371, 11.545, true},
    {"G1", -52.5, 36, 0, 0, false},
};

} // namespace

// Cuts a slot across the midpoint of the element. Instead of turning the profile, it turns the
// coordinate system by the element's angle, so the same table of X and Z values serves each
// direction. The rotation and the G18 plane must be taken back at the end, or later XY arcs would
// be run in the wrong plane.
void NcProgramWriter::WriteClamexSlot(const tElement& e, std::string& out, double clamexValue)
{
    const double mx = (e.m_start.x + e.m_end.x) / 2.0;
    const double my = (e.m_start.y + e.m_end.y) / 2.0;
    double angle = 0, length = 0;
    Utils::ToPolar(e.m_start.x - e.m_end.x, e.m_start.y - e.m_end.y, &angle, &length);
    out += "\n";
    // Lifts above the highest material before the rapid move to the midpoint.
    AppendLine(out, RapidZWords(m_pp.m_settings.m_maxTopOfMaterial + 36, true));
    out += Comment(m_pp.Translate("Mittelpunkt"));
    AppendLine(out, RapidXYWords(mx, my));
    AppendLine(out, RotationWords(mx, my, angle));
    // The profile's arcs lie in the X-Z plane.
    AppendLine(out, GWord("G18"));
    WriteClamexProfile(out, clamexValue, mx, my, 1000);
    AppendLine(out, RotationEndWords());
    AppendLine(out, GWord("G17"));
}

// Runs the profile once around mx. Y is not written, since in the rotated system the slot lies
// along X at the midpoint's Y.
void NcProgramWriter::WriteClamexProfile(std::string& out, double clamexValue, double mx, double, double feed)
{
    // A larger clamexValue lowers the profile: top 19 and value 10 give a base of 23, and the move
    // below starts at Z 59.
    const double base = m_pp.m_settings.m_maxTopOfMaterial - clamexValue + 14;
    out += Comment(m_pp.Translate("Anfang Clamex"));
    AppendLine(out, RapidZWords(base + 36, true));
    bool firstArc = true;
    for (const ProfileLine& line : ClamexProfile) {
        std::string w = line.g != nullptr ? GWord(line.g) : std::string();
        w += XWord(mx + line.x) + ZWord(base + line.z, true);
        if (line.hasCentre) {
            w += IWord(line.i) + KWord(line.k);
            // The feed is asked for at the first arc only and holds for the rest; FeedWord leaves
            // it out there too if it is still the last one written.
            if (firstArc)
                w += FeedWord(feed);
            firstArc = false;
        }
        AppendLine(out, w);
    }
}
