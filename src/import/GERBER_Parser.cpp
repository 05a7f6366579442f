/*
 * Turns a Gerber stream into pads for a dispenser. Parse takes blocks from GerberBlockReader and
 * hands their words to Statement, which sorts them by prefix to handlers that change the modal
 * state (unit, format, aperture, polarity, region, interpolation, current point) or add shapes.
 * Flashes go straight to m_pads, while draws and region outlines gather as boxes in m_drawn until
 * GerberPadMerger turns them into pads after the last block. State acts only on what follows it,
 * so statements must be handled in file order.
 */
#include "import/GERBER_Parser.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "import/GerberBlockReader.h"
#include "import/GerberPadMerger.h"
#include "interpreter/TextCatalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

const char* const GERBER_Parser::XWithoutYOrD = TextMark("X coordinate without Y or D - not supported.");
const char* const GERBER_Parser::YWithoutX = TextMark("Y without X coordinate - not supported yet");
const char* const GERBER_Parser::BadDCode = TextMark("Error in D command");
const char* const GERBER_Parser::Incremental = TextMark("Incremental coordinates are not supported.");
const char* const GERBER_Parser::StepRepeat =
    TextMark("Step and repeat (%SR) is not supported: the repeated copies of the pads are missing.");

std::string GERBER_Parser::ClearPolarityText(long long count)
{
    return TextCatalog::Fill(
        TextCatalog::Translate("Clear polarity (%LPC): %s flashes, draws or regions left out; they "
                               "take paste away, and a dispenser only adds it."),
        {std::to_string(count)});
}

void GERBER_Parser::Tell(const char* text)
{
    m_messages.Report(TextCatalog::Translate(text));
}

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// The decimal number at the start of text ("." as separator); false when
// there is none.
bool ReadNumber(const std::string& text, std::size_t from, double& value)
{
    if (from >= text.size())
        return false;
    const char* begin = text.data() + from;
    const char* end = text.data() + text.size();
    if (*begin == '+')
        ++begin;
    double v = 0;
    // The fixed format leaves exponents unread, and reading stops at the first character that does
    // not fit: "0.06X0.03" gives 0.06.
    const auto r = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return false;
    value = v;
    return true;
}

// The whole number right after position from; false when there is none.
bool ReadInt(const std::string& text, std::size_t from, int& value)
{
    if (from >= text.size())
        return false;
    int v = 0;
    // Reading stops behind the number, so "10X" gives 10; one too large for int fails and leaves
    // value alone.
    const auto r = std::from_chars(text.data() + from, text.data() + text.size(), v);
    if (r.ec != std::errc())
        return false;
    value = v;
    return true;
}

// A single decimal digit at pos.
bool Digit(const std::string& text, std::size_t pos, int& value)
{
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
        return false;
    value = text[pos] - '0';
    return true;
}

} // namespace

bool GERBER_Parser::Parse(const std::string& path, const Progress& progress)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_messages.Report(TextCatalog::Fill(TextCatalog::Translate("The Gerber file %s cannot be opened."), {path}));
        return false;
    }
    std::error_code noSize;
    const std::uintmax_t size = std::filesystem::file_size(path, noSize);
    return Parse(in, progress, noSize ? 0 : static_cast<std::uint64_t>(size));
}

bool GERBER_Parser::Parse(std::istream& in, const Progress& progress, std::uint64_t size)
{
    m_apertures.clear();
    m_pads.clear();
    m_drawn.clear();
    // m_unit is the factor to millimetres; until the file names its unit, numbers count as inches.
    m_unit = 25.4;
    m_x = m_y = 0;
    m_formatX = m_formatY = Format();
    m_trailingZerosOmitted = false;
    m_aperture = 0;
    m_region = false;
    m_contour.reset();
    m_interpolation = 1;
    m_multiQuadrant = false;
    m_clear = false;
    m_clearLeftOut = 0;

    GerberBlockReader reader(in);
    std::vector<std::string> words;
    bool ok = true;
    std::uint64_t reported = 0;
    while (ok && reader.ReadBlock(words)) {
        // Each chunk the reader takes is one report.
        if (progress && reader.Consumed() != reported) {
            reported = reader.Consumed();
            // With 65536 of 262144 bytes taken this gives 25. The cap holds when the stream is
            // longer than size says; size 0 reports 0.
            const int percent = size > 0 ? static_cast<int>(std::min<std::uint64_t>(reported * 100 / size, 100)) : 0;
            if (!progress(percent)) {
                m_pads.clear();
                m_drawn.clear();
                m_contour.reset();
                return false;
            }
        }
        if (reader.WasParameterBlock()) {
            for (const std::string& w : words)
                if (ok)
                    ok = Statement(w);
        } else {
            ok = Statement(words.front());
        }
    }
    CloseContour();
    if (m_clearLeftOut > 0)
        m_messages.Report(ClearPolarityText(m_clearLeftOut));
    // Merging needs the complete set of areas, as a late one can join two earlier ones. It only
    // appends to m_apertures, so the indices in flashed pads stay valid.
    if (ok)
        GerberPadMerger::Merge(m_drawn, m_apertures, m_pads);
    m_drawn.clear();
    LogMessage(LogImportFilter | LogDebug, "Gerber: Import finished");
    return ok;
}

// GCode passes the rest of its word back here; that rest is shorter by at least the G and one
// digit, so the recursion ends.
bool GERBER_Parser::Statement(const std::string& word)
{
    if (StartsWith(word, "G"))
        return GCode(word);
    if (StartsWith(word, "SR")) {
        // "%SR*%" alone ends a step and repeat; with a count it starts one.
        if (word.size() > 2)
            Tell(StepRepeat);
        return true;
    }
    if (StartsWith(word, "FS"))
        return CoordinateFormat(word);
    if (StartsWith(word, "MO")) {
        // Anything but MM counts as inches. Values are converted as they are read, so a change of
        // unit leaves earlier apertures and positions alone.
        m_unit = word.compare(2, 2, "MM") == 0 ? 1.0 : 25.4;
    } else if (StartsWith(word, "LP")) {
        m_clear = word.compare(2, 1, "C") == 0;
    } else if (StartsWith(word, "AD")) {
        ApertureDefinition(word);
    } else if (StartsWith(word, "D")) {
        DCode(word);
    } else if (StartsWith(word, "X")) {
        Coordinates(word);
    } else if (StartsWith(word, "Y")) {
        Tell(YWithoutX);
    }
    // Everything else (G-codes, comments, attributes, macros, M02) carries
    // nothing a dispenser needs.
    return true;
}

bool GERBER_Parser::GCode(const std::string& word)
{
    std::size_t end = 1;
    while (end < word.size() && word[end] >= '0' && word[end] <= '9')
        ++end;
    int g = -1;
    if (end == 1 || !ReadInt(word, 1, g))
        return true;
    switch (g) {
    // Returning here keeps the comment from being read as a statement: "G04D10" must not select
    // aperture 10.
    case 4: // a comment: the rest is text
        return true;
    case 36:
        m_region = true;
        if (m_clear)
            ++m_clearLeftOut;
        break;
    case 37:
        CloseContour();
        m_region = false;
        break;
    case 70:
        m_unit = 25.4;
        break;
    case 71:
        m_unit = 1.0;
        break;
    case 91:
        // Reading on would take offsets for absolute positions and put the following pads in the
        // wrong place.
        Tell(Incremental);
        return false;
    case 1:
    case 2:
    case 3:
        m_interpolation = g;
        break;
    case 74:
    case 75:
        m_multiQuadrant = g == 75;
        break;
    default: // G54/G55 aperture prefix, G90: nothing to keep
        break;
    }
    // A statement may follow the code in the same block ("G54D10", "G01X..Y..D01").
    if (end < word.size())
        return Statement(word.substr(end));
    return true;
}

// An arc reaches furthest at its ends, which box already holds, or where it crosses the right,
// top, left or bottom point of its circle. The start is read from m_x and m_y, so call this before
// the current point moves.
void GERBER_Parser::ArcBox(double x, double y, double i, double j, GerberRect& box) const
{
    const bool clockwise = m_interpolation == 2;
    const double pi = 3.14159265358979323846;
    // The angle swept from the current point to (x, y) around a centre.
    const auto sweepAround = [&](double cx, double cy) {
        const double from = std::atan2(m_y - cy, m_x - cx), to = std::atan2(y - cy, x - cx);
        // The difference lies between -360 and 360 degrees, so adding two turns keeps fmod's
        // argument positive. Counterclockwise from 170 to -170 degrees: -340 + 720 = 380, which
        // leaves 20.
        return std::fmod((clockwise ? from - to : to - from) + 4 * pi, 2 * pi);
    };
    double cx = m_x + i, cy = m_y + j;
    if (!m_multiQuadrant) {
        // Single quadrant: the offsets carry no sign. The centre is one as
        // far from both ends (to the file's rounding); of those, the one
        // whose arc stays within a quadrant. A chord symmetric to an axis has
        // two such centres, and only one of them sweeps at most 90 degrees.
        struct Candidate {
            double x, y, miss;
        };
        std::vector<Candidate> candidates;
        double best = std::numeric_limits<double>::infinity();
        for (const double si : {1.0, -1.0})
            for (const double sj : {1.0, -1.0}) {
                const double px = m_x + si * std::fabs(i), py = m_y + sj * std::fabs(j);
                // How much the distances from this centre to the two ends differ. From (1, 0) to
                // (0, 1) with I 1 and J 0, the centre (0, 0) misses by 0 and (2, 0) by about 1.24.
                const double miss = std::fabs(std::hypot(x - px, y - py) - std::hypot(m_x - px, m_y - py));
                candidates.push_back({px, py, miss});
                best = std::min(best, miss);
            }
        const double tolerance = 1e-6 + 1e-3 * (std::fabs(i) + std::fabs(j));
        double smallest = std::numeric_limits<double>::infinity();
        for (const Candidate& c : candidates) {
            const double sweep = sweepAround(c.x, c.y);
            // best had to be known first, hence the second loop. Clockwise from (-1, 0) to (1, 0)
            // with offsets 1 and 1, the centres (0, -1) and (0, 1) both fit, sweeping 90 and 270
            // degrees; the first wins.
            if (c.miss <= best + tolerance && sweep < smallest) {
                smallest = sweep;
                cx = c.x;
                cy = c.y;
            }
        }
    }
    const double r = std::hypot(m_x - cx, m_y - cy);
    if (!std::isfinite(r))
        return;
    const double from = std::atan2(m_y - cy, m_x - cx);
    double sweep = sweepAround(cx, cy);
    if (sweep == 0 && m_multiQuadrant)
        sweep = 2 * pi; // start on the end: a full circle
    for (int k = 0; k < 4; ++k) {
        const double at = k * pi / 2;
        // How far along the sweep the axis point lies. For 45 to 135 degrees counterclockwise the
        // top is at 45 of 90 and counts; the right-hand point comes out at 315 and does not.
        double along = std::fmod((clockwise ? from - at : at - from) + 4 * pi, 2 * pi);
        if (along <= sweep) {
            const double px = cx + r * std::cos(at), py = cy + r * std::sin(at);
            box = {std::min(box.xmin, px), std::max(box.xmax, px), std::min(box.ymin, py), std::max(box.ymax, py)};
        }
    }
}

void GERBER_Parser::CloseContour()
{
    if (m_contour)
        m_drawn.push_back(*m_contour);
    m_contour.reset();
}

void GERBER_Parser::Contour(double x, double y)
{
    // The outline opens at the current point, so Coordinates must call this before it moves that
    // point. The box fields run xmin, xmax, ymin, ymax.
    if (!m_contour)
        m_contour = GerberRect{m_x, m_x, m_y, m_y};
    GerberRect& r = *m_contour;
    r = {std::min(r.xmin, x), std::max(r.xmax, x), std::min(r.ymin, y), std::max(r.ymax, y)};
}

bool GERBER_Parser::CoordinateFormat(const std::string& word)
{
    // FS<zeros><notation>X<int><dec>Y<int><dec>
    if (word.size() > 3 && word[3] == 'I') {
        Tell(Incremental);
        return false;
    }
    // In "FSLAX24Y24" the L means leading zeros are left out, the A absolute positions, and 24 two
    // whole and four decimal digits.
    if (word.size() > 2)
        m_trailingZerosOmitted = word[2] == 'T';
    const auto axis = [&](char letter, Format& format) {
        const std::size_t at = word.find(letter, 2);
        // Filled apart so that an axis with a missing digit keeps its former format whole, not
        // half of a new one.
        Format f;
        if (at != std::string::npos && Digit(word, at + 1, f.integer) && Digit(word, at + 2, f.decimals))
            format = f;
    };
    axis('X', m_formatX);
    axis('Y', m_formatY);
    return true;
}

// "ADD10R,0.06X0.03" in inches becomes code 10, shape 1, 1.524 by 0.762 mm. The coordinate format
// plays no part in sizes.
void GERBER_Parser::ApertureDefinition(const std::string& word)
{
    // ADD<code><shape>,<size>[X<size>...]
    if (word.size() < 4 || word[2] != 'D')
        return;
    std::size_t pos = 3;
    while (pos < word.size() && word[pos] >= '0' && word[pos] <= '9')
        ++pos;
    int dcode = 0;
    if (pos == 3 || !ReadInt(word, 3, dcode))
        return;
    // Only the standard circle and rectangle; "R" and "C" followed by
    // anything but "," name a macro.
    if (pos + 1 >= word.size() || word[pos + 1] != ',')
        return;
    GerberAperture a;
    a.dcode = dcode;
    double first = 0;
    if (!ReadNumber(word, pos + 2, first))
        return;
    if (word[pos] == 'C') {
        a.shape = 0;
        a.width = a.height = first * m_unit;
    } else if (word[pos] == 'R') {
        const std::size_t x = word.find('X', pos + 2);
        double second = 0;
        if (x == std::string::npos || !ReadNumber(word, x + 1, second))
            return;
        a.shape = 1;
        a.width = first * m_unit;
        a.height = second * m_unit;
    } else {
        return;
    }
    // A code defined twice gets two entries: pads flashed before keep pointing at the old one.
    m_apertures.push_back(a);
}

void GERBER_Parser::SelectAperture(int dcode)
{
    // Searched from the back so that the latest definition of a code wins. m_aperture holds the
    // place in the table, not the D-code.
    for (std::size_t i = m_apertures.size(); i-- > 0;)
        if (m_apertures[i].dcode == dcode) {
            m_aperture = static_cast<unsigned>(i);
            return;
        }
    m_messages.Report(TextCatalog::Fill(
        TextCatalog::Translate(
            "D-code D%s is not defined as a circle or rectangle; the previous aperture stays selected."),
        {std::to_string(dcode)}));
}

void GERBER_Parser::Flash()
{
    if (m_clear)
        ++m_clearLeftOut;
    else
        m_pads.push_back({m_x, m_y, m_aperture});
}

void GERBER_Parser::DCode(const std::string& word)
{
    int n = 0;
    if (!ReadInt(word, 1, n))
        return;
    // Without coordinates, D01 is a draw of no length and leaves the aperture's shape once, just
    // as D03 does; D02 would move nowhere.
    if (n == 1 || n == 3)
        Flash();
    else if (n != 2)
        SelectAperture(n);
}

// Restores the omitted zeros, then sets the point. With two whole and four decimal digits, "15000"
// becomes "015000", "01.5000" and, in inches, 38.1 mm; with trailing zeros omitted "015" gives the
// same. On failure value keeps what the caller put in.
bool GERBER_Parser::ReadCoordinate(const std::string& text, const Format& format, double& value) const
{
    std::string digits = text;
    std::string sign;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        sign = digits.substr(0, 1);
        digits.erase(0, 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t width = static_cast<std::size_t>(format.integer + format.decimals);
    if (digits.size() < width)
        digits.insert(m_trailingZerosOmitted ? digits.size() : 0, width - digits.size(), '0');
    const std::size_t decimals = static_cast<std::size_t>(format.decimals);
    // The padding guarantees at least this many digits, so the position cannot fall below zero.
    if (decimals > 0)
        digits.insert(digits.size() - decimals, 1, '.');
    double v = 0;
    if (!ReadNumber(sign + digits, 0, v) || !std::isfinite(v * m_unit))
        return false;
    value = v * m_unit;
    return true;
}

void GERBER_Parser::Coordinates(const std::string& word)
{
    const std::size_t y = word.find('Y');
    const std::size_t d = word.find('D');
    if (y == std::string::npos || d == std::string::npos || d < y) {
        Tell(XWithoutYOrD);
        return;
    }
    // Each value runs up to the next letter (an arc's I and J come before D).
    const auto valueAfter = [&word](std::size_t at) {
        std::size_t end = at + 1;
        while (end < word.size() && !std::isalpha(static_cast<unsigned char>(word[end])))
            ++end;
        return word.substr(at + 1, end - at - 1);
    };
    double x = m_x, yv = m_y;
    ReadCoordinate(valueAfter(0), m_formatX, x);
    ReadCoordinate(valueAfter(y), m_formatY, yv);
    int code = 0;
    if (!ReadInt(word, d + 1, code) || code < 1 || code > 3) {
        Tell(BadDCode);
        return;
    }
    if (m_region) {
        // A region's outline is filled: its box is one area, whatever the
        // aperture. A clear region was counted where it began.
        if (code == 2 && !m_clear)
            CloseContour();
        else if (code == 1 && !m_clear)
            Contour(x, yv);
        m_x = x;
        m_y = yv;
        return;
    }
    if (code == 1 && m_clear) {
        ++m_clearLeftOut;
    } else if (code == 1) {
        const GerberAperture* a = m_aperture < m_apertures.size() ? &m_apertures[m_aperture] : nullptr;
        const double hw = a != nullptr ? a->width / 2 : 0, hh = a != nullptr ? a->height / 2 : 0;
        GerberRect box{std::min(m_x, x), std::max(m_x, x), std::min(m_y, yv), std::max(m_y, yv)};
        const std::size_t i = word.find('I'), j = word.find('J');
        if (m_interpolation != 1 && (i != std::string::npos || j != std::string::npos)) {
            double ci = 0, cj = 0;
            if (i != std::string::npos)
                ReadCoordinate(valueAfter(i), m_formatX, ci);
            if (j != std::string::npos)
                ReadCoordinate(valueAfter(j), m_formatY, cj);
            ArcBox(x, yv, ci, cj, box);
        }
        // The area is the box of the path widened by half the aperture: (0, 0) to (5, 0) with a 1
        // mm circle covers -0.5 to 5.5 by -0.5 to 0.5. A slanted draw therefore counts as its
        // whole box.
        m_drawn.push_back({box.xmin - hw, box.xmax + hw, box.ymin - hh, box.ymax + hh});
    }
    // Moved only now, because box and arc start at the old point, yet before Flash, which places
    // the pad at the new one.
    m_x = x;
    m_y = yv;
    if (code == 3)
        Flash();
}
