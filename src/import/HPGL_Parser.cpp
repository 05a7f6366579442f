/*
 * Turns pen-plotter text into pens and paths of lines and arcs, in the plot's own units.
 * ReadPieces cuts the incoming pieces into lines, ReadLine finds the commands and gathers their
 * numbers in m_args, and ExecuteCommand changes the drawing state or hands the numbers to
 * AddGeometry. What a piece's end cuts off is either read again with the next piece or kept open
 * in members. Finish has to come last, because it closes the path still being cut. The scaling of
 * IP and SC is only recorded here; EffectiveUnit and EffectiveShift give it to whoever places the
 * coordinates.
 */
#include "import/HPGL_Parser.h"

#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

constexpr int ImportLog = LogImportFilter | LogDebug;
// In mm, so 40 plotter units make 1 mm.
constexpr double PlotterUnit = 0.025;

// What may stand between CO and its quote.
bool IsCommentGap(char c)
{
    // A line feed needs no place here, since ReadPieces has already split the text there; the '\r'
    // of a CRLF line end is still in the line.
    return c == ' ' || c == '\t' || c == '\r';
}

// Plain ASCII whatever the locale; std::isalpha would depend on it and is undefined for negative
// char values.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Truncates towards zero; values beyond int clamp so a wild file stays defined.
int TruncToInt(double v)
{
    // Written as a negated comparison so that NaN, for which every such comparison is false, ends
    // here too and never reaches the cast. 2.9 gives 2 and -2.9 gives -2.
    if (!(v > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(v < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// An inside-out box: the first point Widen takes becomes both minimum and maximum, and until then
// Valid() is false.
HPGL_Parser::Extremes EmptyExtremes()
{
    const double big = std::numeric_limits<double>::max();
    return {big, big, -big, -big};
}

} // namespace

// The box needs its own step because Initialise leaves it alone, and the zeros it starts with
// would count as a valid box at the origin.
HPGL_Parser::HPGL_Parser()
{
    Initialise();
    m_extremes = EmptyExtremes();
}

// The state the IN command asks for, also used by the constructor and after a stopped reading. The
// pen records, the current pen, the extremes and the element count are not touched.
void HPGL_Parser::Initialise()
{
    m_penUp = true;
    m_breakPending = false;
    m_widthUnit = 1;
    m_absolute = true;
    m_x = m_y = 0;
    m_baseUnit = {PlotterUnit, PlotterUnit};
    m_scaleType = 0;
    m_scaled = false;
    m_scFactor = {1, 1};
    m_scShift = {};
    m_p1 = m_p2 = {};
    m_labelTerminator = LabelEnd;
    ClearPaths();
}

// The three go together: the path records and the open path hold positions in m_store, which mean
// nothing once it is emptied.
void HPGL_Parser::ClearPaths()
{
    m_paths.clear();
    m_store.Clear();
    m_current = OpenPath{};
}

void HPGL_Parser::ResetDrawing()
{
    m_elementCount = 0;
    m_pens.clear();
    m_args.clear();
    ClearPaths();
    m_unsupported.clear();
}

// The drawing is emptied before the file is opened, so a failed open can't leave the previous plot
// behind. That case still returns true, as false is kept for a reading that progress stopped.
bool HPGL_Parser::ReadFile(const std::string& path, const Progress& progress)
{
    ResetDrawing();
    // The char8_t pointer makes the path be taken as UTF-8 instead of the platform's narrow
    // encoding. Binary mode keeps the bytes read in step with the size measured below.
    std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
    if (!in)
        return true;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // Read piece by piece: a large plot is never held whole.
    return ReadPieces(
        size > 0 ? static_cast<std::uint64_t>(size) : 0,
        [&in](std::string& buffer) {
            const std::size_t old = buffer.size();
            buffer.resize(old + ProgressStep);
            in.read(buffer.data() + old, static_cast<std::streamsize>(ProgressStep));
            // The last read usually comes up short, so the buffer is cut back to what arrived. The
            // call after it gets nothing and returns false, which tells ReadPieces that the text
            // is complete.
            buffer.resize(old + static_cast<std::size_t>(in.gcount()));
            return buffer.size() > old;
        },
        progress);
}

bool HPGL_Parser::ReadText(std::string_view text, const Progress& progress)
{
    std::size_t at = 0;
    return ReadPieces(
        text.size(),
        [&](std::string& buffer) {
            const std::string_view piece = text.substr(at, ProgressStep);
            at += piece.size();
            buffer.append(piece);
            return !piece.empty();
        },
        progress);
}

// The buffer holds only the unread tail of the last piece plus the new one. The reading state is
// reset first, so that a label, comment or command left open by an earlier read can't swallow the
// start of this text.
bool HPGL_Parser::ReadPieces(std::uint64_t size, const std::function<bool(std::string&)>& more,
                             const Progress& progress)
{
    ResetDrawing();
    m_fileSize = static_cast<std::int64_t>(size);
    m_penUp = true;
    m_extremes = EmptyExtremes();
    m_commandOpen = false;
    m_inText = false;
    m_commentWaits = false;
    m_unendedText.clear();
    m_labelTerminator = LabelEnd;
    std::string buffer;
    std::uint64_t taken = 0, nextReport = ProgressStep;
    for (bool complete = false; !complete;) {
        const std::size_t before = buffer.size();
        // The end shows only when nothing more arrives, so the last pass often works on just the
        // held-back tail, or on an empty line that still completes an open command.
        complete = !more(buffer);
        taken += buffer.size() - before;
        // The whole lines, then the start of the line the next piece goes on with.
        std::size_t start = 0;
        for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
            ReadLine(std::string_view(buffer).substr(start, end - start), true);
        // With complete false ReadLine may return less than the length; the erase below then keeps
        // that tail at the front of the buffer, where the next piece is appended to it.
        start += ReadLine(std::string_view(buffer).substr(start), complete);
        buffer.erase(0, start);
        if (!progress || complete || taken < nextReport)
            continue;
        nextReport = taken + ProgressStep;
        // Text shorter than ProgressStep is never reported. For 4 MiB the first report, after 1
        // MiB, says 25; the max keeps a size of 0 from dividing.
        if (!progress(static_cast<int>(taken * 100 / std::max<std::uint64_t>(size, 1)))) {
            // Nothing of a stopped reading is kept.
            Initialise();
            ResetDrawing();
            m_extremes = EmptyExtremes();
            m_commandOpen = false;
            m_inText = false;
            m_commentWaits = false;
            m_unendedText.clear();
            return false;
        }
    }
    Finish();
    return true;
}

// Each round first deals with what an earlier line or piece left open (a comment waiting for its
// quote, a running text, an open command) and only then looks for a new command. When complete is
// true the whole line is used up, and a command's numbers end with it.
std::size_t HPGL_Parser::ReadLine(std::string_view line, bool complete)
{
    std::size_t pos = 0;
    for (;;) {
        if (m_commentWaits) {
            while (pos < line.size() && IsCommentGap(line[pos]))
                ++pos;
            if (pos >= line.size())
                return line.size();
            // The first character that is no blank decides: a quote opens the comment, anything
            // else means that CO had no text and is read as ordinary plot text.
            m_commentWaits = false;
            if (line[pos] == '"') {
                ++pos;
                OpenComment();
            }
        }
        if (m_inText) {
            const std::size_t end = line.find(m_textEnd, pos);
            if (end == std::string_view::npos)
                return line.size(); // the text goes on in the next line or piece
            pos = end + 1;
            m_inText = false;
        }
        if (!m_commandOpen) {
            if (!NextCommand(line, m_openCommand, pos)) {
                // A last letter may begin a command with the next piece's first.
                return !complete && !line.empty() && IsLetter(line.back()) ? line.size() - 1 : line.size();
            }
            if (m_openCommand == "LB" || m_openCommand == "BL") {
                // The label is not plotted: left out, and its letters are no commands.
                ++m_unsupported[m_openCommand];
                m_inText = true;
                m_textEnd = m_labelTerminator;
                m_textCommand = m_openCommand;
                // The next round looks for the terminator from pos on, so commands behind a label
                // that ends in this line are still read.
                continue;
            }
            if (m_openCommand == "CO") {
                // A comment: the text between its quotes is no command.
                std::size_t quote = pos;
                while (quote < line.size() && IsCommentGap(line[quote]))
                    ++quote;
                // pos stands right behind the two letters, so pos - 2 hands the CO itself back.
                // Nothing has been stored for it yet, so reading it twice does no harm.
                if (quote >= line.size() && !complete)
                    return pos - 2; // read again with the next piece
                if (quote >= line.size()) {
                    // The line ended: blanks and line ends alike come before the quote.
                    m_commentWaits = true;
                    return line.size();
                }
                if (line[quote] == '"') {
                    pos = quote + 1;
                    OpenComment();
                }
                continue;
            }
            if (m_openCommand == "DT") {
                // The terminator is the character right after DT; none (";" or
                // the line's end) sets the default again.
                if (pos >= line.size() && !complete)
                    return pos - 2; // read again with the next piece
                m_labelTerminator = LabelEnd;
                // Stepping over the terminator matters when it is a letter, which could otherwise
                // be taken for the start of the next command.
                if (pos < line.size() && line[pos] != ';')
                    m_labelTerminator = line[pos++];
            }
            // From here the command outlives a return: m_openCommand and m_args keep it until its
            // numbers end, even when that happens in a later piece.
            m_commandOpen = true;
            m_args.clear();
        }
        for (;;) {
            const std::size_t before = pos;
            double value = 0;
            if (!NextNumber(line, value, pos)) {
                if (!complete && pos >= line.size())
                    return line.size(); // the numbers may go on in the next piece
                break;
            }
            // With a piece ending in "PD10,2" the 2 could be the start of 25, so it is not stored
            // and comes again. The 10 is already in m_args and does not.
            if (!complete && pos >= line.size())
                return before; // the number may go on: read again with the next piece
            m_args.push_back(value);
            // A move with a huge list of points is taken in parts, which
            // draws the same, so the numbers never pile up.
            if (m_args.size() >= 65536 && m_args.size() % 2 == 0 &&
                (m_openCommand == "PU" || m_openCommand == "PD" || m_openCommand == "PA" || m_openCommand == "PR")) {
                ExecuteCommand(m_openCommand, m_args.size());
                m_args.clear();
            }
        }
        // Reached when a letter follows or the line is complete. After a long move taken in parts,
        // only the remaining points are left, possibly none.
        ExecuteCommand(m_openCommand, m_args.size());
        m_commandOpen = false;
    }
}

// Shared by a quote in the same line as CO and one that opens a later line.
void HPGL_Parser::OpenComment()
{
    m_inText = true;
    m_textEnd = '"';
    m_textCommand = "CO";
}

void HPGL_Parser::Finish()
{
    // Still being in a text here means its end never came; UnsupportedText tells the operator
    // which command it was.
    if (m_inText)
        m_unendedText = m_textCommand;
    m_inText = false;
    m_args.clear();
    // Lifting the pen closes a path that is still being cut. Without it the last cut would stay in
    // m_current and never reach m_paths.
    ExecuteCommand("PU", 0);
    for (const auto& [command, count] : m_unsupported)
        LogMessage(ImportLog, "HPGL_Parser:: Command not supported: %s (%lld times)", command.c_str(),
                   static_cast<long long>(count));
}

std::string HPGL_Parser::UnsupportedText() const
{
    // Told to the operator: in the catalogue's language.
    std::string text;
    if (!m_unsupported.empty()) {
        text = TextCatalog::Translate("Plot commands left out (not supported):");
        // The map's keys are stored untranslated and looked up only here, so the log in Finish
        // shows them as they are.
        for (const auto& [command, count] : m_unsupported)
            text += "\n" + TextCatalog::Fill(count == 1 ? TextCatalog::Translate("%s: %s time")
                                                        : TextCatalog::Translate("%s: %s times"),
                                             {TextCatalog::Translate(command), std::to_string(count)});
    }
    if (!m_unendedText.empty()) {
        if (!text.empty())
            text += "\n\n";
        text += m_unendedText == "CO"
                    ? TextCatalog::Translate("A comment (CO) is not ended: the rest of the file was taken as its text.")
                    : TextCatalog::Fill(TextCatalog::Translate("A label (%s) is not ended: the rest of the file was "
                                                               "taken as its text."),
                                        {m_unendedText});
    }
    return text;
}

// Skips anything that is not two letters side by side, so separators, stray numbers and a single
// letter are passed over: in "X1;pd" the command is PD. Without a find pos ends at the line's end.
bool HPGL_Parser::NextCommand(std::string_view line, std::string& command, std::size_t& pos)
{
    for (; pos + 1 < line.size(); ++pos) {
        if (IsLetter(line[pos]) && IsLetter(line[pos + 1])) {
            // Mnemonics may be written in either case.
            command.assign(line.substr(pos, 2));
            for (char& c : command)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            pos += 2;
            return true;
        }
    }
    pos = line.size();
    return false;
}

bool HPGL_Parser::NextNumber(std::string_view line, double& value, std::size_t& pos)
{
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        // The letter is left in place, since it may begin the next command; in "PU10,20PD" the
        // numbers of PU stop at the P.
        if (IsLetter(c))
            return false;
        if (!IsDigit(c) && c != '-' && c != '+')
            continue;
        // A sign only counts at the front, so "10-20" is read as 10 and then -20, with no
        // separator needed.
        std::size_t end = pos + 1;
        while (end < line.size() && (IsDigit(line[end]) || line[end] == '.'))
            ++end;
        std::string_view text = line.substr(pos, end - pos);
        // std::from_chars accepts a minus but no plus.
        if (text.front() == '+')
            text.remove_prefix(1);
        value = 0;
        // Converted as far as it is a number: "1.2.3" is 1.2, a sign alone 0.
        double parsed = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
        if (r.ec == std::errc())
            value = parsed;
        pos = end;
        return true;
    }
    return false;
}

int HPGL_Parser::FindPen(double number) const
{
    for (std::size_t i = 0; i < m_pens.size(); ++i)
        if (m_pens[i].number == number)
            return static_cast<int>(i);
    return -1;
}

// The reference points into m_pens and is good only until another pen is added, so use it at once
// and don't keep it.
HpglPen& HPGL_Parser::PenRecord(double number)
{
    const int i = FindPen(number);
    if (i >= 0)
        return m_pens[static_cast<std::size_t>(i)];
    HpglPen pen;
    pen.number = TruncToInt(number);
    m_pens.push_back(pen);
    return m_pens.back();
}

// For plots that cut without naming a pen. A single record from SP, VS or PW is enough to keep it
// from being added.
void HPGL_Parser::EnsureDefaultPen()
{
    if (!m_pens.empty())
        return;
    HpglPen pen;
    pen.tool = 1;
    pen.used = true;
    m_pens.push_back(pen);
}

// n must not exceed the size of m_args, because the numbers are read unchecked. A known command
// with a count of numbers that doesn't fit is mostly passed over without being counted as
// unsupported.
void HPGL_Parser::ExecuteCommand(const std::string& command, std::size_t n)
{
    const auto arg = [this](std::size_t i) { return m_args[i]; };
    if (command == "IN") {
        Initialise();
    } else if (command == "DF") {
        ClearPaths();
        m_labelTerminator = LabelEnd;
        m_penUp = true;
        m_breakPending = false;
        m_absolute = true;
    } else if (command == "IP") {
        if (n == 0) {
            m_p1 = m_p2 = {};
        } else if (n == 4) {
            m_p1 = {arg(0), arg(1)};
            m_p2 = {arg(2), arg(3)};
        }
    } else if (command == "SC") {
        if (n == 0) {
            m_baseUnit = {PlotterUnit, PlotterUnit};
            m_scaled = false;
        } else if (n >= 4) {
            // Four numbers are the two ranges alone, which is type 0; a fifth names the type.
            m_scaleType = n == 4 ? 0 : TruncToInt(arg(4));
            ComputeScaleFactors(n);
        }
    } else if (command == "VS") {
        if (n == 2)
            PenRecord(arg(1)).feed = arg(0);
    } else if (command == "WU") {
        if (n == 1 && arg(0) == 0)
            m_widthUnit = 1;
    } else if (command == "PW") {
        if (n == 2)
            PenRecord(arg(1)).width = arg(0) * m_widthUnit;
    } else if (command == "SP") {
        if (n == 1) {
            // A new pen needs a new path, but the open one is closed only by the next AddGeometry,
            // as a path has just one pen.
            m_breakPending = true;
            if (arg(0) == 0) {
                m_currentPen = 0;
            } else {
                m_currentPen = TruncToInt(arg(0));
                PenRecord(arg(0)).used = true;
            }
        }
    } else if (command == "PU") {
        if (!m_penUp) {
            m_breakPending = true;
            m_penUp = true;
            // Adds no points: the call only closes the cut path and opens a pen-up one, before any
            // points of this PU are added as travel.
            AddGeometry(0, HpglElement::Line);
        }
        if (n > 0)
            AddGeometry(n, HpglElement::Line);
    } else if (command == "PD") {
        EnsureDefaultPen();
        if (m_penUp) {
            m_breakPending = true;
            m_penUp = false;
            // The pen touches down here: the cut starts at this point.
            Widen(m_x, m_y);
        }
        if (n > 0)
            AddGeometry(n, HpglElement::Line);
    } else if (command == "PA" || command == "PR") {
        // The mode lasts beyond this command and also decides how the points of later PU and PD
        // are read.
        m_absolute = command == "PA";
        EnsureDefaultPen();
        if (n > 0)
            AddGeometry(n, HpglElement::Line);
    } else if (command == "AA" || command == "AR") {
        m_absolute = command == "AA";
        EnsureDefaultPen();
        if (n >= 3)
            AddGeometry(n, HpglElement::Arc);
    } else if (command != "LT" && command != "DT") {
        ++m_unsupported[command];
    }
}

void HPGL_Parser::ComputeScaleFactors(std::size_t n)
{
    // User units map onto the window P1..P2: plotter = P1 + (user - min) * factor.
    const double xMin = m_args[0], yMin = m_args[2];
    Point factor;
    Point p1 = m_p1;
    if (m_scaleType == 2) {
        // Point factors: plotter units per user unit, the user minimum at P1.
        factor = {m_args[1], m_args[3]};
    } else if (m_scaleType == 0 || m_scaleType == 1) {
        const double xMax = m_args[1], yMax = m_args[3];
        const Point window{m_p2.x - m_p1.x, m_p2.y - m_p1.y};
        factor = {window.x / (xMax - xMin), window.y / (yMax - yMin)};
        // Left out for an infinite factor: with one empty range the smaller factor would be the
        // finite one and would hide the endless unit.
        if (m_scaleType == 1 && std::isfinite(factor.x) && std::isfinite(factor.y)) {
            // Isotropic: the smaller factor on both axes, the spare room
            // shared out by the left and bottom percentages (half by default).
            const double f = std::min(std::fabs(factor.x), std::fabs(factor.y));
            factor = {std::copysign(f, factor.x), std::copysign(f, factor.y)};
            const double left = n >= 7 ? m_args[5] / 100 : 0.5, bottom = n >= 7 ? m_args[6] / 100 : 0.5;
            // With a window of 4000 by 2000 and user ranges of 100 each, the factors 40 and 20
            // both become 20. In X 4000 - 2000 = 2000 is spare, and half of it moves P1 by 1000;
            // in Y nothing is spare.
            p1.x += (window.x - (xMax - xMin) * factor.x) * left;
            p1.y += (window.y - (yMax - yMin) * factor.y) * bottom;
        }
    } else {
        // The command and its type, as the plot names them: no text to translate.
        ++m_unsupported["SC " + std::to_string(m_scaleType)];
        return;
    }
    if (factor.x == 0 || factor.y == 0 || std::isnan(factor.x) || std::isnan(factor.y)) {
        // No window (IP missing): the scaling is unknown. (An empty user range
        // gives an endless unit, which the writer refuses.)
        ++m_unsupported[TextMark("SC without a window")];
        m_scaled = false;
        return;
    }
    m_scaled = true;
    m_scFactor = factor;
    // The shift is in user units so that it can be added before the factor: (user + shift) *
    // factor equals P1 + (user - min) * factor. With P1 at 1000, factor 20 and minimum 0 it is 50,
    // and user 0 lands on 1000.
    m_scShift = {p1.x / factor.x - xMin, p1.y / factor.y - yMin};
}

void HPGL_Parser::Widen(double x, double y)
{
    // Travel with the pen up doesn't count, so the box covers only what is cut.
    if (m_penUp)
        return;
    m_extremes.minX = std::min(m_extremes.minX, x);
    m_extremes.minY = std::min(m_extremes.minY, y);
    m_extremes.maxX = std::max(m_extremes.maxX, x);
    m_extremes.maxY = std::max(m_extremes.maxY, y);
}

void HPGL_Parser::AddGeometry(std::size_t n, int kind)
{
    // A pending break only closes a path that holds something; otherwise it
    // stays pending and closes the path this call starts.
    if (m_breakPending && m_current.count > 0) {
        // The record has no element count, only where the path starts in m_store.
        m_paths.push_back({m_current.first, m_current.pen, m_current.penUp});
        m_current = OpenPath{};
        m_breakPending = false;
    }
    if (m_current.count == 0) {
        // Done even when no points follow, so that after the closing PU of Finish m_current.first,
        // which Paths() passes on, no longer points at the path just closed.
        m_current.first = m_store.Slots();
        m_current.pen = m_currentPen;
        m_current.penUp = m_penUp;
    }
    std::size_t i = 0;
    // Takes the next number at each call, so X has to be asked for before Y.
    const auto coordinate = [&](double position) { return m_args[i++] + (m_absolute ? 0.0 : position); };
    if (kind == HpglElement::Line) {
        // A lone number at the end is dropped. The position moves on with each point, so relative
        // pairs add up: PR10,0,0,10 from (5,5) gives (15,5) and then (15,15).
        while (i + 1 < n) {
            HpglElement e;
            e.x = coordinate(m_x);
            e.y = coordinate(m_y);
            m_store.Add(e);
            ++m_current.count;
            ++m_elementCount;
            m_x = e.x;
            m_y = e.y;
            Widen(e.x, e.y);
        }
        return;
    }
    HpglElement e;
    e.kind = HpglElement::Arc;
    e.x = coordinate(m_x);
    e.y = coordinate(m_y);
    // The first two numbers are the arc's centre and this is its sweep in degrees, negative for
    // clockwise. The radius is not given: it is the distance from the current position to the
    // centre.
    const double s = m_args[i];
    e.clockwise = s < 0;
    e.sweep = std::fabs(s);
    double start = 0, radius = 0;
    Utils::ToPolar(m_x - e.x, m_y - e.y, &start, &radius);
    double dx = 0, dy = 0;
    Utils::FromPolar(e.clockwise ? start - e.sweep : start + e.sweep, radius, &dx, &dy);
    e.endX = e.x + dx;
    e.endY = e.y + dy;
    // The arc's furthest points in X and Y are cut too.
    for (int k = 0; k < 4; ++k) {
        const double at = 90.0 * k;
        // How far the arc has to turn from its start to reach this axis direction, brought into
        // 0..360. Starting at 45 with a sweep of 90 anticlockwise, the top at 90 is 45 away and is
        // cut, while the right at 0 is 315 away and is not.
        double along = std::fmod(e.clockwise ? start - at : at - start, 360.0);
        if (along < 0)
            along += 360.0;
        if (along <= e.sweep || e.sweep >= 360.0) {
            Utils::FromPolar(at, radius, &dx, &dy);
            Widen(e.x + dx, e.y + dy);
        }
    }
    m_store.Add(e);
    ++m_current.count;
    ++m_elementCount;
    m_x = e.endX;
    m_y = e.endY;
    Widen(e.endX, e.endY);
}

double HPGL_Parser::ContentRatio() const
{
    if (m_fileSize <= 0)
        return 0;
    // The division is done in whole numbers before the cast: 10 elements in 300 bytes give 1000 /
    // 300 = 3.
    return static_cast<double>(m_elementCount * 100 / m_fileSize);
}

// The file's factor replaces the base unit: a factor of 40 plotter units makes 40 * 0.025 = 1 mm
// per user unit.
HPGL_Parser::Point HPGL_Parser::EffectiveUnit(bool corel, bool metric, double metricFactor) const
{
    Point unit = m_baseUnit;
    if (!corel && m_scaled)
        unit = {m_scFactor.x * PlotterUnit, m_scFactor.y * PlotterUnit};
    if (!metric) {
        unit.x *= metricFactor;
        unit.y *= metricFactor;
    }
    return unit;
}

// Has to be asked with the same corel value as EffectiveUnit, since the shift is in the user units
// of that scaling and would misplace coordinates taken as plotter units.
HPGL_Parser::Point HPGL_Parser::EffectiveShift(bool corel) const
{
    if (corel || !m_scaled)
        return {};
    return m_scShift;
}
