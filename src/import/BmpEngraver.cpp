/*
 * Converts a grey raster into laser G-code text. Program fits the picture to a sample grid, then a
 * scan walks it line by line and hands each sample's end point and power to EmitPixel, which
 * inserts a travel or turn before the first burn of a line. EmitMove works one move behind: it
 * holds a pending move, extends it while the power stays the same, and writes it once something
 * different follows. This state lives in members that Program resets, so an engraver handles one
 * conversion at a time.
 */
#include "import/BmpEngraver.h"

#include "foundation/NumberText.h"
#include "interpreter/TextCatalog.h"
#include "postprocessor/NcFileOutput.h"
#include "postprocessor/NcNumber.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

std::string Coord(double v)
{
    return Utils::FormatNumber(v, 4, true);
}

std::string Power(double v)
{
    return Utils::FormatNumber(v, 1, true);
}

// Truncates a sample count; a non-finite or huge value becomes a count
// that the sample cap refuses.
std::int64_t Count(double v)
{
    // The negated test also catches NaN, which fails every comparison and so gives 0 like a
    // negative value.
    if (!(v >= 0))
        return 0;
    // The cap keeps the cast in range and leaves room for the doubling in SampleGrid.
    if (v > 1e15)
        return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(v);
}

} // namespace

BmpEngraver::BmpEngraver(const BmpSettings& settings, double maxS, double acceleration)
    : m_settings(settings), m_acceleration(acceleration)
{
    const BmpSettings& s = m_settings;
    m_derived.powerScale = maxS / 100;
    m_derived.noiseTolerance = m_derived.powerScale * s.noiseReduction;
    m_derived.delayOffset = s.DelayOffset();
    const double v = s.workFeed / 60;
    // Distance needed to reach the work feed, v²/2a: a feed of 3000 is 50 mm/s, and at 500 mm/s²
    // that takes 2.5 mm. Bidirectional scans add the delay offset because their points are shifted
    // by that much.
    m_derived.runUp = acceleration > 0 ? v * v / acceleration * 0.5 : 0;
    if (s.bidirectional)
        m_derived.runUp += std::fabs(m_derived.delayOffset);
    m_derived.resolution = v * 0.0075;
}

BmpEngraver::Grid BmpEngraver::SampleGrid(int imageWidth, int imageHeight) const
{
    const BmpSettings& s = m_settings;
    const double r = m_derived.resolution;
    Grid g;
    if (s.scanDir == BmpSettings::Diagonal) {
        const double a = s.lineDist * std::sqrt(2.0);
        g.columns = static_cast<int>(std::min<std::int64_t>(Count(s.workpieceX / a), MaxSamples + 1));
        g.rows = static_cast<int>(std::min<std::int64_t>(Count(s.workpieceY / a), MaxSamples + 1));
        // One step between diagonal neighbours: the cell side a times the square root of 2.
        g.pixelLength = 2 * s.lineDist;
        return g;
    }
    const bool vertical = s.scanDir == BmpSettings::Vertical;
    const double along = vertical ? s.workpieceY : s.workpieceX;
    const double across = vertical ? s.workpieceX : s.workpieceY;
    const std::int64_t image = vertical ? imageHeight : imageWidth;
    const std::int64_t m = Count(along / r);
    // Keeps the picture's own pixel count when it lies between m and 2m, else takes the nearer
    // bound. For 100 mm at 0.375 mm resolution m is 266: 400 pixels stay 400, 1000 become 532 and
    // 100 become 266.
    const std::int64_t n = image > 2 * m ? 2 * m : (image > m ? image : m);
    const std::int64_t lines = Count(across / s.lineDist);
    const int nClamped = static_cast<int>(std::min<std::int64_t>(n, MaxSamples + 1));
    const int lClamped = static_cast<int>(std::min<std::int64_t>(lines, MaxSamples + 1));
    g.columns = vertical ? lClamped : nClamped;
    g.rows = vertical ? nClamped : lClamped;
    g.pixelLength = nClamped > 0 ? along / nClamped : 0;
    return g;
}

bool BmpEngraver::Check(const Grid& grid, std::string& error) const
{
    if (!(m_acceleration > 0)) {
        error = TextCatalog::Translate("The work acceleration of the axes is 0; no run-up distance can be computed.");
        return false;
    }
    const std::int64_t samples = static_cast<std::int64_t>(grid.columns) * grid.rows;
    if (samples > MaxSamples) {
        error = TextCatalog::Fill(
            TextCatalog::Translate("The picture needs %s samples at this feed and line distance; at most %s can be "
                                   "converted."),
            {std::to_string(samples), std::to_string(MaxSamples)});
        return false;
    }
    return true;
}

// Blends from the black to the white power along the gamma curve. With scale 10, black 80, white 0
// and gamma 1, a grey of 51 is 0.2 and gives S 640.
double BmpEngraver::PixelPower(const GreyRaster& r, int x, int y) const
{
    const BmpSettings& s = m_settings;
    const double g = r.At(x, y) / 255.0;
    return m_derived.powerScale * (s.pwrBlack + (s.pwrWhite - s.pwrBlack) * std::pow(g, s.gamma));
}

// Moves the point along its direction, counted in eighths of a turn counter-clockwise from +X; a
// negative distance goes backwards. A direction of -1 leaves the point where it is, which the
// first and last travel rely on.
void BmpEngraver::StepMove(Move& m, double d)
{
    const double q = d / std::sqrt(2.0);
    static const int dx[] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[] = {0, 1, 1, 1, 0, -1, -1, -1};
    if (m.dir < 0 || m.dir > 7)
        return;
    const double step = (m.dir % 2 == 1) ? q : d;
    m.x += dx[m.dir] * step;
    m.y += dy[m.dir] * step;
}

void BmpEngraver::EmitMove(bool forced)
{
    Move& c = m_current;
    Move& p = m_pending;
    const bool same = std::fabs(c.s - p.s) <= m_derived.noiseTolerance && (c.s >= 0 || p.s == 0);
    // A negative g marks an empty slot: there is nothing to write yet, so the new move just
    // becomes pending.
    if (p.g < 0) {
        p = c;
        return;
    }
    if (same && !forced) {
        // The run keeps its first power, so slow drift cannot slip through. With a tolerance of 5,
        // samples of 100, 104 and 108 merge the first two; 108 is compared with 100 and starts a
        // new run.
        c.s = p.s;
        p = c;
        return;
    }
    // Coordinates, S and F are modal, so they appear only when they differ from the last written
    // move, not the last received one.
    std::string line = "G" + std::to_string(p.g);
    if (p.x != m_last.x)
        line += " X" + Coord(p.x + m_originX);
    if (p.y != m_last.y)
        line += " Y" + Coord(p.y + m_originY);
    if (p.g == 2 || p.g == 3)
        line += " I" + Coord(p.i) + " J" + Coord(p.j);
    if (p.s != m_last.s)
        line += " S" + Power(p.s);
    if (p.f != m_last.f)
        line += " F" + Power(p.f);
    Line(line);
    m_last = p;
    p = c;
}

void BmpEngraver::EmitPixel(double pixelLength)
{
    m_current.g = 1;
    if (m_current.s <= m_derived.powerScale * m_settings.pwrSkip) {
        m_current.s = 0;
        EmitMove(false);
        return;
    }
    if (m_linesSinceBurn != 0) {
        // The white run before the first burn of a line gives way to the travel or turn.
        if (m_pending.s == 0)
            m_pending = m_last;
        // A half-circle needs neighbouring lines that run in opposite directions, so it is used
        // only when the line just before this one burnt. After a blank line the direction is the
        // same again and a rapid move is needed.
        if (m_linesSinceBurn > 1 || !m_settings.bidirectional)
            TravelToLine(pixelLength);
        else
            TurnToLine(pixelLength);
    }
    EmitMove(false);
    m_linesSinceBurn = 0;
}

void BmpEngraver::TravelToLine(double p)
{
    const Move saved = m_current;
    const double runUp = m_derived.runUp;
    m_current = m_pending;
    StepMove(m_current, runUp);
    m_current.s = 0;
    EmitMove(true);

    m_current = saved;
    m_current.g = 0;
    m_current.s = 0;
    StepMove(m_current, -(runUp + p));
    EmitMove(true);
    // At the end of the program no line follows; the rapid move stays pending and is never
    // written.
    if (saved.dir == -1)
        return;

    m_current = saved;
    m_current.s = 0;
    StepMove(m_current, -p);
    EmitMove(true);
    m_current = saved;
}

// Joins two neighbouring lines with a half-circle instead of a rapid move. Point a is the end of
// the run-out and b the start of the run-up. Both are pushed out to whichever lies further along
// the old direction, so that they face each other squarely and neither distance gets shorter.
void BmpEngraver::TurnToLine(double p)
{
    const Move saved = m_current;
    const double runUp = m_derived.runUp;
    Move a = m_pending;
    StepMove(a, runUp);
    Move b = m_current;
    StepMove(b, -(runUp + p));
    const double q = m_settings.lineDist / std::sqrt(2.0);
    int arc = 0;
    switch (a.dir) {
    case 0:
        a.x = b.x = std::max(a.x, b.x);
        arc = 3;
        break;
    case 4:
        a.x = b.x = std::min(a.x, b.x);
        arc = 2;
        break;
    case 2:
        a.y = b.y = std::max(a.y, b.y);
        arc = 2;
        break;
    case 6:
        a.y = b.y = std::min(a.y, b.y);
        arc = 3;
        break;
    case 3:
    case 7:
        // Facing points on neighbouring diagonals differ by q in both X and Y, so the point lying
        // less far out is recomputed from the other.
        if (a.dir == 3 ? a.y > b.y - q : a.y < b.y - q) {
            b.x = a.x + q;
            b.y = a.y + q;
        } else {
            a.x = b.x - q;
            a.y = b.y - q;
        }
        arc = a.dir == 3 ? 2 : 3;
        break;
    default:
        break;
    }
    m_current = a;
    m_current.s = 0;
    EmitMove(true);

    m_current = b;
    m_current.s = 0;
    m_current.g = arc;
    m_current.i = (b.x - a.x) / 2;
    m_current.j = (b.y - a.y) / 2;
    EmitMove(true);

    m_current = saved;
    m_current.s = 0;
    StepMove(m_current, -p);
    EmitMove(true);
    m_current = saved;
}

void BmpEngraver::ScanHorizontal(const GreyRaster& r, const Grid& grid, bool vertical)
{
    const BmpSettings& s = m_settings;
    const int n = vertical ? grid.rows : grid.columns;
    const int lines = vertical ? grid.columns : grid.rows;
    const double p = grid.pixelLength;
    const double delay = s.bidirectional ? m_derived.delayOffset : 0;
    const double extent = vertical ? s.workpieceX : s.workpieceY;
    for (int i = 0; i < lines; ++i) {
        const bool back = s.bidirectional && i % 2 == 1;
        m_current.dir = vertical ? (back ? 6 : 2) : (back ? 4 : 0);
        const double across = (i + 0.5) * s.lineDist;
        for (int k = 0; k < n; ++k) {
            const int h = back ? n - 1 - k : k;
            m_current.s = vertical ? PixelPower(r, i, h) : PixelPower(r, h, i);
            // A move carries the power of the pixel it crosses, so the target is the edge where
            // the beam leaves it, shifted by the delay in the direction of travel. With p 0.25, h
            // 3 and a delay of 0.1 that is 1.10 forwards and 0.65 backwards.
            const double along = back ? h * p - delay : (h + 1) * p + delay;
            m_current.x = vertical ? across : along;
            m_current.y = vertical ? along : across;
            EmitPixel(p);
        }
        Progress(static_cast<int>(across / extent * 100));
        ++m_linesSinceBurn;
    }
}

void BmpEngraver::ScanDiagonal(const GreyRaster& r)
{
    const BmpSettings& s = m_settings;
    const double a = s.lineDist * std::sqrt(2.0);
    const int wd = r.width, hd = r.height;
    const int m = std::max(wd, hd);
    const double o = s.bidirectional ? m_derived.delayOffset / std::sqrt(2.0) : 0;
    // On one diagonal x + y equals k. Its ends start outside the raster and are slid along the
    // diagonal to the borders: for 3 by 2 samples and k = 2, (-1, 3) becomes (1, 1), so the line
    // covers (2, 0) and (1, 1).
    for (int k = 0; k <= wd + hd - 2; ++k) {
        int x0 = k, y0 = 0;
        if (x0 > wd - 1) {
            const int t = x0 - wd + 1;
            x0 -= t;
            y0 += t;
        }
        int x1 = k - m, y1 = m;
        if (y1 > hd - 1) {
            const int t = y1 - hd + 1;
            x1 += t;
            y1 -= t;
        }
        if (x1 < 0) {
            y1 += x1;
            x1 = 0;
        }
        const bool back = s.bidirectional && k % 2 == 1;
        m_current.dir = back ? 7 : 3;
        const int from = back ? y1 : y0;
        const int to = back ? y0 : y1;
        const int step = back ? -1 : 1;
        // The end is tested after the pixel because both ends belong to the line and the corner
        // diagonals hold a single sample.
        for (int y = from;; y += step) {
            const int x = k - y;
            m_current.s = PixelPower(r, x, y);
            if (back) {
                m_current.x = (x + 1) * a + o;
                m_current.y = y * a - o;
            } else {
                m_current.x = x * a - o;
                m_current.y = (y + 1) * a + o;
            }
            EmitPixel(2 * s.lineDist);
            if (y == to)
                break;
        }
        Progress(k * 100 / (wd + hd));
        ++m_linesSinceBurn;
    }
}

bool BmpEngraver::Program(const GreyRaster& picture, const std::string& sourcePath, std::string& text,
                          std::string& error)
{
    const Grid grid = SampleGrid(picture.width, picture.height);
    // A refusal here leaves the caller's text untouched.
    if (!Check(grid, error))
        return false;
    GreyRaster sampled = picture;
    if (picture.width != grid.columns || picture.height != grid.rows) {
        sampled = GreyRaster(grid.columns, grid.rows);
        for (int y = 0; y < grid.rows && picture.width > 0 && picture.height > 0; ++y)
            for (int x = 0; x < grid.columns; ++x)
                sampled.At(x, y) = picture.At(static_cast<int>(std::int64_t(x) * picture.width / grid.columns),
                                              static_cast<int>(std::int64_t(y) * picture.height / grid.rows));
    }

    m_out.clear();
    // The two comments speak the operator's language.
    const auto comment = [](const std::string& format, const std::string& arg) {
        return "(" + NcNumber::CleanComment(TextCatalog::Fill(format, {arg})) + ")";
    };
    Line(comment(TextCatalog::Translate("%s Bitmap Import Filter"), m_applicationName));
    Line(comment(TextCatalog::Translate("converted from: %s"), sourcePath));
    Line("%");
    Line("G61 G21 G90 G49");
    Line("M3 S0.0");

    m_pending = Move{};
    // The out-of-range start values make the first written move carry X, Y and F; its zero power
    // matches the S0.0 already in the header.
    m_last = m_pending;
    m_current = Move{};
    m_current.g = 0;
    m_current.f = m_settings.workFeed;
    m_current.s = 0;
    // Any count above 1 sends the first burn through TravelToLine, as there is no earlier line to
    // turn from.
    m_linesSinceBurn = 2;
    // The scans compute from the lower left corner; EmitMove adds this shift only when it writes
    // the text.
    m_originX = m_originY = 0;
    if (m_settings.origin != BmpSettings::BottomLeft) {
        m_originX = -m_settings.workpieceX / 2;
        m_originY = -m_settings.workpieceY / 2;
    }
    if (sampled.width > 0 && sampled.height > 0) {
        if (m_settings.scanDir == BmpSettings::Horizontal || m_settings.scanDir == BmpSettings::Vertical)
            ScanHorizontal(sampled, grid, m_settings.scanDir == BmpSettings::Vertical);
        else if (m_settings.scanDir == BmpSettings::Diagonal)
            ScanDiagonal(sampled);
    }
    m_current.dir = -1;
    // Trailing white is dropped, so the run-out starts at the last burn. If nothing was burnt, the
    // pending move is empty again and no motion is written before M5.
    if (m_pending.s == 0)
        m_pending = m_last;
    TravelToLine(0);
    Line("M5");
    Line("G28");
    Line("M30");
    text = std::move(m_out);
    m_out.clear();
    return true;
}

bool BmpEngraver::WriteFile(const GreyRaster& picture, const std::string& sourcePath, const std::string& outputPath,
                            std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path in(reinterpret_cast<const char8_t*>(sourcePath.c_str()));
    const fs::path out(reinterpret_cast<const char8_t*>(outputPath.c_str()));
    std::error_code ec;
    // The comparison of normalized paths works even for files that do not exist; equivalent also
    // finds one file under two names. With the error code it returns false instead of throwing
    // when the output is not there yet.
    if (in.lexically_normal() == out.lexically_normal() || fs::equivalent(in, out, ec)) {
        error = TextCatalog::Fill(
            TextCatalog::Translate("The program would replace the picture %s; rename the picture first."),
            {sourcePath});
        return false;
    }
    std::string text;
    if (!Program(picture, sourcePath, text, error))
        return false;
    return NcFileOutput::Write(outputPath, text, false, error);
}
