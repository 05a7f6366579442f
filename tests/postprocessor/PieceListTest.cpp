/*
 * Runs the same edits on a PieceList and on a std::deque and expects both to hold the same pieces,
 * compared by bit pattern instead of by value. Samples() supplies the pieces, Bits() turns a piece
 * into plain words, and ExpectSame() compares size, ends and iteration order. One test fills and
 * copies a list; the other makes seeded random edits and compares after every step, so the first
 * differing step is the one reported.
 */
#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace {

using PP = PostProcessor;
using List = PieceList<PP::tElement>;

// The bit patterns keep 0.0 and -0.0 apart, which == on doubles would call equal. A piece gives 2
// + 3 * 4 + 4 = 18 words; a field missing here could be lost by the list unnoticed.
std::vector<uint64_t> Bits(const PP::tElement& e)
{
    std::vector<uint64_t> b{uint64_t(e.m_kind), uint64_t(e.m_clockwise)};
    for (const PP::tPoint* p : {&e.m_start, &e.m_end, &e.m_centre})
        for (double v : {p->x, p->y, p->z, p->bulge})
            b.push_back(std::bit_cast<uint64_t>(v));
    for (double v : {e.m_startAngle, e.m_endAngle, e.m_sweep, e.m_radius})
        b.push_back(std::bit_cast<uint64_t>(v));
    return b;
}

void ExpectSame(const List& list, const std::deque<PP::tElement>& ref, const char* step)
{
    ASSERT_EQ(list.size(), ref.size()) << step;
    ASSERT_EQ(list.empty(), ref.empty()) << step;
    // front() and back() of an empty deque are undefined, so the comparison ends here.
    if (ref.empty())
        return;
    EXPECT_EQ(Bits(list.front()), Bits(ref.front())) << step;
    EXPECT_EQ(Bits(list.back()), Bits(ref.back())) << step;
    // Cannot run past the end while the list yields size() pieces, since the sizes were found
    // equal above.
    auto it = ref.begin();
    for (const PP::tElement& e : list)
        ASSERT_EQ(Bits(e), Bits(*it++)) << step;
}

// Pieces whose fields a packed store could lose: signed zeros, the
// smallest numbers, an end that is the start but for its sign, every kind.
std::vector<PP::tElement> Samples()
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<PP::tElement> s;
    PP::tElement line;
    line.m_start = PP::tPoint(1, -0.0, 0);
    line.m_end = PP::tPoint(tiny, 2, 3.5);
    s.push_back(line);
    PP::tElement circle;
    circle.m_kind = PP::ELEM_CIRCLE;
    circle.m_centre = PP::tPoint(5, 6, 0);
    circle.m_radius = 2;
    circle.m_start = circle.m_end = PP::tPoint(5, 8, 0);
    s.push_back(circle);
    // By value the end still equals the start, so a store that drops the end on a == test would
    // give back 0.0 for -0.0.
    PP::tElement almost = circle;
    almost.m_end = PP::tPoint(5, 8, -0.0);
    s.push_back(almost);
    PP::tElement arc;
    arc.m_kind = PP::ELEM_ARC;
    arc.m_clockwise = true;
    arc.m_start = PP::tPoint(1, 0, 0, 0.5);
    arc.m_end = PP::tPoint(0, 1, 0);
    arc.m_centre = PP::tPoint(0, 0, -0.0);
    arc.m_startAngle = 0;
    arc.m_endAngle = 90;
    arc.m_sweep = -90;
    arc.m_radius = 1e300;
    s.push_back(arc);
    PP::tElement poly = arc;
    poly.m_kind = PP::ELEM_POLYARC;
    poly.m_clockwise = false;
    s.push_back(poly);
    s.push_back(PP::tElement{});
    return s;
}

TEST(PieceList, EveryFieldComesBackBitForBit)
{
    List list;
    std::deque<PP::tElement> ref;
    for (const PP::tElement& e : Samples()) {
        list.push_back(e);
        ref.push_back(e);
        list.push_front(e);
        ref.push_front(e);
    }
    ExpectSame(list, ref, "filled");
    const List copy = list;
    ExpectSame(copy, ref, "copied");
}

// Random edits against a plain container.
TEST(PieceList, EditsMatchAPlainContainer)
{
    const std::vector<PP::tElement> samples = Samples();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // The generator's sequence is fixed by the standard, so a reported seed and step can be
        // replayed.
        std::mt19937 rng(seed);
        List list;
        std::deque<PP::tElement> ref;
        for (int step = 0; step < 300; ++step) {
            const PP::tElement& e = samples[rng() % samples.size()];
            switch (rng() % 8) {
            case 0:
            case 1:
                list.push_back(e);
                ref.push_back(e);
                break;
            case 2:
            case 3:
                list.push_front(e);
                ref.push_front(e);
                break;
            case 4:
                // Whether there is anything to remove is read from the reference, which matched
                // the list after the previous step.
                if (!ref.empty()) {
                    list.pop_back();
                    ref.pop_back();
                }
                break;
            case 5:
                if (!ref.empty()) {
                    list.SetFront(e);
                    ref.front() = e;
                }
                break;
            case 6: {
                List other;
                other.push_back(e);
                other.push_back(samples[rng() % samples.size()]);
                const bool before = rng() % 2 == 0;
                // The reference takes its pieces before the list is handed other, so nothing the
                // list does to it can reach the expected result.
                for (const PP::tElement& o : other)
                    if (!before)
                        ref.push_back(o);
                if (before)
                    ref.insert(ref.begin(), other.begin(), other.end());
                if (before)
                    list.Prepend(other);
                else
                    list.Append(other);
                break;
            }
            default:
                // The callback must run once per piece: a second run would undo the sign change.
                list.Reverse([](PP::tElement& x) { x.m_sweep = -x.m_sweep; });
                std::reverse(ref.begin(), ref.end());
                for (PP::tElement& x : ref)
                    x.m_sweep = -x.m_sweep;
            }
            ExpectSame(list, ref, "edit");
            // A fatal assertion in ExpectSame leaves that helper alone, so the loop has to ask for
            // failures itself.
            if (testing::Test::HasFailure())
                FAIL() << "seed " << seed << " step " << step;
        }
    }
}

} // namespace
