#include "foundation/ArcExtents.h"

#include "foundation/WorkToMachineConverter.h"

#include <cmath>
#include <limits>

namespace Utils {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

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

void ArcExtents(const WorkToMachineConverter* converter, const XyzVector& start, const XyzVector& centre,
                const XyzVector& end, bool clockwise, int plane, double radius, double startAngleDeg,
                double endAngleDeg, double sweepDeg, XyzVector* min, XyzVector* max)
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

} // namespace Utils
