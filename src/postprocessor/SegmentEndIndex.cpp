#include "postprocessor/SegmentEndIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

SegmentEndIndex::SegmentEndIndex(double tolerance)
    : m_tolerance(tolerance),
      // Four times the tolerance: the points within it of a point near a
      // cell's middle lie in that cell alone, so a search looks at one cell
      // a coordinate instead of two or three.
      m_cell(tolerance > 0 ? 4.0 * tolerance : 1e-9)
{}

namespace {

uint64_t CellNumber(double floored)
{
    // Far outside any drawing; keeps the conversion defined.
    return static_cast<uint64_t>(static_cast<int64_t>(std::clamp(floored, -4e18, 4e18)));
}

// Cells are centred on multiples of their width, where drawings put their
// points: a round coordinate lies in the middle of its cell.
double CellCoordinate(double v, double cell)
{
    return v / cell + 0.5;
}

// The cells that a coordinate within a quarter cell of v can lie in, with a
// tenth of a cell to spare for rounding: v's own and at most one neighbour.
struct Span {
    uint64_t first, count;
};

Span Near(double v, double cell)
{
    constexpr double Reach = 0.25 + 0.1;
    const double q = CellCoordinate(v, cell);
    const double first = std::floor(q - Reach), last = std::floor(q + Reach);
    return {CellNumber(first), last > first ? 2u : 1u};
}

} // namespace

SegmentEndIndex::Key SegmentEndIndex::Cell(double x, double y, double z) const
{
    auto c = [this](double v) { return CellNumber(std::floor(CellCoordinate(v, m_cell))); };
    return {c(x), c(y), c(z)};
}

uint64_t SegmentEndIndex::Hash(uint64_t x, uint64_t y, uint64_t z)
{
    uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    // Mixed down to the low bits, which pick the bucket.
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

uint32_t SegmentEndIndex::QuarterBit(uint32_t cell) const
{
    return uint32_t{1} << (32 - FilterBits + ((cell >> m_bucketBits) & (FilterBits - 1)));
}

void SegmentEndIndex::Rehash(std::size_t buckets)
{
    m_heads.assign(buckets, 0);
    m_bucketBits = static_cast<unsigned>(std::countr_zero(buckets));
    const uint64_t mask = buckets - 1;
    std::vector<bool> freed(m_size, false);
    for (int32_t f = m_free; f >= 0; f = At(static_cast<std::size_t>(f)).next)
        freed[static_cast<std::size_t>(f)] = true;
    for (std::size_t i = 0; i < m_size; ++i) {
        if (freed[i])
            continue;
        Entry& e = At(i);
        uint32_t& head = m_heads[e.cell & mask];
        e.next = First(head);
        head = (head & ~EntryMask) | static_cast<uint32_t>(i + 1) | QuarterBit(e.cell);
    }
}

void SegmentEndIndex::Add(int segment, bool isEnd, double x, double y, double z)
{
    // Two ends a bucket on average: the heads are a third of the index.
    if (m_count + 1 > 2 * m_heads.size())
        Rehash(std::max<std::size_t>(64, m_heads.size() * 2));
    const Key k = Cell(x, y, z);
    const uint32_t cell = static_cast<uint32_t>(Hash(k.x, k.y, k.z));
    int32_t at = m_free;
    if (at >= 0) {
        m_free = At(static_cast<std::size_t>(at)).next;
    } else {
        if (m_size + 1 >= EntryMask)
            throw std::length_error("too many open contours to join");
        if (m_size % BlockSize == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(BlockSize);
        }
        at = static_cast<int32_t>(m_size++);
        m_blocks.back().push_back({});
    }
    uint32_t& head = m_heads[cell & (m_heads.size() - 1)];
    At(static_cast<std::size_t>(at)) = {cell, segment * 2 + (isEnd ? 1 : 0), First(head)};
    head = (head & ~EntryMask) | static_cast<uint32_t>(at + 1) | QuarterBit(cell);
    ++m_count;
}

void SegmentEndIndex::Remove(int segment, bool isEnd, double x, double y, double z)
{
    if (m_count == 0)
        return;
    const Key k = Cell(x, y, z);
    const uint32_t cell = static_cast<uint32_t>(Hash(k.x, k.y, k.z));
    const int32_t code = segment * 2 + (isEnd ? 1 : 0);
    uint32_t& head = m_heads[cell & (m_heads.size() - 1)];
    int32_t before = -1;
    for (int32_t i = First(head); i >= 0; before = i, i = At(static_cast<std::size_t>(i)).next) {
        Entry& e = At(static_cast<std::size_t>(i));
        if (e.cell != cell || e.code != code)
            continue;
        if (before < 0)
            head = (head & ~EntryMask) | static_cast<uint32_t>(e.next + 1);
        else
            At(static_cast<std::size_t>(before)).next = e.next;
        e.next = m_free;
        m_free = i;
        --m_count;
        return;
    }
}

void SegmentEndIndex::Candidates(double x, double y, double z, std::vector<int>& out) const
{
    if (m_count == 0)
        return;
    const uint64_t mask = m_heads.size() - 1;
    const Span sx = Near(x, m_cell), sy = Near(y, m_cell), sz = Near(z, m_cell);
    // Unsigned steps wrap as the signed cell numbers would.
    for (uint64_t dx = 0; dx < sx.count; ++dx)
        for (uint64_t dy = 0; dy < sy.count; ++dy)
            for (uint64_t dz = 0; dz < sz.count; ++dz) {
                const uint32_t cell = static_cast<uint32_t>(Hash(sx.first + dx, sy.first + dy, sz.first + dz));
                const uint32_t head = m_heads[cell & mask];
                if ((head & QuarterBit(cell)) == 0)
                    continue;
                for (int32_t i = First(head); i >= 0;) {
                    const Entry& e = At(static_cast<std::size_t>(i));
                    if (e.cell == cell)
                        out.push_back(e.code >> 1);
                    i = e.next;
                }
            }
}

void SegmentEndIndex::Clear()
{
    m_blocks = {};
    m_size = 0;
    m_heads = {};
    m_bucketBits = 0;
    m_free = -1;
    m_count = 0;
    m_known = 0;
}
