#include "foundation/ArcExtents.h"

#include "foundation/WorkToMachineConverter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Utils {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// A point into the box, converted by the converter's affine form when it has
// one (the same numbers as its WorkToMachine, without the call), else by the
// converter itself.
void Widen(const WorkToMachineConverter* converter, const double* map, const XyzVector& point, XyzVector* min,
           XyzVector* max)
{
    if (map != nullptr) {
        const XyzVector machine(map[2] * point.z + (map[0] * point.x + map[1] * point.y) + map[9],
                                map[5] * point.z + (map[3] * point.x + map[4] * point.y) + map[10],
                                map[8] * point.z + (map[6] * point.x + map[7] * point.y) + map[11]);
        ExtendBounds(machine, *min, *max);
        return;
    }
    if (converter == nullptr) {
        ExtendBounds(point, *min, *max);
        return;
    }
    AxisVector machine = converter->WorkToMachine(AxisVector(point));
    ExtendBounds(XyzVector(machine[0], machine[1], machine[2]), *min, *max);
}

// Cosine and sine of the walk's angles, which are multiples of its step and so
// few: each is worked out once a thread, compared by its exact bits.
struct TurnTable {
    static constexpr int Size = 16;
    uint64_t key[Size];
    double cos[Size], sin[Size];
    TurnTable()
    {
        // The bits of a NaN no walk angle has.
        for (uint64_t& k : key)
            k = ~uint64_t{0};
    }
};

thread_local TurnTable t_turns;

// Called apart: the two calls with one argument may be joined into one
// sincos call, whose results can differ from these in the last bit.
[[gnu::noinline]] double Cos(double radians)
{
    return std::cos(radians);
}

[[gnu::noinline]] double Sin(double radians)
{
    return std::sin(radians);
}

void CosSin(double degrees, double* c, double* s)
{
    const uint64_t bits = std::bit_cast<uint64_t>(degrees);
    if (!(std::fabs(degrees) < 1e9)) {
        *c = Cos(degrees * kDegToRad);
        *s = Sin(degrees * kDegToRad);
        return;
    }
    TurnTable& t = t_turns;
    const auto slot = static_cast<uint64_t>(static_cast<int64_t>(degrees)) % TurnTable::Size;
    if (t.key[slot] != bits) {
        t.key[slot] = bits;
        t.cos[slot] = Cos(degrees * kDegToRad);
        t.sin[slot] = Sin(degrees * kDegToRad);
    }
    *c = t.cos[slot];
    *s = t.sin[slot];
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
    double affine[12];
    const double* map = nullptr;
    if (converter != nullptr) {
        if (converter->IsRotated() || converter->IsDistorted()) {
            step = 5.0;
            limit = 72;
        }
        if (converter->AffineXyz(affine))
            map = affine;
    }

    XyzVector point = clockwise ? end : start;
    double angle = clockwise ? endAngleDeg : startAngleDeg;
    const XyzVector& other = clockwise ? start : end;
    double remaining = sweepDeg;
    bool done = false;
    int steps = 0;
    for (;;) {
        Widen(converter, map, point, min, max);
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
            double c, s;
            CosSin(next, &c, &s);
            point[a1] = centre[a1] + c * radius;
            point[a2] = centre[a2] + s * radius;
            angle = next;
            ++steps;
        }
    }
}

} // namespace Utils
