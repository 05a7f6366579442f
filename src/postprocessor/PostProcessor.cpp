/*
 * Takes in a drawing's entities one by one and chains them into segments, layer by layer. An
 * incoming line or arc widens its layer's extents, then FindJoinSegment looks for an open segment
 * it touches; AttachElement lengthens that one, or AddNewSegment starts another. Polyline vertices
 * gather in m_polyline until PPclose turns them into pieces, which also happens ahead of the next
 * point, circle, line, arc, polyline or block. Each layer has a SegmentEndIndex of its open
 * segments' ends, which must follow every change to those segments.
 */
#include "postprocessor/PostProcessor.h"

#include "foundation/ArcExtents.h"
#include "foundation/CallBackHook.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "parameters/GeneralSettings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr int ImportDebug = LogImportFilter | LogDebug;
constexpr int ImportVerbose = LogImportFilter | LogVerbose;

} // namespace

// The range starts inside out, min above max, so the first point taken in sets both. Until then
// min and max are no usable coordinates, while the sizes are zero.
void PostProcessor::tExtents::Reset()
{
    min = scaledMin = tPoint(DBL_MAX, DBL_MAX, DBL_MAX);
    max = scaledMax = tPoint(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    size = scaledSize = tPoint();
}

void PostProcessor::tWriterState::Reset()
{
    lastG.clear();
    // DBL_MAX stands for "nothing written yet": no real coordinate equals it, so the first word of
    // each kind is not left out as a repeat.
    for (double& v : values)
        v = DBL_MAX;
    tool = 0;
    counter = 0;
}

void PostProcessor::tPolyLine::Init()
{
    LogMessage(ImportDebug, "PP: tPolyLine::Init.");
    m_vertices.clear();
    m_started = false;
    m_closed = false;
    m_colour = -1;
    m_layer = -1;
}

void PostProcessor::tPolyLine::Start(bool closed)
{
    LogMessage(ImportDebug, "PP: tPolyLine::Start.");
    // Init comes first because it also clears m_closed and m_started.
    Init();
    m_closed = closed;
    m_started = true;
}

void PostProcessor::tPolyLine::Add(const tPoint& vertex)
{
    LogMessage(ImportDebug, "PP: tPolyLine::Add. Started?:%d", m_started ? 1 : 0);
    if (m_started)
        m_vertices.push_back(vertex);
}

void PostProcessor::tPolyLine::Stopp()
{
    LogMessage(ImportDebug, "PP: tPolyLine::Stopp.");
    // The vertices are gone after this, so PPclose copies them beforehand.
    Init();
}

PostProcessor::PostProcessor(const ToolTable* tools) : m_tools(tools)
{
    PPClear();
}

PostProcessor::~PostProcessor() = default;

// Also run by the constructor, so the general settings must be available by then. The tool table
// and the progress, translation and dialog hooks stay as they are.
void PostProcessor::PPClear()
{
    m_smartWopMode = m_smartWopMultiTool = m_horseshoeMode = m_tangentialKnife = false;
    m_smartWopOption = true;
    tSettings& s = m_settings;
    s.m_swGlobalApplied = s.m_swDrillValid = s.m_swFeedValid = s.m_swThicknessSeen = false;
    s.m_arcCentreAbsolute = TheGeneralSettings()->CenterAbs;
    s.m_constVelocity = true;
    s.m_laserMode = false;
    s.m_topOfMaterial = s.m_zSafe = 0;
    s.m_laserPower = 0;
    s.m_lineNumbers = true;
    s.m_offsetMode = OFFSET_AS_FILE;
    s.m_comments = false;
    s.m_drillInfeed = s.m_passInfeed = s.m_toolDiameter = 0;
    s.m_xyFeed = s.m_zFeed = s.m_spindleSpeed = s.m_rampAngle = 0;
    s.m_tolerance = 0.01;
    s.m_scale = 1.0;
    s.m_modalG = false;
    m_segmentCount = 0;
    m_layers.clear();
    // The index refers to segments by number, so it has to go together with the layers.
    m_chainIndex.clear();
    m_polyline.Init();
    m_writerState.Reset();
    LogMessage(ImportDebug, "PPClear executed");
}

void PostProcessor::Progress(int value)
{
    if (m_progress != nullptr)
        m_progress->CheckBreak(value);
}

void PostProcessor::IntakeTick()
{
    // Often enough to stop a large drawing at once, rarely enough to cost nothing.
    if ((++m_intakeCount & 1023u) == 0)
        Progress(static_cast<int>(m_intakeCount));
}

std::string PostProcessor::Translate(const std::string& english) const
{
    if (!m_translate)
        return english;
    // An empty translation counts as missing, so the caller gets the English text and not a blank.
    std::string t = m_translate(english);
    return t.empty() ? english : t;
}

bool PostProcessor::ShowSegmentDialog(void* parent, PostProcessor& edit)
{
    if (m_segmentDialog)
        m_segmentDialog(parent, edit);
    // The dialog may move segment ends without changing the number of segments, which ChainIndex
    // would not notice by itself.
    edit.InvalidateChainIndex();
    return true;
}

// Leaves the scaled extents alone. The layer must be a valid index; it is not checked here.
void PostProcessor::UpdateLayerExtents(int layer, const tPoint& p)
{
    tExtents& e = m_layers[layer].m_extents;
    e.min.x = std::min(e.min.x, p.x);
    e.min.y = std::min(e.min.y, p.y);
    e.min.z = std::min(e.min.z, p.z);
    e.max.x = std::max(e.max.x, p.x);
    e.max.y = std::max(e.max.y, p.y);
    e.max.z = std::max(e.max.z, p.z);
    e.size = tPoint(e.max.x - e.min.x, e.max.y - e.min.y, e.max.z - e.min.z);
}

double PostProcessor::CutDecimals(double value) const
{
    if (!m_tangentialKnife)
        return value;
    return std::trunc(value * 100.0) / 100.0;
}

// Swaps coordinates only; bulge, angles and direction stay. That is enough for a straight line,
// while polyline pieces go through ReversePiece.
void PostProcessor::SwapElementEnds(tElement& e)
{
    std::swap(e.m_start.x, e.m_end.x);
    std::swap(e.m_start.y, e.m_end.y);
    std::swap(e.m_start.z, e.m_end.z);
}

// The bulge is the tangent of a quarter of the arc's sweep, positive for counter-clockwise. The
// centre lies on the normal through the chord's middle, d to the left of travel, and a negative d
// puts it on the right. From (0,0) to (2,0) with bulge 0.4142, theta is 90 degrees, h is 1 and d
// is 1, so the centre is (1,1) and the radius 1.414. The bulge must not be zero, as d divides by
// its tangent; PolyPiece sees to that.
void PostProcessor::BulgeToArc(tElement& e)
{
    const double b = e.m_start.bulge;
    const double theta = 4.0 * std::atan(b);
    const double mx = (e.m_start.x + e.m_end.x) / 2.0;
    const double my = (e.m_start.y + e.m_end.y) / 2.0;
    const double h = Utils::Hypot(e.m_end.x - e.m_start.x, e.m_end.y - e.m_start.y) / 2.0;
    const double d = h / std::tan(theta / 2.0);
    double ux = 0, uy = 0;
    // With both ends on one point there is no normal; the centre stays there and the radius
    // becomes 0.
    if (h > 0) {
        ux = -(e.m_end.y - my) / h;
        uy = (e.m_end.x - mx) / h;
    }
    e.m_centre = tPoint(mx + ux * d, my + uy * d, 0);
    e.m_kind = ELEM_POLYARC;
    e.m_clockwise = b < 0;
    e.m_sweep = theta * 57.29577951308232;
    e.m_radius = std::sqrt(h * h + d * d);
}

// Compares axis by axis, limits included, so the points may lie further apart on the diagonal than
// the tolerance.
bool PostProcessor::PointsEqual(const tPoint& a, const tPoint& b) const
{
    const double t = m_settings.m_tolerance;
    return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t && std::fabs(a.z - b.z) <= t;
}

// Does not look for an existing layer of that name; GetLayerIndex does so first.
int PostProcessor::AddLayer(const std::string& name)
{
    tLayer layer;
    layer.m_params.m_name = name;
    m_layers.push_back(std::move(layer));
    LogMessage(ImportVerbose, "PP: Layer added.");
    LogMessage(ImportDebug, "add LAYER: %s ", name.c_str());
    return static_cast<int>(m_layers.size()) - 1;
}

// Names must match exactly, and an unknown one gets a new layer, so the result is a valid index.
// In multi-tool mode each lookup also disables the layer, even one that existed already. Adding a
// layer can move m_layers, so references into it must be taken after this call.
int PostProcessor::GetLayerIndex(const std::string& name)
{
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i].m_params.m_name == name) {
            if (m_smartWopMultiTool)
                m_layers[i].m_params.m_enabled = false;
            return static_cast<int>(i);
        }
    }
    const int index = AddLayer(name);
    if (m_smartWopMultiTool)
        m_layers[index].m_params.m_enabled = false;
    return index;
}

// Brings the layer's index up to date and returns it. It is rebuilt from all segments when their
// number or the tolerance has changed; a moved end shows in neither, so code that moves one must
// correct the index itself or invalidate it. The reference can dangle once a later call enlarges
// m_chainIndex.
SegmentEndIndex& PostProcessor::ChainIndex(int layer)
{
    if (m_chainIndex.size() < m_layers.size())
        m_chainIndex.resize(m_layers.size(), SegmentEndIndex(m_settings.m_tolerance));
    SegmentEndIndex& index = m_chainIndex[layer];
    const auto& segs = m_layers[layer].m_segments;
    if (index.m_known != segs.size() || index.Tolerance() != m_settings.m_tolerance) {
        index = SegmentEndIndex(m_settings.m_tolerance);
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const tSegment& s = segs[i];
            // Closed and empty segments have no ends to join. For the others, false marks the
            // entry of the begin and true that of the end.
            if (s.m_closed || s.m_elements.empty())
                continue;
            const tPoint b = s.m_elements.front().m_start;
            const tPoint f = s.m_elements.back().m_end;
            index.Add(static_cast<int>(i), false, b.x, b.y, b.z);
            index.Add(static_cast<int>(i), true, f.x, f.y, f.z);
        }
        index.m_known = segs.size();
    }
    return index;
}

PostProcessor::JoinResult PostProcessor::FindJoinSegment(int layer, const tPoint& start, const tPoint& end)
{
    JoinResult r;
    if (layer < 0 || layer >= static_cast<int>(m_layers.size()) || m_layers[layer].m_segments.empty())
        return r;
    const SegmentEndIndex& index = ChainIndex(layer);
    std::vector<int>& candidates = m_joinCandidates;
    candidates.clear();
    index.Candidates(start.x, start.y, start.z, candidates);
    index.Candidates(end.x, end.y, end.z, candidates);
    // Sorting makes the segment with the lowest number win whatever order the index returns, and a
    // segment found through both points is tried once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    const auto& segs = m_layers[layer].m_segments;
    for (int i : candidates) {
        const tSegment& s = segs[i];
        if (s.m_closed || s.m_elements.empty())
            continue;
        const tPoint b = s.m_elements.front().m_start;
        const tPoint f = s.m_elements.back().m_end;
        // The result reads found, segment, atBegin, reverse. A chain is extended in its own
        // direction, so the new piece is turned round when like ends meet: start on begin, or end
        // on end. For a chain from (0,0) to (10,0), a line from (20,0) to (10,0) gives atBegin
        // false and reverse true. If several tests hold, the first one decides.
        if (PointsEqual(end, b))
            r = {true, i, true, false};
        else if (PointsEqual(start, b))
            r = {true, i, true, true};
        else if (PointsEqual(start, f))
            r = {true, i, false, false};
        else if (PointsEqual(end, f))
            r = {true, i, false, true};
        if (r.found)
            return r;
    }
    return r;
}

void PostProcessor::AddNewSegment(int layer, const tElement& e, bool closed)
{
    // Fetched before the segment is added, while the counts still agree; afterwards the mismatch
    // would cause a rebuild of the whole layer. Setting m_known at the end avoids the same rebuild
    // on the next call.
    SegmentEndIndex& index = ChainIndex(layer);
    tSegment seg;
    seg.m_elements.push_back(e);
    seg.m_layer = layer;
    seg.m_closed = closed;
    auto& segs = m_layers[layer].m_segments;
    segs.push_back(std::move(seg));
    if (!closed) {
        const int i = static_cast<int>(segs.size()) - 1;
        index.Add(i, false, e.m_start.x, e.m_start.y, e.m_start.z);
        index.Add(i, true, e.m_end.x, e.m_end.y, e.m_end.z);
    }
    index.m_known = segs.size();
    ++m_segmentCount;
}

// Expects e already turned the right way round, since join.reverse is not looked at here. The
// segment count does not change, so the moved end must be exchanged in the index by hand: the old
// point is read and removed before the push replaces it.
void PostProcessor::AttachElement(int layer, const JoinResult& join, const tElement& e)
{
    SegmentEndIndex& index = ChainIndex(layer);
    tSegment& seg = m_layers[layer].m_segments[join.segment];
    if (join.atBegin) {
        const tPoint old = seg.m_elements.front().m_start;
        index.Remove(join.segment, false, old.x, old.y, old.z);
        seg.m_elements.push_front(e);
        index.Add(join.segment, false, e.m_start.x, e.m_start.y, e.m_start.z);
    } else {
        const tPoint old = seg.m_elements.back().m_end;
        index.Remove(join.segment, true, old.x, old.y, old.z);
        seg.m_elements.push_back(e);
        index.Add(join.segment, true, e.m_end.x, e.m_end.y, e.m_end.z);
    }
}

void PostProcessor::GCaddBlock(const std::string& name)
{
    // Stores an unfinished polyline, so that it does not take up vertices from the block.
    PPclose();
    LogMessage(ImportVerbose, "PP: Block %s added.", name.c_str());
}

void PostProcessor::GCendBlock()
{
    PPclose();
    LogMessage(ImportVerbose, "PP: Block end.");
}

void PostProcessor::GCaddPoint(const DL_PointData& point, const std::string& layer, int colour)
{
    IntakeTick();
    PPclose();
    const int l = GetLayerIndex(layer);
    if (l < 0)
        return;
    UpdateLayerExtents(l, tPoint(point.x, point.y, 0));
    m_layers[l].m_points.push_back({point.x, point.y, 0, colour});
    LogMessage(ImportVerbose, "PP: Point added.");
    LogMessage(ImportDebug, "POINT    (%6.3f, %6.3f)", point.x, point.y);
}

void PostProcessor::GCaddCircle(const DL_CircleData& circle, const std::string& layer)
{
    IntakeTick();
    PPclose();
    const int l = GetLayerIndex(layer);
    if (l < 0)
        return;
    tElement e;
    e.m_kind = ELEM_CIRCLE;
    e.m_centre = tPoint(CutDecimals(circle.cx), CutDecimals(circle.cy), 0);
    e.m_radius = CutDecimals(circle.radius);
    // Start and end mark where the cut begins: the top of the circle.
    e.m_start = e.m_end = tPoint(e.m_centre.x, e.m_centre.y + e.m_radius, 0);
    // Two opposite corners of the square around the circle cover all four sides: centre (10,5)
    // with radius 2 gives (8,3) to (12,7).
    UpdateLayerExtents(l, tPoint(e.m_centre.x + e.m_radius, e.m_centre.y + e.m_radius, 0));
    UpdateLayerExtents(l, tPoint(e.m_centre.x - e.m_radius, e.m_centre.y - e.m_radius, 0));
    AddNewSegment(l, e, true);
    LogMessage(ImportDebug, "PP: Circle added: %d", m_segmentCount);
    LogMessage(ImportDebug, "CIRCLE   (%6.3f, %6.3f, %6.3f) %6.3f", circle.cx, circle.cy, circle.cz, circle.radius);
}

void PostProcessor::GCaddLine(const DL_LineData& line, const std::string& layer)
{
    IntakeTick();
    PPclose();
    const int l = GetLayerIndex(layer);
    if (l < 0)
        return;
    // Taken after GetLayerIndex, which may have moved the layers.
    tLayer& lay = m_layers[l];
    const bool is3d = lay.m_params.m_3d;
    tElement e;
    e.m_kind = ELEM_LINE;
    // Heights count on 3-D layers only. Elsewhere Z is 0, so lines that differ in height alone can
    // still be joined.
    e.m_start = tPoint(line.x1, line.y1, is3d ? line.z1 : 0);
    e.m_end = tPoint(line.x2, line.y2, is3d ? line.z2 : 0);
    UpdateLayerExtents(l, e.m_start);
    UpdateLayerExtents(l, e.m_end);
    if (is3d) {
        // Only an exact continuation of the last segment keeps a 3-D path.
        if (!lay.m_segments.empty() && !lay.m_segments.back().m_elements.empty() &&
            lay.m_segments.back().m_elements.back().m_end == e.m_start) {
            JoinResult join{true, static_cast<int>(lay.m_segments.size()) - 1, false, false};
            AttachElement(l, join, e);
        } else {
            AddNewSegment(l, e, false);
        }
    } else if (const JoinResult join = FindJoinSegment(l, e.m_start, e.m_end); join.found) {
        // Must come before the attaching, which takes the end to index from the element as it then
        // stands.
        if (join.reverse) {
            SwapElementEnds(e);
            LogMessage(ImportDebug, "PP: Line reversed.");
            LogMessage(ImportDebug, "rLINE (%.3f, %.3f) (%.3f, %.3f)", e.m_start.x, e.m_start.y, e.m_end.x, e.m_end.y);
        }
        AttachElement(l, join, e);
        LogMessage(ImportDebug,
                   join.atBegin ? "PP: Line added to begin of segment: %d" : "PP: Line added to end of segment: %d",
                   join.segment);
    } else {
        AddNewSegment(l, e, false);
        LogMessage(ImportDebug, "PP: Line added to new segment: %d", m_segmentCount);
    }
    LogMessage(ImportDebug, "LINE (%.3f, %.3f) (%.3f, %.3f)", e.m_start.x, e.m_start.y, e.m_end.x, e.m_end.y);
}

void PostProcessor::GCaddArc(const DL_ArcData& arc, const std::string& layer, bool clockwise)
{
    IntakeTick();
    PPclose();
    const int l = GetLayerIndex(layer);
    if (l < 0)
        return;
    tElement e;
    e.m_kind = ELEM_ARC;
    e.m_centre = tPoint(CutDecimals(arc.cx), CutDecimals(arc.cy), 0);
    e.m_startAngle = CutDecimals(arc.angle1);
    e.m_endAngle = CutDecimals(arc.angle2);
    e.m_radius = CutDecimals(arc.radius);
    e.m_clockwise = clockwise;
    double dx = 0, dy = 0;
    Utils::FromPolar(arc.angle1, arc.radius, &dx, &dy);
    e.m_start = tPoint(e.m_centre.x + dx, e.m_centre.y + dy, 0);
    Utils::FromPolar(arc.angle2, arc.radius, &dx, &dy);
    e.m_end = tPoint(e.m_centre.x + dx, e.m_centre.y + dy, 0);
    e.m_sweep = arc.angle2 - arc.angle1;
    // An arc across zero degrees has a smaller end angle: 350 to 10 gives -340 and becomes 20.
    // Equal angles become a full turn of 360.
    if (e.m_sweep <= 0)
        e.m_sweep += 360.0;
    XyzVector mn, mx;
    Utils::ArcExtents(nullptr, ToXyzVector(e.m_start), ToXyzVector(e.m_centre), ToXyzVector(e.m_end), e.m_clockwise, 2,
                      e.m_radius, e.m_startAngle, e.m_endAngle, e.m_sweep, &mn, &mx);
    UpdateLayerExtents(l, ToPoint(mn));
    UpdateLayerExtents(l, ToPoint(mx));
    const JoinResult join = FindJoinSegment(l, e.m_start, e.m_end);
    if (join.found) {
        // Running the arc backwards swaps points and angles and flips the direction; the sweep
        // keeps its value.
        if (join.reverse) {
            std::swap(e.m_start, e.m_end);
            std::swap(e.m_startAngle, e.m_endAngle);
            e.m_clockwise = !e.m_clockwise;
            LogMessage(ImportDebug, "PP: ARC reversed.");
        }
        AttachElement(l, join, e);
        LogMessage(ImportDebug,
                   join.atBegin ? "PP: ARC added to begin of segment: %d" : "PP: ARC added to end of segment: %d",
                   join.segment);
    } else {
        AddNewSegment(l, e, false);
        LogMessage(ImportDebug, "PP: Arc added to new segment: %d", m_segmentCount);
    }
    LogMessage(ImportDebug, "ARC C(%.3f,%.3f) P1(%.3f,%.3f) P2(%.3f,%.3f) R:%.3f, W1:%.3f, W2:%.3f CW:%d", e.m_centre.x,
               e.m_centre.y, e.m_start.x, e.m_start.y, e.m_end.x, e.m_end.y, e.m_radius, e.m_startAngle, e.m_endAngle,
               e.m_clockwise ? 1 : 0);
}

void PostProcessor::GCaddPolyline(const DL_PolylineData&, const std::string& layer, bool closed, int colour)
{
    PPclose();
    // Start resets layer and colour to -1, so both are set after it.
    m_polyline.Start(closed);
    m_polyline.m_layer = GetLayerIndex(layer);
    m_polyline.m_colour = colour;
    LogMessage(ImportDebug, "PP: new POLYLINE started (GCaddPolyline)");
}

void PostProcessor::GCaddVertex(const DL_VertexData& vertex)
{
    IntakeTick();
    if (!m_polyline.IsStarted() || m_polyline.m_layer < 0)
        return;
    // The bulge belongs to the piece that leaves this vertex. How far that piece reaches is known
    // only with the next vertex, so the extents get just the point here and PPclose adds the arcs.
    const tPoint p(vertex.x, vertex.y, 0, vertex.bulge);
    m_polyline.Add(p);
    UpdateLayerExtents(m_polyline.m_layer, p);
    LogMessage(ImportDebug, "PP: Vertex added.");
    LogMessage(ImportDebug, "VERTEX   (%6.3f, %6.3f) %6.3f", vertex.x, vertex.y, vertex.bulge);
}

void PostProcessor::GCendSequence()
{
    LogMessage(ImportDebug, "PP: GCendSequence. Open:%d", m_polyline.IsStarted() ? 1 : 0);
    if (m_polyline.IsStarted())
        PPclose();
}

void PostProcessor::GCaddText(const DL_TextData& text, const std::string& layer)
{
    // Text matters in multi-tool mode only, where it goes to PP_SmartWOP with its layer's name;
    // text on the layer TEXT is ignored.
    if (layer == "TEXT" || !m_smartWopMultiTool)
        return;
    PP_SmartWOP(DL_LayerData(layer, 0), 0, text.text);
}

namespace {

// The piece from a to b; bulged pieces become arcs.
PostProcessor::tElement PolyPiece(const PostProcessor::tPoint& a, const PostProcessor::tPoint& b)
{
    PostProcessor::tElement e;
    e.m_kind = PostProcessor::ELEM_POLYLINE;
    e.m_start = a;
    e.m_end = b;
    // A bulge this close to zero is a straight line; BulgeToArc would divide by a tangent of about
    // zero.
    if (std::fabs(a.bulge) > std::numeric_limits<double>::epsilon())
        PostProcessor::BulgeToArc(e);
    return e;
}

// Calls add with each point where a bulged piece reaches furthest out in X or Y
// (the ends are in the extents already).
template <typename Add> void BulgeExtremes(const PostProcessor::tElement& e, Add add)
{
    // Written as !(radius > 0) so that a NaN radius is turned away as well.
    if (e.m_kind != PostProcessor::ELEM_POLYARC || !(e.m_radius > 0) || !std::isfinite(e.m_radius))
        return;
    const double pi = 3.14159265358979323846;
    const double from = std::atan2(e.m_start.y - e.m_centre.y, e.m_start.x - e.m_centre.x);
    const double sweep = e.m_sweep * pi / 180.0; // counter-clockwise when positive
    // Tries the four axis directions, 0, 90, 180 and 270 degrees, and keeps those the arc passes.
    // Around (0,0) with radius 1, from (1,0) with sweep -180, the distances along are 0, 270, 180
    // and 90 degrees, so (0,-1) is added and (0,1) is not.
    for (int k = 0; k < 4; ++k) {
        const double at = k * pi / 2;
        // How far round from the start, in the direction of travel.
        double along = sweep >= 0 ? at - from : from - at;
        along = std::fmod(along, 2 * pi);
        if (along < 0)
            along += 2 * pi;
        if (along <= std::fabs(sweep))
            add(PostProcessor::tPoint(e.m_centre.x + e.m_radius * std::cos(at),
                                      e.m_centre.y + e.m_radius * std::sin(at), 0));
    }
}

// The same path run backwards: arcs turn the other way round.
void ReversePiece(PostProcessor::tElement& e)
{
    std::swap(e.m_start, e.m_end);
    if (e.m_kind == PostProcessor::ELEM_POLYARC || e.m_kind == PostProcessor::ELEM_ARC) {
        e.m_clockwise = !e.m_clockwise;
        std::swap(e.m_startAngle, e.m_endAngle);
        // A polyline arc's sweep carries its direction in the sign, so it has to turn along with
        // m_clockwise.
        if (e.m_kind == PostProcessor::ELEM_POLYARC)
            e.m_sweep = -e.m_sweep;
    }
}

} // namespace

// Ends the open polyline and stores it; without one it does nothing, so intake calls can run it
// freely. A single vertex becomes a point. Otherwise the pieces form a new segment or, if the
// polyline is open and touches an existing chain, lengthen that one. In the two SmartWOP modes
// nothing is joined and no closing piece is added.
void PostProcessor::PPclose()
{
    if (!m_polyline.IsStarted())
        return;
    const int l = m_polyline.m_layer;
    std::vector<tPoint> v = m_polyline.m_vertices;
    const bool closed = m_polyline.IsClosed();
    const int colour = m_polyline.m_colour;
    // Done ahead of the early returns, so that no path leaves the polyline open.
    m_polyline.Stopp();
    LogMessage(ImportDebug, "PP: closing PolyLine on Layer %d :", l);
    if (l < 0)
        return;
    if (v.empty()) {
        LogMessage(ImportDebug, "PPclose: PolyLine contains nothing.");
        return;
    }
    for (std::size_t i = 1; i < v.size(); ++i)
        BulgeExtremes(PolyPiece(v[i - 1], v[i]), [&](const tPoint& p) { UpdateLayerExtents(l, p); });
    // The closing piece takes its bulge from the last vertex.
    if (closed && v.size() > 1)
        BulgeExtremes(PolyPiece(v.back(), v.front()), [&](const tPoint& p) { UpdateLayerExtents(l, p); });
    if (v.size() == 1) {
        m_layers[l].m_points.push_back({v[0].x, v[0].y, v[0].z, colour});
        LogMessage(ImportDebug, "PPclose: PolyLine was a point.");
        return;
    }
    LogMessage(ImportDebug, "PPclose: PolyLine contains %d elements.", static_cast<int>(v.size()));
    const bool smartWop = m_smartWopMode || m_smartWopMultiTool;
    const tPoint a(v.front().x, v.front().y, v.front().z);
    const tPoint z(v.back().x, v.back().y, v.back().z);
    // Repeating the first point lets the loop below make the closing piece. Ends that already meet
    // within the tolerance get none, which avoids a tiny extra move.
    if (!PointsEqual(a, z) && closed && !smartWop)
        v.push_back(a);
    JoinResult join;
    if (!closed && !smartWop)
        join = FindJoinSegment(l, a, z);
    const std::size_t n = v.size();
    if (!join.found) {
        tSegment seg;
        seg.m_layer = l;
        seg.m_closed = closed;
        // At least two vertices are left here, so the segment gets a piece and front() below is
        // valid.
        for (std::size_t i = 1; i < n; ++i) {
            seg.m_elements.push_back(PolyPiece(v[i - 1], v[i]));
            const tElement& piece = seg.m_elements.back();
            if (piece.m_kind == ELEM_POLYARC)
                LogMessage(ImportDebug, "PP-PolyArc: Seg %d, Line X1:%f,Y1:%f X2:%f,Y2:%f, CX: %f, CY: %f",
                           m_segmentCount, piece.m_start.x, piece.m_start.y, piece.m_end.x, piece.m_end.y,
                           piece.m_centre.x, piece.m_centre.y);
            else
                LogMessage(ImportDebug, "PP-PolyLine: Seg %d, Line X1:%f,Y1:%f X2:%f,Y2:%f", m_segmentCount,
                           piece.m_start.x, piece.m_start.y, piece.m_end.x, piece.m_end.y);
        }
        const tElement first = seg.m_elements.front();
        // Reuse the single-element path for the index, then replace its list.
        AddNewSegment(l, first, closed);
        tSegment& added = m_layers[l].m_segments.back();
        added.m_elements = seg.m_elements; // a copy holds no room to grow
        // AddNewSegment entered the end of the first piece, but the chain ends with the last. For
        // (0,0), (10,0), (10,5) the entry moves from (10,0) to (10,5).
        if (!closed) {
            SegmentEndIndex& index = ChainIndex(l);
            const int si = static_cast<int>(m_layers[l].m_segments.size()) - 1;
            index.Remove(si, true, first.m_end.x, first.m_end.y, first.m_end.z);
            const tPoint f = added.m_elements.back().m_end;
            index.Add(si, true, f.x, f.y, f.z);
        }
        LogMessage(ImportDebug, "PP: PolyLine: new Segment: %d created.", m_segmentCount);
        return;
    }
    LogMessage(ImportDebug, "PP: PolyLine can be attached at Segment %d", join.segment);
    if (join.reverse)
        LogMessage(ImportDebug, "PP: PolyLine must be reversed");
    if (join.atBegin)
        LogMessage(ImportDebug, "PP: PolyLine must added to begin");
    // Attach piece by piece so that the segment keeps one path.
    const JoinResult front{true, join.segment, true, false};
    const JoinResult back{true, join.segment, false, false};
    // The piece that touches the chain must go on first. Pieces run upwards when the polyline's
    // start meets the chain and downwards when its end does.
    if (!join.atBegin && !join.reverse) {
        for (std::size_t i = 1; i < n; ++i)
            AttachElement(l, back, PolyPiece(v[i - 1], v[i]));
    } else if (join.atBegin && join.reverse) {
        // The start meets the chain's begin: with a chain from (0,0) and vertices (0,0), (5,0),
        // (5,5), the piece (5,0)-(0,0) goes in front, then (5,5)-(5,0), and the chain now begins
        // at (5,5).
        for (std::size_t i = 1; i < n; ++i) {
            tElement e = PolyPiece(v[i - 1], v[i]);
            ReversePiece(e);
            AttachElement(l, front, e);
        }
    } else if (!join.atBegin && join.reverse) {
        // The end meets the chain's end, so the polyline is run backwards from its last piece. The
        // unsigned i stops at 0 without wrapping.
        for (std::size_t i = n - 1; i >= 1; --i) {
            tElement e = PolyPiece(v[i - 1], v[i]);
            ReversePiece(e);
            AttachElement(l, back, e);
        }
    } else {
        // The end meets the chain's begin: the directions agree, and the last piece goes in front
        // first.
        for (std::size_t i = n - 1; i >= 1; --i)
            AttachElement(l, front, PolyPiece(v[i - 1], v[i]));
    }
}
