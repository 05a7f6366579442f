#include "foundation/ArcExtents.h"

#include "foundation/WorkToMachineConverter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Utils {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// The last box of this thread and everything it was worked out from, compared
// as bytes. An arc is boxed twice, by the interpreter and by the machine that
// runs it, with the same numbers: the second time costs a comparison.
struct BoxKey {
    XyzVector start, centre, end;
    double radius = 0.0, startAngle = 0.0, endAngle = 0.0, sweep = 0.0;
    double map[12] = {}; // the converter's affine form; zeros without converter
    int32_t plane = 0;
    uint32_t flags = 0; // clockwise, converter, rotated, distorted
};
static_assert(sizeof(BoxKey) == 25 * sizeof(double) + 8, "no padding: compared as bytes");

struct LastBox {
    bool valid = false;
    BoxKey key;
    XyzVector min, max;
};

thread_local LastBox t_lastBox;

void Widen(const WorkToMachineConverter* converter, const XyzVector& point, XyzVector* min, XyzVector* max)
{
    if (converter == nullptr) {
        ExtendBounds(point, *min, *max);
        return;
    }
    AxisVector machine = converter->WorkToMachine(AxisVector(point));
    ExtendBounds(XyzVector(machine[0], machine[1], machine[2]), *min, *max);
}

} // namespace

namespace {

void WalkArc(const WorkToMachineConverter* converter, const XyzVector& start, const XyzVector& centre,
             const XyzVector& end, bool clockwise, int plane, double radius, double startAngleDeg, double endAngleDeg,
             double sweepDeg, XyzVector* min, XyzVector* max)
{
    const double big = std::numeric_limits<double>::max();
    *min = XyzVector(big, big, big);
    *max = XyzVector(-big, -big, -big);

    const int p = ((plane % 3) + 3) % 3;
    const int a1 = (p + 1) % 3;
    const int a2 = (p + 2) % 3;

    double step = 90.0;
    int limit = 4;
    if (converter != nullptr && (converter->IsRotated() || converter->IsDistorted())) {
        step = 5.0;
        limit = 72;
    }

    XyzVector point = clockwise ? end : start;
    double angle = clockwise ? endAngleDeg : startAngleDeg;
    const XyzVector& other = clockwise ? start : end;
    double remaining = sweepDeg;
    bool done = false;
    int steps = 0;
    for (;;) {
        Widen(converter, point, min, max);
        if (done)
            break;
        const double next = step * std::floor(1.0 + angle / step);
        remaining -= next - angle;
        // After the last intermediate point the walk still ends at the other end,
        // so that a helix's final height is in the box.
        if (remaining <= 0.0 || steps == limit || !std::isfinite(remaining)) {
            point = other;
            done = true;
        } else {
            point[a1] = centre[a1] + std::cos(next * kDegToRad) * radius;
            point[a2] = centre[a2] + std::sin(next * kDegToRad) * radius;
            angle = next;
            ++steps;
        }
    }
}

} // namespace

void ArcExtents(const WorkToMachineConverter* converter, const XyzVector& start, const XyzVector& centre,
                const XyzVector& end, bool clockwise, int plane, double radius, double startAngleDeg,
                double endAngleDeg, double sweepDeg, XyzVector* min, XyzVector* max)
{
    BoxKey key;
    key.start = start;
    key.centre = centre;
    key.end = end;
    key.radius = radius;
    key.startAngle = startAngleDeg;
    key.endAngle = endAngleDeg;
    key.sweep = sweepDeg;
    key.plane = plane;
    key.flags = clockwise ? 1u : 0u;
    // A converter without an affine form (a mapped surface) is asked every time.
    bool known = true;
    if (converter != nullptr) {
        known = converter->AffineXyz(key.map);
        key.flags |= 2u | (converter->IsRotated() ? 4u : 0u) | (converter->IsDistorted() ? 8u : 0u);
    }
    LastBox& last = t_lastBox;
    if (known && last.valid && std::memcmp(&key, &last.key, sizeof key) == 0) {
        *min = last.min;
        *max = last.max;
        return;
    }
    WalkArc(converter, start, centre, end, clockwise, plane, radius, startAngleDeg, endAngleDeg, sweepDeg, min, max);
    last.valid = known;
    if (known) {
        last.key = key;
        last.min = *min;
        last.max = *max;
    }
}

} // namespace Utils
