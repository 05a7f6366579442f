/*
 * Works out the tool-centre paths of single holes and passes them to the PostProcessor, so sizes
 * are halved and reduced by the tool radius. Add checks the values and picks the builder for the
 * kind; the rectangular kinds meet in AddRectHole, which keeps layer, centre and angle in members
 * while MoveTo and LineTo draw a connected chain. A false result with text in LastSkip is a
 * refusal, one without it means the type has no sizes. SetOffset has to come before the holes, as
 * the offset enters each point when it is made.
 */
#include "import/HoleGeometry.h"

#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"

#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "postprocessor/PostProcessor.h"

#include <cmath>

namespace {

using P = HoleParameters;

bool Finite(std::initializer_list<double> values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

const char* HoleGeometry::LayerName(Kind kind)
{
    // Indexed by the enum values, so the order of the names has to follow Kind; a kind outside the
    // range gives an empty name.
    static const char* const names[] = {"studs", "nails", "spikes", "trotter", "slider"};
    return kind >= HOLE_STUD && kind <= HOLE_SLIDER ? names[kind] : "";
}

// Both references are kept, so the processor and the parameters must outlive this object; a
// changed parameter counts from the next hole on.
HoleGeometry::HoleGeometry(PostProcessor& processor, const HoleParameters& parameters)
    : m_processor(processor), m_parameters(parameters)
{}

bool HoleGeometry::Refuse(const char* why, const std::vector<std::string>& args)
{
    // The log gets the English text, while m_skip gets the translated one that Import shows to the
    // user.
    LogMessage(LogImportFilter | LogWarning, "Hole left out: %s", TextCatalog::Fill(why, args).c_str());
    m_skip = TextCatalog::Fill(TextCatalog::Translate(why), args);
    return false;
}

bool HoleGeometry::Add(Kind kind, int type, double x, double y, double height, double angle)
{
    // Cleared first, so that a reason left by an earlier hole is not taken for this one's.
    m_skip.clear();
    if (!Finite({x, y, height, angle}))
        return Refuse(TextMark("hole values out of range"));
    switch (kind) {
    case HOLE_STUD:
        return AddStudHole(type, x, y);
    case HOLE_NAIL:
        return AddNailHole(type, x, y, height, angle);
    case HOLE_SPIKE:
        return AddSpikeHole(type, x, y, height);
    case HOLE_TROTTER:
        return AddTrotterHole(type, x, y, height, angle);
    case HOLE_SLIDER:
        return AddSliderHole(type, x, y, height, angle);
    }
    return false;
}

void HoleGeometry::Arc(const char* layer, double cx, double cy, double z, double r, double a0, double a1)
{
    m_processor.GCaddArc(DL_ArcData(cx, cy, z, r, a0, a1), layer, false);
}

// Rings are cut from the inside out, linked by a short line and a quarter arc. With diameter 10,
// ToolR 1 and StepR 1.5 the rings have the radii 0.5, 2, 3.5 and 4.
bool HoleGeometry::AddStudHole(int type, double x, double y)
{
    if (type != 0 && type != 1)
        return false;
    const double t = m_parameters[P::ToolR];
    const double step = m_parameters[P::StepR];
    const double rmax = m_parameters[type == 0 ? P::Stud0Dia : P::Stud1Dia] / 2 - t;
    // The first ring lies one tool radius inside StepR; when StepR is smaller than the tool, the
    // path starts at the centre with radius 0 instead.
    double r = step - t;
    if ((rmax - std::max(r, 0.0)) / step > MaxPieces)
        return Refuse(TextMark("stud hole needs too many rings"));
    const double cx = m_offsetX + x, cy = m_offsetY + y;
    const char* layer = LayerName(HOLE_STUD);
    if (r < 0)
        r = 0;
    else
        Arc(layer, cx, cy, 0, r, 45, 360);
    double s = step;
    while (rmax > r) {
        // The last step is shortened so that the outermost ring lands on rmax: from 3.5 to 4 it is
        // 0.5 instead of 1.5.
        if (s > rmax - r)
            s = rmax - r;
        m_processor.GCaddLine(DL_LineData(cx + r, cy, 0, cx + r, cy + s, 0), layer);
        // This quarter arc is centred s above the hole's centre and ends at height s + r, which is
        // where the next ring, of radius r + s, starts at 90 degrees.
        Arc(layer, cx, cy + s, 0, r, 0, 90);
        r += s;
        Arc(layer, cx, cy, 0, r, 90, 360);
    }
    // The rings in the loop stop at 0 degrees to step outwards; this quarter closes the last one.
    Arc(layer, cx, cy, 0, r, 0, 90);
    return true;
}

bool HoleGeometry::AddSpikeHole(int type, double x, double y, double height)
{
    if (type != 0 && type != 1)
        return false;
    const double dia = m_parameters[type == 0 ? P::Spike0Dia : P::Spike1Dia];
    const double z = height - m_parameters[type == 0 ? P::Spike0Z : P::Spike1Z];
    // Equal start and end angles stand for the full circle.
    Arc(LayerName(HOLE_SPIKE), m_offsetX + x, m_offsetY + y, z, dia / 2 - m_parameters[P::ToolR], 0, 0);
    return true;
}

bool HoleGeometry::AddNailHole(int type, double x, double y, double height, double angle)
{
    if (type != 0 && type != 1)
        return false;
    const int set = type == 0 ? P::Nail0 : P::Nail1;
    // Only nails are pocketed, and their countersink uses the depth stored in the set; trotter and
    // slider holes taper over the whole hole height.
    return AddRectHole(LayerName(HOLE_NAIL), set, x, y, height, angle, true, m_parameters[set + P::Z]);
}

bool HoleGeometry::AddTrotterHole(int type, double x, double y, double height, double angle)
{
    // Maps the type to its set. The Id enum has Trot16 before Trot08, so the set cannot be
    // computed from the type.
    static const int sets[] = {P::Trot06, P::Trot08, P::Trot16, P::Trot18};
    if (type < 0 || type > 3)
        return false;
    return AddRectHole(LayerName(HOLE_TROTTER), sets[type], x, y, height, angle, false, height);
}

bool HoleGeometry::AddSliderHole(int type, double x, double y, double height, double angle)
{
    if (type != 0 && type != 1)
        return false;
    return AddRectHole(LayerName(HOLE_SLIDER), type == 0 ? P::Slider0 : P::Slider1, x, y, height, angle, false, height);
}

bool HoleGeometry::AddRectHole(const char* layer, int set, double x, double y, double height, double angle, bool pocket,
                               double taperDepth)
{
    const double t = m_parameters[P::ToolR];
    // Half sizes of the path. The nail0 defaults with ToolR 1 give 0.25 by 0.8 inside and 1.5 by
    // 2.1 outside.
    const double xi = m_parameters[set + P::Xi] / 2 - t, yi = m_parameters[set + P::Yi] / 2 - t;
    const double xo = m_parameters[set + P::Xo] / 2 - t, yo = m_parameters[set + P::Yo] / 2 - t;
    // An inner size below the tool leaves nothing to cut; both at exactly the
    // tool would make the spiral's slope infinite.
    if (xi < 0 || yi < 0 || xi + yi <= 0)
        return Refuse(TextMark("inner size of %s is not larger than the tool"), {HoleParameters::Key(set + P::Xi)});
    // A taper needs an outer size at least as large as the inner one in both directions.
    const bool taper = xi <= xo && yi <= yo;
    if (taper && taperDepth == 0)
        return Refuse(TextMark("taper depth is 0"));
    const double stepZ = m_parameters[P::StepZ];
    const double startZ = m_parameters[P::StartZ];
    // Estimates the rounds of the pocket down to FinalZ plus those of the taper down to 0, at four
    // lines a round. Height 10 with the default depths gives (12 + 11) / 1 = 23 rounds, so 92
    // lines.
    const double rounds = (std::fabs(startZ + height - m_parameters[P::FinalZ]) + std::fabs(startZ + height)) / stepZ;
    if (!std::isfinite(rounds) || rounds * 4 > MaxPieces)
        return Refuse(TextMark("hole needs too many pieces"));
    m_layerName = layer;
    m_holeX = x;
    m_holeY = y;
    m_holeAngle = angle;
    if (pocket) {
        // Drop per length, chosen so that the four sides together lose stepZ: 2 * k * (xi + yi) =
        // stepZ.
        const double k = stepZ / (2 * (xi + yi));
        const double finalZ = m_parameters[P::FinalZ];
        double z = startZ + height;
        MoveTo(xi, yi, z);
        int n = 4;
        const double corners[4][2] = {{-xi, yi}, {-xi, -yi}, {xi, -yi}, {xi, yi}};
        for (int side = 0; n >= 0; side = (side + 1) % 4) {
            z -= k * (side % 2 == 0 ? xi : yi);
            // Once the floor is reached, n lets four more sides follow at finalZ, a full flat
            // round that removes what the ramp left standing.
            if (z <= finalZ) {
                z = finalZ;
                --n;
            }
            LineTo(corners[side][0], corners[side][1], z);
        }
    }
    if (taper)
        AddTaper(xi, yi, xo, yo, height, taperDepth);
    return true;
}

// Spirals down a sloped wall whose half size is xo at height h and shrinks to xi at depth t below
// it.
void HoleGeometry::AddTaper(double xi, double yi, double xo, double yo, double h, double t)
{
    const double stepZ = m_parameters[P::StepZ];
    const double startZ = m_parameters[P::StartZ];
    const double k = stepZ / (2 * (xo + yo));
    const double dx = k * xo, dy = k * yo;
    const double gx = (xo - xi) / t, gy = (yo - yi) / t;
    double z = startZ + h;
    // The path starts startZ above h, so the wall is extended upwards to there. For nail0, gx is
    // 1.25 / 4.9 = 0.255 and hx starts at 1.755.
    double hx = xo + startZ * gx, hy = yo + startZ * gy;
    MoveTo(hx, hy, z);
    // Every round loses stepZ; the bound only guards a drop too small to count.
    for (long pieces = 0; pieces < MaxPieces; pieces += 4) {
        // Depth and both half sizes change together, which keeps each corner on the sloped wall.
        z -= dx, hx -= gx * dx, hy -= gy * dx;
        LineTo(-hx, hy, z);
        // The spiral ends below 0 or once the side just cut is shorter than the inner size. With
        // equal inner and outer sizes nothing shrinks, and only the depth ends it.
        if (z < 0 || hx < xi)
            return;
        z -= dy, hx -= gx * dy, hy -= gy * dy;
        LineTo(-hx, -hy, z);
        if (z < 0 || hy < yi)
            return;
        z -= dx, hx -= gx * dx, hy -= gy * dx;
        LineTo(hx, -hy, z);
        if (z < 0 || hx < xi)
            return;
        z -= dy, hx -= gx * dy, hy -= gy * dy;
        LineTo(hx, hy, z);
        if (z < 0 || hy < yi)
            return;
    }
}

void HoleGeometry::Place(double u, double v, double& x, double& y) const
{
    double a = 0, len = 0;
    Utils::ToPolar(u, v, &a, &len);
    // Writes to u and v are harmless to the caller, as they are copies.
    Utils::FromPolar(a + m_holeAngle, len, &u, &v);
    x = m_offsetX + m_holeX + u;
    y = m_offsetY + m_holeY + v;
}

void HoleGeometry::MoveTo(double u, double v, double z)
{
    // Only sets where the next line starts; nothing is drawn.
    Place(u, v, m_pen.x1, m_pen.y1);
    m_pen.z1 = z;
}

void HoleGeometry::LineTo(double u, double v, double z)
{
    Place(u, v, m_pen.x2, m_pen.y2);
    m_pen.z2 = z;
    m_processor.GCaddLine(m_pen, m_layerName);
    // The end becomes the next start, so successive calls give an unbroken path.
    m_pen.x1 = m_pen.x2;
    m_pen.y1 = m_pen.y2;
    m_pen.z1 = m_pen.z2;
}
