/*
 * Packs pieces into one byte buffer as records of varying length and unpacks them again. The live
 * records lie between m_head and m_tail with spare room on both sides, so a chain can grow at
 * either end. Encode writes a record into a local array, Room makes space for it, and the push
 * methods copy it in; Append and Prepend move whole runs of records without decoding them. The
 * mask gives a record's length from its front, the trailing count gives it from its back, and the
 * two must agree.
 */
#include "postprocessor/PieceList.h"

#include "postprocessor/PostProcessor.h"

#include <bit>
#include <cstring>

namespace {

// Every double of an element, in record order.
template <typename E, typename F> void ForFields(E& e, F f)
{
    // The visiting order is the storage format: bits 0 to 3 are the start, 4 to 7 the end, 8 to 11
    // the centre and 12 to 15 the angles, sweep and radius. Encode and Decode both rely on it, and
    // sixteen fields just fill the two mask bytes.
    for (auto* p : {&e.m_start, &e.m_end, &e.m_centre}) {
        f(p->x);
        f(p->y);
        f(p->z);
        f(p->bulge);
    }
    f(e.m_startAngle);
    f(e.m_endAngle);
    f(e.m_sweep);
    f(e.m_radius);
}

// Compares bits and not values, so that 0.0 and -0.0 count as different and the end restored from
// the start is exact.
template <typename P> bool SameBits(const P& a, const P& b)
{
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y) &&
           std::bit_cast<uint64_t>(a.z) == std::bit_cast<uint64_t>(b.z) &&
           std::bit_cast<uint64_t>(a.bulge) == std::bit_cast<uint64_t>(b.bulge);
}

} // namespace

// A record: two mask bytes (which fields follow), the kind with the
// direction in its top bit and a bit for an end that is the start (a
// circle's), the fields whose bits are not all zero, and their count for
// walking back.
template <typename Element> std::size_t PieceList<Element>::Encode(const Element& e, unsigned char* out)
{
    unsigned mask = 0, bit = 0, n = 0;
    unsigned char* at = out + 3;
    const bool endAtStart = SameBits(e.m_start, e.m_end);
    ForFields(e, [&](const double& v) {
        const bool ofEnd = bit >= 4 && bit < 8;
        // Negative zero has a bit set and is therefore stored, which keeps the round trip exact.
        // An end equal to the start is skipped here and marked by 0x40 in the kind byte.
        if (std::bit_cast<uint64_t>(v) != 0 && !(endAtStart && ofEnd)) {
            mask |= 1u << bit;
            std::memcpy(at, &v, 8);
            at += 8;
            ++n;
        }
        ++bit;
    });
    // The kind has six bits, so its values must stay below 64. A flat line from (1,2) to (3,4)
    // with its other fields zero has mask 0x33 and takes 3 + 4 * 8 + 1 = 36 bytes.
    out[0] = static_cast<unsigned char>(mask & 0xff);
    out[1] = static_cast<unsigned char>(mask >> 8);
    out[2] = static_cast<unsigned char>((e.m_kind & 0x3f) | (endAtStart ? 0x40 : 0) | (e.m_clockwise ? 0x80 : 0));
    *at++ = static_cast<unsigned char>(n);
    return static_cast<std::size_t>(at - out);
}

template <typename Element> Element PieceList<Element>::Decode(const unsigned char* at)
{
    Element e;
    const unsigned mask = at[0] | (unsigned(at[1]) << 8);
    e.m_kind = at[2] & 0x3f;
    e.m_clockwise = (at[2] & 0x80) != 0;
    const unsigned char* from = at + 3;
    unsigned bit = 0;
    ForFields(e, [&](double& v) {
        if (mask & (1u << bit)) {
            std::memcpy(&v, from, 8);
            from += 8;
        } else {
            v = 0;
        }
        ++bit;
    });
    // Has to follow the field loop, which has just set the skipped end to zero.
    if (at[2] & 0x40)
        e.m_end = e.m_start;
    return e;
}

template <typename Element> std::size_t PieceList<Element>::RecordSize(const unsigned char* at)
{
    // Four fixed bytes (two of mask, the kind, the count) and eight for each mask bit that is set.
    return 4 + 8 * std::size_t(std::popcount(unsigned(at[0] | (unsigned(at[1]) << 8))));
}

template <typename Element> PieceList<Element>::PieceList(const PieceList& other)
{
    const uint32_t used = other.m_tail - other.m_head;
    if (used == 0)
        return;
    // Allocates just what is in use, without spare room; copying an empty list allocates nothing.
    m_buf = new unsigned char[Header + used];
    SetCapacity(Header + used);
    std::memcpy(m_buf + Header, other.m_buf + other.m_head, used);
    m_head = Header;
    m_tail = Header + used;
}

template <typename Element> std::size_t PieceList<Element>::size() const
{
    // Walks every record, so the cost grows with the number of pieces; empty() compares two
    // offsets instead.
    std::size_t n = 0;
    for (const unsigned char* at = m_buf + m_head; at != m_buf + m_tail; at += RecordSize(at))
        ++n;
    return n;
}

// Makes room for front and back more bytes; growing doubles the room on the
// side that ran out, so a chain built piece by piece copies little.
template <typename Element> void PieceList<Element>::Room(std::size_t front, std::size_t back)
{
    const std::size_t cap = Capacity();
    const std::size_t spareFront = m_buf ? m_head - Header : 0, spareBack = m_buf ? cap - m_tail : 0;
    if (m_buf && spareFront >= front && spareBack >= back)
        return;
    const std::size_t used = m_tail - m_head;
    // A side with enough room keeps what it has. With 36 bytes in use, no spare and 36 more wanted
    // at the back, the new tail room is 72 and the buffer 4 + 0 + 36 + 72 = 112 bytes. The move
    // makes iterators into the old buffer invalid.
    const std::size_t headRoom = spareFront >= front ? spareFront : front + used;
    const std::size_t tailRoom = spareBack >= back ? spareBack : back + used;
    const std::size_t size = Header + headRoom + used + tailRoom;
    unsigned char* buf = new unsigned char[size];
    if (used != 0)
        std::memcpy(buf + Header + headRoom, m_buf + m_head, used);
    delete[] m_buf;
    m_buf = buf;
    SetCapacity(size);
    m_head = static_cast<uint32_t>(Header + headRoom);
    m_tail = static_cast<uint32_t>(Header + headRoom + used);
}

template <typename Element> void PieceList<Element>::push_back(const Element& e)
{
    unsigned char record[MaxRecord];
    const std::size_t n = Encode(e, record);
    Room(0, n);
    std::memcpy(m_buf + m_tail, record, n);
    m_tail += static_cast<uint32_t>(n);
}

template <typename Element> void PieceList<Element>::push_front(const Element& e)
{
    unsigned char record[MaxRecord];
    const std::size_t n = Encode(e, record);
    Room(n, 0);
    m_head -= static_cast<uint32_t>(n);
    std::memcpy(m_buf + m_head, record, n);
}

template <typename Element> void PieceList<Element>::SetFront(const Element& e)
{
    // The new first record may differ in length from the old one, so the list is built afresh and
    // swapped in. The list must not be empty, because the old record's size is read from its mask.
    PieceList out;
    out.push_back(e);
    const std::size_t first = RecordSize(m_buf + m_head);
    const std::size_t rest = m_tail - m_head - first;
    out.Room(0, rest);
    std::memcpy(out.m_buf + out.m_tail, m_buf + m_head + first, rest);
    out.m_tail += static_cast<uint32_t>(rest);
    Swap(out);
}

template <typename Element> void PieceList<Element>::Append(const PieceList& other)
{
    const std::size_t n = other.m_tail - other.m_head;
    if (n == 0)
        return;
    Room(0, n);
    std::memcpy(m_buf + m_tail, other.m_buf + other.m_head, n);
    m_tail += static_cast<uint32_t>(n);
}

template <typename Element> void PieceList<Element>::Prepend(const PieceList& other)
{
    const std::size_t n = other.m_tail - other.m_head;
    if (n == 0)
        return;
    Room(n, 0);
    m_head -= static_cast<uint32_t>(n);
    std::memcpy(m_buf + m_head, other.m_buf + other.m_head, n);
}

// The member definitions are in this source file, so another element type would need its own line
// here and the fields that ForFields visits.
template class PieceList<PostProcessor::tElement>;
