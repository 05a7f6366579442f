/*
 * Joins open segments whose ends meet into longer chains, layer by layer, and then works out the
 * drawing's extents and zero offset. A merge moves the pieces of a later segment into an earlier
 * one, reversing them first where the directions clash, and switches the later one off without
 * erasing it, so segment numbers stay valid. Passes over a layer repeat until one merges nothing.
 * The extents come last because layers found empty are switched off first and must not count.
 */
#include "postprocessor/PostProcessor.h"

#include "foundation/LogMessage.h"

#include <algorithm>
#include <cfloat>

namespace {

constexpr int OptimizeDebug = LogImportFilter | LogDebug;

// The enabled test also keeps a segment that was merged away from being picked again, since its
// pieces are still in the list.
bool IsOpen(const PostProcessor::tSegment& s)
{
    return s.m_enabled && !s.m_elements.empty() && !s.m_closed;
}

} // namespace

void PostProcessor::OptimizeAllSegments()
{
    PPclose();
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        if (!m_layers[l].m_segments.empty()) {
            // One pass can miss joins because it only looks forward. With segments 0 to 1, 2 to 3
            // and 1 to 2, the first pass joins the third to the first and is then past the second;
            // the next pass joins that one. Each merge switches a segment off, so the loop ends.
            while (OptimizeLayerSegments(static_cast<int>(l))) {}
        }
        // Merged segments stay in the list, so a layer that had any is not switched off here.
        if (m_layers[l].m_segments.empty() && m_layers[l].m_points.empty())
            m_layers[l].m_params.m_enabled = false;
    }
    // Merging and reversing have moved segment ends, so an index built earlier no longer matches
    // them.
    InvalidateChainIndex();
    CalcExtents();
}

// Searches from index onwards, counting a negative one as 0, and moves index to the segment found.
// When there is none, index, begin and end keep their values.
bool PostProcessor::FindNextOpenSegment(int layer, int& index, tPoint& begin, tPoint& end) const
{
    const auto& segs = m_layers[layer].m_segments;
    for (int i = std::max(index, 0); i < static_cast<int>(segs.size()); ++i) {
        if (!IsOpen(segs[i]))
            continue;
        index = i;
        begin = segs[i].m_elements.front().m_start;
        end = segs[i].m_elements.back().m_end;
        return true;
    }
    return false;
}

// Turns the order of the pieces and each piece itself, so the chain runs the same path backwards;
// begin and end return the new ends. The segment must not be empty.
void PostProcessor::ReverseSegment(int layer, int segment, tPoint& begin, tPoint& end)
{
    auto& elements = m_layers[layer].m_segments[segment].m_elements;
    elements.Reverse([](tElement& e) {
        std::swap(e.m_start, e.m_end);
        if (e.m_kind == ELEM_ARC || e.m_kind == ELEM_POLYARC) {
            e.m_clockwise = !e.m_clockwise;
            std::swap(e.m_startAngle, e.m_endAngle);
            // A polyline arc's sweep carries its direction.
            if (e.m_kind == ELEM_POLYARC)
                e.m_sweep = -e.m_sweep;
        }
    });
    begin = elements.front().m_start;
    end = elements.back().m_end;
}

bool PostProcessor::OptimizeLayerSegments(int layer)
{
    LogMessage(OptimizeDebug, "PP: Optimize Segments started.");
    auto& segs = m_layers[layer].m_segments;
    const int n = static_cast<int>(segs.size());
    // Open segment ends, so that each step looks only at neighbours; the
    // pick is the one a scan of every later segment in order would make.
    SegmentEndIndex index(m_settings.m_tolerance);
    auto add = [&](int i) {
        const tPoint b = segs[i].m_elements.front().m_start;
        const tPoint f = segs[i].m_elements.back().m_end;
        index.Add(i, false, b.x, b.y, b.z);
        index.Add(i, true, f.x, f.y, f.z);
    };
    auto remove = [&](int i) {
        const tPoint b = segs[i].m_elements.front().m_start;
        const tPoint f = segs[i].m_elements.back().m_end;
        index.Remove(i, false, b.x, b.y, b.z);
        index.Remove(i, true, f.x, f.y, f.z);
    };
    for (int i = 0; i < n; ++i)
        if (IsOpen(segs[i]))
            add(i);

    bool merged = false;
    std::vector<int> candidates;
    int i = 0;
    while (i < n - 1) {
        tPoint b1, e1;
        if (!FindNextOpenSegment(layer, i, b1, e1))
            return merged;
        LogMessage(OptimizeDebug, "PP: Try to optimize Segment: %d on Layer: %d", i, layer);
        int last = i;
        for (;;) {
            candidates.clear();
            index.Candidates(b1.x, b1.y, b1.z, candidates);
            index.Candidates(e1.x, e1.y, e1.z, candidates);
            // A segment can turn up through both of its ends or both lookups. Sorting lets the
            // lowest number win.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            int j = -1;
            int test = 0;
            for (int c : candidates) {
                // Passing over everything up to last also rules out segment i itself, whose own
                // ends are in the index.
                if (c <= last || !IsOpen(segs[c]))
                    continue;
                const tPoint b2 = segs[c].m_elements.front().m_start;
                const tPoint e2 = segs[c].m_elements.back().m_end;
                // Cases 1 and 3 join at the beginning, 2 and 4 at the end; 3 and 4 need a reversal
                // first. A target from 0 to 5 and a segment from 9 to 5 give case 4: reversed to
                // run from 5 to 9, it is appended and e1 becomes 9.
                test = PointsEqual(e2, b1)   ? 1
                       : PointsEqual(b2, e1) ? 2
                       : PointsEqual(b2, b1) ? 3
                       : PointsEqual(e2, e1) ? 4
                                             : 0;
                if (test != 0) {
                    j = c;
                    break;
                }
            }
            if (j < 0)
                break;
            merged = true;
            // Both must leave the index before any piece moves, because remove looks entries up by
            // the current end points.
            remove(i);
            remove(j);
            tPoint b2, e2;
            if (test == 3 || test == 4)
                ReverseSegment(layer, j, b2, e2);
            auto& target = segs[i].m_elements;
            const auto& source = segs[j].m_elements;
            if (test == 1 || test == 3) {
                target.Prepend(source);
                b1 = target.front().m_start;
                LogMessage(OptimizeDebug, "Optimize: Segment %d added to begin", j);
            } else {
                target.Append(source);
                e1 = target.back().m_end;
                LogMessage(OptimizeDebug, "Optimize: Segment %d added at end", j);
            }
            segs[j].m_enabled = false;
            add(i);
            // The search for the grown segment goes on behind j; earlier ones that now fit wait
            // for the next pass.
            last = j;
        }
        ++i;
    }
    LogMessage(OptimizeDebug, "PP: Optimize Segments finished.");
    return merged;
}

bool PostProcessor::HasGeometry() const
{
    // Segments that are switched off count here too; only the layer's own switch is checked.
    for (const tLayer& layer : m_layers)
        if (layer.m_params.m_enabled && (!layer.m_points.empty() || !layer.m_segments.empty()))
            return true;
    return false;
}

void PostProcessor::CalcExtents()
{
    m_hasDepth = m_hasPoints = false;
    m_extents.Reset();
    tExtents& e = m_extents;
    for (const tLayer& layer : m_layers) {
        if (!layer.m_params.m_enabled)
            continue;
        const tExtents& le = layer.m_extents;
        e.min = tPoint(std::min(e.min.x, le.min.x), std::min(e.min.y, le.min.y), std::min(e.min.z, le.min.z));
        e.max = tPoint(std::max(e.max.x, le.max.x), std::max(e.max.y, le.max.y), std::max(e.max.z, le.max.z));
        if (!layer.m_points.empty())
            m_hasPoints = true;
    }
    e.size = tPoint(e.max.x - e.min.x, e.max.y - e.min.y, e.max.z - e.min.z);
    if (e.size.z > 0)
        m_hasDepth = true;
    // With x from 10 to 30, the lower left mode shifts by -10 and the centre mode by -20. The
    // shift is in unscaled drawing units, and an unknown mode keeps the previous one.
    switch (m_settings.m_offsetMode) {
    case OFFSET_AS_FILE:
        m_zeroOffset = XyzVector(0, 0, 0);
        break;
    case OFFSET_LOWER_LEFT:
        m_zeroOffset = XyzVector(-e.min.x, -e.min.y, -e.min.z);
        break;
    case OFFSET_CENTRE:
        m_zeroOffset = XyzVector(-(e.min.x + e.max.x) / 2, -(e.min.y + e.max.y) / 2, -(e.min.z + e.max.z) / 2);
        break;
    default:
        break;
    }
    // The scaled values leave out the zero offset and reflect the scale at the time of this call.
    const double s = m_settings.m_scale;
    e.scaledMin = tPoint(e.min.x * s, e.min.y * s, e.min.z * s);
    e.scaledMax = tPoint(e.max.x * s, e.max.y * s, e.max.z * s);
    e.scaledSize = tPoint(e.size.x * s, e.size.y * s, e.size.z * s);
}
