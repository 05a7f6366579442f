/*
 * Feeds the same random lines, arcs and circles to PostProcessor and to a plain reference, then
 * demands the same segments, pieces and coordinates from both. Each shape goes to both sides
 * before the next is drawn, because where a piece lands depends on what is already stored. A
 * second test puts a single joint right at the tolerance, also far from the origin, where doubles
 * are coarser.
 */
#include "postprocessor/PostProcessor.h"

#include "foundation/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

namespace {

using PP = PostProcessor;

// Chaining by a plain scan of every segment, as a reference for the index.
class ReferenceChainer {
public:
    struct Piece {
        double x1, y1, x2, y2;
    };
    struct Segment {
        std::deque<Piece> pieces;
        bool closed = false;
    };

    void AddLine(double x1, double y1, double x2, double y2)
    {
        Piece p{x1, y1, x2, y2};
        // The lowest open segment that matches wins, and within it the first of the four tests. A
        // line (10,0)->(0,0) offered to a segment (0,0)->(10,0) passes two of them and goes to the
        // front.
        for (Segment& s : m_segments) {
            if (s.closed)
                continue;
            const Piece& b = s.pieces.front();
            const Piece& f = s.pieces.back();
            if (Eq(p.x2, p.y2, b.x1, b.y1)) {
                s.pieces.push_front(p);
                return;
            }
            if (Eq(p.x1, p.y1, b.x1, b.y1)) {
                // Turned round so that the touching point becomes the end of the new piece and the
                // segment still runs on without a gap.
                s.pieces.push_front({p.x2, p.y2, p.x1, p.y1});
                return;
            }
            if (Eq(p.x1, p.y1, f.x2, f.y2)) {
                s.pieces.push_back(p);
                return;
            }
            if (Eq(p.x2, p.y2, f.x2, f.y2)) {
                s.pieces.push_back({p.x2, p.y2, p.x1, p.y1});
                return;
            }
        }
        m_segments.push_back({{p}, false});
    }
    // A circle is one piece from its top point back to itself. The closed flag keeps it out of the
    // scan, yet it still takes up an index.
    void AddCircle(double cx, double cy, double r) { m_segments.push_back({{{cx, cy + r, cx, cy + r}}, true}); }

    std::vector<Segment> m_segments;

private:
    static bool Eq(double ax, double ay, double bx, double by)
    {
        // The tolerance holds per axis, not as a distance: offsets of 0.009 in both x and y match,
        // although the points are about 0.0127 apart.
        return std::fabs(ax - bx) <= 0.01 && std::fabs(ay - by) <= 0.01;
    }
};

// Coordinates on a small grid, moved by amounts around the tolerance, so
// that many pieces meet and many nearly meet.
double Coordinate(std::mt19937& rng)
{
    static const double jitter[] = {0, 0, 0, 0.004, -0.004, 0.01, -0.01, 0.011, -0.02, 0.0099};
    std::uniform_int_distribution<int> grid(0, 6);
    std::uniform_int_distribution<int> j(0, 9);
    return grid(rng) * 1.0 + jitter[j(rng)];
}

TEST(ChainIndex, PicksWhatAFullScanPicks)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        PP pp;
        ReferenceChainer ref;
        std::uniform_int_distribution<int> kind(0, 9);
        for (int n = 0; n < 300; ++n) {
            if (kind(rng) == 0) {
                const double cx = Coordinate(rng), cy = Coordinate(rng);
                pp.GCaddCircle(DL_CircleData(cx, cy, 0, 1), "L");
                ref.AddCircle(cx, cy, 1);
                continue;
            }
            if (kind(rng) == 1) {
                // An arc joins by its end points like a line.
                const double cx = Coordinate(rng), cy = Coordinate(rng);
                // Starts at 0, 90, 180 or 270 degrees and sweeps 90, 180 or 270, so the end angle
                // can pass 360: n = 11 gives 270 to 540.
                const double a1 = 90.0 * (n % 4), a2 = a1 + 90.0 * (1 + n % 3);
                double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                Utils::FromPolar(a1, 1, &x1, &y1);
                Utils::FromPolar(a2, 1, &x2, &y2);
                pp.GCaddArc(DL_ArcData(cx, cy, 0, 1, a1, a2), "L", false);
                ref.AddLine(cx + x1, cy + y1, cx + x2, cy + y2);
                continue;
            }
            const double x1 = Coordinate(rng), y1 = Coordinate(rng), x2 = Coordinate(rng), y2 = Coordinate(rng);
            pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), "L");
            ref.AddLine(x1, y1, x2, y2);
        }
        const auto& segs = pp.m_layers[0].m_segments;
        ASSERT_EQ(segs.size(), ref.m_segments.size()) << "seed " << seed;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            // Equal sizes are required first, since the walk below advances both lists together.
            ASSERT_EQ(segs[i].m_elements.size(), ref.m_segments[i].pieces.size()) << "seed " << seed << " seg " << i;
            auto it = segs[i].m_elements.begin();
            for (const auto& p : ref.m_segments[i].pieces) {
                ASSERT_EQ(it->m_start.x, p.x1) << "seed " << seed << " seg " << i;
                ASSERT_EQ(it->m_start.y, p.y1);
                ASSERT_EQ(it->m_end.x, p.x2);
                ASSERT_EQ(it->m_end.y, p.y2);
                ++it;
            }
        }
    }
}

TEST(ChainIndex, FindsPartnersAtTheToleranceOnEverySide)
{
    // Large coordinates: the division into cells rounds, and a partner
    // exactly one tolerance away must still be found.
    for (double base : {0.0, 0.015, 123456.785, -98765.435, 1e6 + 0.005}) {
        for (double d : {0.01, -0.01, 0.00999, -0.00999}) {
            PP pp;
            pp.GCaddLine(DL_LineData(base - 5, base, 0, base, base, 0), "L");
            pp.GCaddLine(DL_LineData(base + d, base + d, 0, base + 5, base, 0), "L");
            // Worked out in doubles instead of taken from d, because base + d is rounded and the
            // difference may fall just above or below 0.01.
            const bool expected = std::fabs((base + d) - base) <= 0.01;
            EXPECT_EQ(pp.m_layers[0].m_segments.size(), expected ? 1u : 2u) << base << " " << d;
        }
    }
}

} // namespace
