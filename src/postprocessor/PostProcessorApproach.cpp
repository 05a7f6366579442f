/*
 * Turns a segment into a ramped entry: Z falls in proportion to the length travelled, from 0 to
 * -passStep, and then stays there. Pieces are visited in order, with depth and length carried from
 * one to the next, and a piece inside which the ramp ends is cut in two. Each run replaces the
 * contents of m_splitElements.
 */
#include "postprocessor/PostProcessor.h"

#include "foundation/MathUtils.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Arc length uses the absolute sweep in degrees, so the turning direction does not matter; a
// circle needs no sweep.
double ElementLength(const PostProcessor::tElement& e)
{
    switch (e.m_kind) {
    case PostProcessor::ELEM_ARC:
    case PostProcessor::ELEM_POLYARC:
        return e.m_radius * Pi * std::fabs(e.m_sweep) / 180.0;
    case PostProcessor::ELEM_CIRCLE:
        return 2.0 * Pi * e.m_radius;
    default:
        return Utils::Hypot3(e.m_end.x - e.m_start.x, e.m_end.y - e.m_start.y, e.m_end.z - e.m_start.z);
    }
}

} // namespace

bool PostProcessor::MakeAnfahrt(tSegment& seg, double passStep, double rampLength, double& reachedDepth,
                                double& pathLength)
{
    const double p = passStep;
    const double L = rampLength;
    double z = 0;
    double s = 0;
    bool done = false;
    m_splitElements.clear();
    seg.m_elements.Transform([&](tElement& e) {
        e.m_start.z = -z;
        if (done) {
            e.m_end.z = -z;
            m_splitElements.push_back(e);
            return;
        }
        const double length = ElementLength(e);
        s += length;
        if (s == L) {
            e.m_end.z = -p;
            z = p;
            done = true;
            m_splitElements.push_back(e);
            return;
        }
        // Still on the ramp: with p = 2 and L = 10, a first piece 4 long ends at depth 2 * 4 / 10
        // = 0.8, where the next one starts.
        if (s < L) {
            z = p * s / L;
            e.m_end.z = -z;
            m_splitElements.push_back(e);
            return;
        }
        // The part of this piece still on the ramp. With L = 10, a piece 10 long after one of 4
        // gives s = 14 and r = 10 - 4 = 6.
        const double r = length - (s - L);
        tElement a = e;
        tElement b = e;
        if (e.m_kind == ELEM_LINE || e.m_kind == ELEM_POLYLINE) {
            const double f = length > 0 ? r / length : 0;
            const tPoint m(e.m_start.x + (e.m_end.x - e.m_start.x) * f, e.m_start.y + (e.m_end.y - e.m_start.y) * f, 0);
            a.m_end = tPoint(m.x, m.y, -p);
            b.m_start = tPoint(m.x, m.y, -p);
            b.m_end.z = -p;
        } else {
            // A full circle is cut as a clockwise turn from its top, split
            // like any arc so that the ramp ends inside it.
            const bool circle = e.m_kind == ELEM_CIRCLE;
            tPoint start = e.m_start;
            if (circle) {
                start = tPoint(e.m_centre.x, e.m_centre.y + e.m_radius, -z);
                a.m_kind = b.m_kind = ELEM_ARC;
                a.m_clockwise = b.m_clockwise = true;
                a.m_start = start;
                b.m_end = tPoint(start.x, start.y, -p);
            }
            double theta = 0, rho = 0;
            Utils::ToPolar(start.x - e.m_centre.x, start.y - e.m_centre.y, &theta, &rho);
            // Arc length r in degrees: for a circle of radius 10, r = 15.708 gives 90, so the cut
            // lies at its rightmost point and the sweeps are 90 and 270.
            const double alpha = rho > 0 ? r / (2.0 * Pi * rho) * 360.0 : 0;
            const bool cw = circle || e.m_clockwise;
            double dx = 0, dy = 0;
            Utils::FromPolar(cw ? theta - alpha : theta + alpha, rho, &dx, &dy);
            const tPoint m(e.m_centre.x + dx, e.m_centre.y + dy, -p);
            const double sweep = circle ? 360.0 : std::fabs(e.m_sweep);
            const double sign = (!circle && e.m_sweep < 0) ? -1.0 : 1.0;
            a.m_end = m;
            a.m_sweep = sign * alpha;
            b.m_start = m;
            b.m_end.z = -p;
            b.m_sweep = sign * (sweep - alpha);
        }
        m_splitElements.push_back(a);
        m_splitElements.push_back(b);
        z = p;
        done = true;
    });
    reachedDepth = z;
    // Includes the whole piece in which the ramp ended but none after it, so it can exceed L. If
    // the path is shorter than the ramp, the result is false and reachedDepth is only the depth
    // gained so far.
    pathLength = s;
    return done;
}
