/*
 * Packs path elements into 64-bit slots and unpacks them again while a path is walked. Add picks
 * the shortest form that gives the same coordinates back, and At tells the forms apart by the
 * upper half of the first slot. An element takes 1, 3 or 6 slots, so the iterators depend on the
 * next slot reported by At, and HpglPaths takes a path's bounds from the records.
 */
#include "import/HpglPath.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A slot whose upper half holds this begins an element stored as doubles;
// its lower half says which kind.
constexpr std::uint64_t Marker = 0x80000000u;
enum : std::uint32_t { ExactLine = 0, ArcClockwise = 1, ArcCounterClockwise = 2 };

std::uint64_t MarkerSlot(std::uint32_t kind)
{
    return Marker << 32 | kind;
}

// Whether v is stored as a 32-bit number: whole, in range, not the marker
// and not a negative zero.
bool Whole(double v)
{
    // The lower bound is exclusive because -2147483648 has the bit pattern of Marker, and an x
    // with it would be read as a marker slot. NaN fails the first comparison, so it is stored as a
    // double.
    return v == std::trunc(v) && v > std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max() && !(v == 0 && std::signbit(v));
}

} // namespace

void HpglElementStore::Add(const HpglElement& e)
{
    if (e.kind == HpglElement::Line && Whole(e.x) && Whole(e.y)) {
        // Cast through int32_t so that a negative number keeps its two's complement bits: (-1, 2)
        // becomes 0xFFFFFFFF00000002.
        const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(e.x));
        const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(e.y));
        m_slots.push_back(std::uint64_t{x} << 32 | y);
        return;
    }
    if (e.kind == HpglElement::Line) {
        m_slots.push_back(MarkerSlot(ExactLine));
        for (double v : {e.x, e.y})
            m_slots.push_back(std::bit_cast<std::uint64_t>(v));
        return;
    }
    m_slots.push_back(MarkerSlot(e.clockwise ? ArcClockwise : ArcCounterClockwise));
    // At reads these five values back by position, so both orders must match.
    for (double v : {e.x, e.y, e.sweep, e.endX, e.endY})
        m_slots.push_back(std::bit_cast<std::uint64_t>(v));
}

HpglElement HpglElementStore::At(std::size_t slot, std::size_t& next) const
{
    const std::uint64_t first = m_slots[slot];
    HpglElement e;
    if (first >> 32 != Marker) {
        e.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(first >> 32));
        e.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(first));
        next = slot + 1;
        return e;
    }
    const auto value = [&](std::size_t i) { return std::bit_cast<double>(m_slots[slot + i]); };
    const auto kind = static_cast<std::uint32_t>(first);
    if (kind == ExactLine) {
        e.x = value(1);
        e.y = value(2);
        next = slot + 3;
        return e;
    }
    e.kind = HpglElement::Arc;
    e.clockwise = kind == ArcClockwise;
    e.x = value(1);
    e.y = value(2);
    e.sweep = value(3);
    e.endX = value(4);
    e.endY = value(5);
    next = slot + 6;
    return e;
}

HpglElements::Iterator::Iterator(const HpglElementStore* store, std::size_t slot, std::size_t end)
    : m_store(store), m_slot(slot), m_next(slot), m_end(end)
{
    // An empty range reads nothing, so a default HpglElements with its null store can be walked.
    if (m_slot < m_end)
        m_value = m_store->At(m_slot, m_next);
}

HpglElements::Iterator& HpglElements::Iterator::operator++()
{
    m_slot = m_next;
    if (m_slot < m_end)
        m_value = m_store->At(m_slot, m_next);
    return *this;
}

std::size_t HpglElements::size() const
{
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it)
        ++n;
    return n;
}

HpglElement HpglElements::at(std::size_t i) const
{
    // i is tested before it is lowered, so it does not wrap. Each call walks from the start, which
    // makes the iterator cheaper for a loop.
    for (auto it = begin(); it != end(); ++it, --i)
        if (i == 0)
            return *it;
    throw std::out_of_range("HpglElements::at");
}

HpglPath HpglPaths::operator[](std::size_t i) const
{
    const HpglPathRecord& r = (*m_records)[i];
    // A path ends where the next record begins, the last one at m_end: starts 0 and 7 with an end
    // of 12 give slots 0 to 6 and 7 to 11.
    const std::size_t end = i + 1 < m_records->size() ? (*m_records)[i + 1].first : m_end;
    return {HpglElements(m_store, r.first, end), r.penUp, r.pen};
}

HpglPath HpglPaths::at(std::size_t i) const
{
    if (i >= size())
        throw std::out_of_range("HpglPaths::at");
    return (*this)[i];
}
