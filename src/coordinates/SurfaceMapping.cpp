/*
 * Turns heights probed on a rectangular grid into a Z correction that many threads can read while
 * one thread edits it. Boundaries come first, since they size and zero the node array, then the
 * heights, then enabling, which removes the border mean, has a run-time loaded spline module build
 * the surface and publishes it. Evaluation reads only the published surface through atomics, while
 * the grid, the nodes and the last error are guarded by one mutex. Saving and loading move the
 * stored grid and heights through a parameter file, and the display path samples the corrected
 * plane for a view.
 */
#include "coordinates/SurfaceMapping.h"

#include "coordinates/SurfaceSpline.h"
#include "coordinates/SurfaceView.h"
#include "coordinates/Transformation.h"
#include "foundation/Folders.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/TableFiles.h"
#include "platform/SharedLibrary.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace {

// The three entry points are bound once in the constructor and stay bound to this library object;
// callers test library.Usable() before the first build.
struct SplineModule {
    SharedLibrary library;
    DzSurfaceSplineBuild* build = nullptr;
    DzSurfaceSplineCalc* calc = nullptr;
    DzSurfaceSplineFree* free = nullptr;

    explicit SplineModule(const std::string& path) : library(path.c_str())
    {
        library.Bind(build, "dz_surface_spline_build");
        library.Bind(calc, "dz_surface_spline_calc");
        library.Bind(free, "dz_surface_spline_free");
    }
};

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // The error_code overload reports a file system error as false instead of throwing, so an
    // unreadable candidate path simply counts as absent.
    return std::filesystem::is_regular_file(path, ec);
}

// Opened with the first surface built, then kept.
const SplineModule& Spline()
{
    static const SplineModule module(SurfaceSplineModulePath(Utils::GetExecutablePath(), DZ_SURFACE_SPLINE_INSTALLED,
                                                             DZ_BUILD_TREE, DZ_SURFACE_SPLINE_MODULE, FileExists));
    return module;
}

// Hands the spline back to the module that built it, because its memory belongs to that library
// and not to this program's delete.
struct SplineDeleter {
    void operator()(DzSurfaceSpline* s) const { Spline().free(s); }
};

} // namespace

// Carries its own copy of the rectangle, so an evaluation never has to read m_grid, which needs
// the mutex.
struct SurfaceMapping::Surface {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    std::unique_ptr<DzSurfaceSpline, SplineDeleter> spline;
};

namespace {

constexpr double Pi = 3.141592653589793;

// Cosine taper weight along one axis: 1 inside [lo, hi], falling to 0 at one
// range width beyond either edge.
double TaperFactor(double v, double lo, double hi)
{
    double t = 1.0;
    if (v < lo)
        t = 1.0 + (v - lo) / (hi - lo);
    else if (v > hi)
        t = 1.0 - (v - hi) / (hi - lo);
    // The factor falls linearly here and Evaluate bends it into the cosine. With edges 0 and 100,
    // 150 gives 0.5, while 230 gives -0.3, which is clamped to 0.
    return t < 0.0 ? 0.0 : t;
}

// The node coordinates along one axis, the ring one range beyond each end
// included, must be finite, strictly increasing and at least MinSpacing apart;
// otherwise the surface cannot be built or its slopes overflow.
constexpr double MinSpacing = 1e-6;

// Needs n of at least 2, because the spacing divides by n - 1.
bool HasUsableSpacing(double lo, double hi, int n)
{
    const double w = hi - lo;
    // The comparison is negated so that a NaN spacing is refused too.
    if (!(w / (n - 1) >= MinSpacing) || !std::isfinite(lo - w) || !std::isfinite(hi + w))
        return false;
    double previous = lo - w;
    // The spacing test alone is not enough far from the origin, where rounding merges neighbours.
    // Near 1e11 doubles lie about 1.5e-5 apart, so 11 nodes over that width pass the first test at
    // 1.5e-6 each but are refused here.
    for (int i = 1; i <= n; ++i) {
        const double c = lo + (i - 1) * w / (n - 1);
        if (!(c > previous))
            return false;
        previous = c;
    }
    return hi + w > previous;
}

} // namespace

double SurfaceMapping::Evaluate(const Surface& s, double x, double y)
{
    // A NaN would fail both comparisons in TaperFactor and be taken as inside the rectangle, so it
    // is caught first. NaN as a result marks a failed evaluation, distinct from the 0 that means
    // no correction.
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::numeric_limits<double>::quiet_NaN();
    const double tx = TaperFactor(x, s.minX, s.maxX);
    const double ty = TaperFactor(y, s.minY, s.maxY);
    // Beyond the taper the spline is not needed, and far out it could overflow.
    if (tx == 0.0 || ty == 0.0)
        return 0.0;
    double z = 0.0;
    if (Spline().calc(s.spline.get(), x, y, &z) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    // Inside the rectangle both weights are exactly 1: skip the cosines.
    if (tx == 1.0 && ty == 1.0)
        return z;
    // Each axis weight is (1 - cos(Pi * t)) / 2, hence the division by 4. With tx = 0.5 and ty = 1
    // this is 1 * 2 / 4, so half of z remains.
    return (1.0 - std::cos(Pi * tx)) * (1.0 - std::cos(Pi * ty)) / 4.0 * z;
}

SurfaceMapping::SurfaceMapping() = default;

SurfaceMapping::~SurfaceMapping() = default;

// Writes m_lastError, so the caller must hold m_mutex.
void SurfaceMapping::Fail(const std::string& why)
{
    m_lastError = why;
    LogMessage(LogOffsets | LogWarning, "SurfaceMapping %s", why.c_str());
}

bool SurfaceMapping::SetBoundaries(double minX, double minY, double maxX, double maxY, int dimX, int dimY)
{
    std::lock_guard lock(m_mutex);
    // The old map is withdrawn before the new values are checked, so GetValue returns 0 from here
    // on even if the new grid is refused.
    if (m_grid.valid)
        ClearLocked();
    LogMessage(LogUserActions | LogMessageLevel, "SurfaceMapping SetBoundaries minx=%f maxx=%f dimx=%d", minX, maxX,
               dimX);
    LogMessage(LogUserActions | LogMessageLevel, "SurfaceMapping SetBoundaries miny=%f maxy=%f dimy=%d", minY, maxY,
               dimY);

    // The differences are tested as well, since finite limits such as -1e308 and 1e308 still give
    // an infinite width.
    const bool finite = std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY) &&
                        std::isfinite(maxX - minX) && std::isfinite(maxY - minY);
    if (!finite || !(maxX > minX) || !(maxY > minY)) {
        m_grid.valid = false;
        Fail("refused: the rectangle is empty, inverted or not finite");
        return false;
    }
    // This must come before the spacing check, which divides by the node count less one.
    if (dimX < 2 || dimY < 2 || dimX > MaxNodes || dimY > MaxNodes) {
        m_grid.valid = false;
        Fail("refused: the grid needs 2 to " + std::to_string(MaxNodes) + " nodes along each axis, not " +
             std::to_string(dimX) + " by " + std::to_string(dimY));
        return false;
    }

    if (!HasUsableSpacing(minX, maxX, dimX) || !HasUsableSpacing(minY, maxY, dimY)) {
        m_grid.valid = false;
        Fail("refused: the nodes lie closer than 1e-6 mm or cannot be told apart at this position");
        return false;
    }

    m_grid.minX = minX;
    m_grid.minY = minY;
    m_grid.maxX = maxX;
    m_grid.maxY = maxY;
    m_grid.dimX = dimX;
    m_grid.dimY = dimY;
    m_grid.valid = true;
    // Two extra nodes per axis make room for the zero ring, so a 3 by 2 grid stores 5 * 4 = 20
    // heights. Probed node (ix, iy) is kept at (ix + 1, iy + 1).
    m_nodes.assign(static_cast<size_t>(dimX + 2) * static_cast<size_t>(dimY + 2), 0.0);
    m_grid.avgZ = 0.0;
    m_lastError.clear();
    LogMessage(LogUserActions | LogMessageLevel, "SurfaceMapping SetBoundaries OK");
    return true;
}

// Changes only the stored height. A surface already in force keeps its old shape until the map is
// switched off and on again.
bool SurfaceMapping::SetValue(int ix, int iy, double z)
{
    std::lock_guard lock(m_mutex);
    // Without a grid both dimensions are 0, so every index is refused before the empty node array
    // is touched.
    if (ix < 0 || iy < 0 || ix >= m_grid.dimX || iy >= m_grid.dimY)
        return false;
    if (!std::isfinite(z)) {
        Fail("refused a height that is not a finite number at node " + std::to_string(ix + 1) + "," +
             std::to_string(iy + 1));
        return false;
    }
    LogMessage(LogUserActions | LogMessageLevel, "SurfaceMapping SetValue ix=%d iy=%d z=%f", ix + 1, iy + 1, z);
    m_nodes[NodeIndex(ix + 1, iy + 1)] = z;
    return true;
}

void SurfaceMapping::Enable(bool on)
{
    std::lock_guard lock(m_mutex);
    // Asking for the present state does nothing, so Enable(true) on a map that is on does not
    // rebuild it.
    if (on == m_enabled.load(std::memory_order_relaxed))
        return;
    const bool enable = m_grid.valid && on;
    LogMessage(LogOffsets | LogMessageLevel, "SurfaceMapping on=%d Enable=%d", on ? 1 : 0, enable ? 1 : 0);
    if (!enable) {
        m_enabled.store(false, std::memory_order_release);
        Unpublish();
        return;
    }

    // Work on a copy so that a failed build leaves the stored heights as they were.
    std::vector<double> nodes = m_nodes;
    const int nx = m_grid.dimX + 2;
    const int ny = m_grid.dimY + 2;
    const double w = m_grid.maxX - m_grid.minX;
    const double h = m_grid.maxY - m_grid.minY;
    std::vector<double> xs(static_cast<size_t>(nx));
    std::vector<double> ys(static_cast<size_t>(ny));
    double avg = 0.0;

    // The ring coordinates lie one full width outside. For 0 to 100 with 11 nodes, xs is -100, 0,
    // 10, up to 100, then 200.
    xs[0] = m_grid.minX - w;
    xs[static_cast<size_t>(nx - 1)] = m_grid.maxX + w;
    for (int i = 1; i <= m_grid.dimX; ++i) {
        xs[static_cast<size_t>(i)] = m_grid.minX + (i - 1) * w / (m_grid.dimX - 1);
        avg += nodes[NodeIndex(i, 1)] + nodes[NodeIndex(i, m_grid.dimY)];
    }
    ys[0] = m_grid.minY - h;
    ys[static_cast<size_t>(ny - 1)] = m_grid.maxY + h;
    for (int j = 1; j <= m_grid.dimY; ++j) {
        ys[static_cast<size_t>(j)] = m_grid.minY + (j - 1) * h / (m_grid.dimY - 1);
        avg += nodes[NodeIndex(1, j)] + nodes[NodeIndex(m_grid.dimX, j)];
    }
    // The two loops add all four edges, so each corner enters twice and the divisor counts it
    // twice as well. On a 3 by 3 grid a corner weighs 2/12, an edge centre 1/12 and the middle
    // node nothing.
    avg /= 2.0 * (m_grid.dimX + m_grid.dimY);
    // The ring is left out and stays at zero, so the surface runs down to no correction there.
    for (int j = 1; j <= m_grid.dimY; ++j)
        for (int i = 1; i <= m_grid.dimX; ++i)
            nodes[NodeIndex(i, j)] -= avg;

    auto surface = std::make_unique<Surface>();
    surface->minX = m_grid.minX;
    surface->minY = m_grid.minY;
    surface->maxX = m_grid.maxX;
    surface->maxY = m_grid.maxY;
    const SplineModule& spline = Spline();
    char error[256] = "";
    // A module that did not load leaves the spline null, so it ends in the same failure branch as
    // a failed build; only the source of the message differs.
    if (spline.library.Usable())
        surface->spline.reset(spline.build(xs.data(), nx, ys.data(), ny, nodes.data(), error, sizeof error));
    if (!surface->spline) {
        m_enabled.store(false, std::memory_order_release);
        Fail(std::string("could not be built and stays off: ") +
             (spline.library.Usable() ? error : spline.library.Error().c_str()));
        return;
    }

    // The levelled heights replace the stored ones only now that the build has succeeded. A later
    // rebuild levels these values again, and avgZ then holds only the mean removed by that last
    // build.
    m_nodes = std::move(nodes);
    m_grid.avgZ = avg;
    m_lastError.clear();
    // The surface is in force before the flag reports the map as on.
    Publish(std::move(surface));
    m_enabled.store(true, std::memory_order_release);

    // Testing the filter once skips the walk over all nodes when debug output is off.
    if (LogFilter::Pass(LogOffsets | LogDebug)) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                LogMessage(LogOffsets | LogDebug, "SurfaceMapping point=X%1.3f Y%1.3f Z%1.3f",
                           xs[static_cast<size_t>(i)], ys[static_cast<size_t>(j)], m_nodes[NodeIndex(i, j)]);
    }
    LogMessage(LogOffsets | LogDebug, "SurfaceMapping avgZ=%1.3f", m_grid.avgZ);
}

// Called with m_mutex held, so there is a single writer at a time.
void SurfaceMapping::Publish(std::unique_ptr<const Surface> surface)
{
    // From -1 or 1 the next slot is 0, from 0 it is 1, so the slot being refilled is never the one
    // in force.
    const int next = m_current.load(std::memory_order_seq_cst) == 0 ? 1 : 0;
    // Readers that took this slot while it was in force finish within one
    // evaluation; wait for them before replacing it.
    while (m_slots[next].readers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    m_slots[next].surface = std::move(surface);
    // The slot must be filled before it is named current, because readers use it as soon as they
    // see its number.
    m_current.store(next, std::memory_order_seq_cst);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
}

// Only the slot number is withdrawn. The surface stays allocated until its slot is filled again,
// so evaluations still running can finish on it.
void SurfaceMapping::Unpublish()
{
    m_current.store(-1, std::memory_order_seq_cst);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
}

double SurfaceMapping::GetValue(double x, double y) const
{
    int c = 0;
    for (;;) {
        c = m_current.load(std::memory_order_seq_cst);
        if (c < 0)
            return 0.0;
        // Registering before checking again closes the gap with Publish: in the sequentially
        // consistent order, either the writer sees this count and waits, or the reader sees that
        // the slot is no longer current and backs off. Weaker ordering could let both miss each
        // other.
        m_slots[c].readers.fetch_add(1, std::memory_order_seq_cst);
        if (m_current.load(std::memory_order_seq_cst) == c)
            break;
        // Switched meanwhile: the slot may be refilled, take the new one.
        m_slots[c].readers.fetch_sub(1, std::memory_order_release);
    }
    const double v = Evaluate(*m_slots[c].surface, x, y);
    // The release pairs with the writer's load of the count, so all reads of the surface are over
    // before it is replaced.
    m_slots[c].readers.fetch_sub(1, std::memory_order_release);
    return v;
}

// The caller must hold m_mutex, which is not recursive. m_lastError is left alone; Clear empties
// it separately.
void SurfaceMapping::ClearLocked()
{
    m_grid = Grid{};
    m_enabled.store(false, std::memory_order_release);
    Unpublish();
    m_nodes.clear();
}

void SurfaceMapping::Clear()
{
    std::lock_guard lock(m_mutex);
    ClearLocked();
    m_lastError.clear();
}

// Heights are written as stored, so after a build they are already less the border mean; avgZ
// itself is not saved.
void SurfaceMapping::Save(ParaFile& file)
{
    std::lock_guard lock(m_mutex);
    Parameters::SetDouble(file, "SurfaceMinX", m_grid.minX);
    Parameters::SetDouble(file, "SurfaceMinY", m_grid.minY);
    Parameters::SetDouble(file, "SurfaceMaxX", m_grid.maxX);
    Parameters::SetDouble(file, "SurfaceMaxY", m_grid.maxY);
    Parameters::SetInt(file, "SurfaceDimX", m_grid.dimX);
    Parameters::SetInt(file, "SurfaceDimY", m_grid.dimY);
    // The running index matches iy * dimX + ix in Load: with dimX = 3, node (2, 1) gets index 5.
    // It then carries on into the clean-up, so a 2 by 2 grid saved over a 3 by 3 one removes
    // indices 4 to 8.
    int k = 0;
    for (int iy = 0; iy < m_grid.dimY; ++iy)
        for (int ix = 0; ix < m_grid.dimX; ++ix)
            Parameters::SetIndexedDouble(file, "SurfaceValueZ", k++, m_nodes[NodeIndex(ix + 1, iy + 1)]);
    // Drop the heights a larger earlier grid left behind.
    for (; file.FindKey(Parameters::MakeIndexedKey("SurfaceValueZ", k)) >= 0; ++k)
        Parameters::RemoveIndexedKey(file, "SurfaceValueZ", k);
    Parameters::SetBool(file, "SurfaceEnable", m_enabled.load(std::memory_order_relaxed));
}

bool SurfaceMapping::Save()
{
    ParaFile& file = SpindleMappingFile;
    Save(file);
    // The mutex is already released here, so writing the file does not hold up other operations on
    // the map.
    return file.Write();
}

bool SurfaceMapping::Load(ParaFile& file)
{
    // Clear and SetBoundaries each take the mutex themselves, so it must not be held across these
    // calls.
    Clear();
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    int32_t dimX = 0, dimY = 0;
    Parameters::GetDouble(file, "SurfaceMinX", minX);
    Parameters::GetDouble(file, "SurfaceMinY", minY);
    Parameters::GetDouble(file, "SurfaceMaxX", maxX);
    Parameters::GetDouble(file, "SurfaceMaxY", maxY);
    Parameters::GetInt(file, "SurfaceDimX", dimX);
    Parameters::GetInt(file, "SurfaceDimY", dimY);
    // This also limits dimensions read from the file to MaxNodes before the height buffer is sized
    // from them.
    if (!SetBoundaries(minX, minY, maxX, maxY, dimX, dimY))
        return false;

    // Stored directly rather than through SetValue: a large map would fill
    // the log with one user-action line per node.
    std::vector<double> heights(static_cast<size_t>(dimX) * static_cast<size_t>(dimY));
    for (size_t k = 0; k < heights.size(); ++k) {
        if (!Parameters::GetIndexedDouble(file, "SurfaceValueZ", static_cast<int>(k), heights[k]) ||
            !std::isfinite(heights[k])) {
            // Clear comes first because it takes the mutex itself and empties the last error,
            // which would wipe the message set by Fail.
            Clear();
            std::lock_guard lock(m_mutex);
            Fail("not loaded: height " + std::to_string(k) + " is missing or not a finite number");
            return false;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        for (int iy = 0; iy < dimY; ++iy)
            for (int ix = 0; ix < dimX; ++ix)
                m_nodes[NodeIndex(ix + 1, iy + 1)] = heights[static_cast<size_t>(iy) * dimX + ix];
    }
    bool enable = false;
    Parameters::GetBool(file, "SurfaceEnable", enable);
    // False does not mean failure alone: a map saved while off loads completely and also returns
    // false, but with an empty last error.
    return enable;
}

bool SurfaceMapping::Load()
{
    return Load(SpindleMappingFile);
}

void SurfaceMapping::DisplaySurface(const TransformationView& current, SurfaceView& view) const
{
    view.ClearSurface();
    // Works on a copy of the grid, so the mutex is not held during the sampling.
    const Grid g = GetGrid();
    if (!g.valid)
        return;
    const double sx = DisplayStep(g.dimX, g.minX, g.maxX);
    const double sy = DisplayStep(g.dimY, g.minY, g.maxY);
    const double gx = (g.maxX - g.minX) / (g.dimX - 1);
    const double gy = (g.maxY - g.minY) / (g.dimY - 1);
    // Adding 1.5 before truncation rounds the number of steps and adds the closing sample. For 0
    // to 100 with 11 nodes the step is 1 and the margin 10, giving 121 samples from -10 to 110.
    const int nx = static_cast<int>((g.maxX - g.minX + 2 * gx) / sx + 1.5);
    const int ny = static_cast<int>((g.maxY - g.minY + 2 * gy) / sy + 1.5);

    std::vector<XyzVector> samples;
    samples.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    for (int iy = 0; iy < ny; ++iy) {
        const double y = g.minY + iy * sy - gy;
        for (int ix = 0; ix < nx; ++ix) {
            AxisVector work;
            work[0] = g.minX + ix * sx - gx;
            work[1] = y;
            const AxisVector m = current.WorkToMachine(work);
            samples.emplace_back(m[0], m[1], m[2]);
            LogMessage(LogOffsets | LogDebug, "DisplaySurface point=X%1.3f Y%1.3f Z%1.3f", m[0], m[1], m[2]);
        }
    }
    // The view is given the number of intervals, one less than the samples along each axis.
    view.SetSurface(nx - 1, ny - 1, samples);
}

// Takes a fifth of the node spacing, at most 1, but no less than a tenth of the spacing, then
// coarsens it to at most 200 steps over the range. A spacing of 50 over 500 gives 5; a spacing of
// 5 over 2000 gives 1, raised to 10. Needs n of at least 2.
double SurfaceMapping::DisplayStep(int n, double min, double max)
{
    const double spacing = (max - min) / (n - 1);
    double s = spacing / 5;
    if (s > 1)
        s = 1;
    if (spacing / 10 > s)
        s = spacing / 10;
    if ((max - min) > 200 * s)
        s = (max - min) / 200;
    return s;
}

SurfaceMapping::Grid SurfaceMapping::GetGrid() const
{
    std::lock_guard lock(m_mutex);
    return m_grid;
}

// After a build the result is relative to the border mean, so a node probed at 3.2 with a mean of
// 3 reads 0.2.
double SurfaceMapping::GetNode(int ix, int iy) const
{
    std::lock_guard lock(m_mutex);
    if (ix < 0 || iy < 0 || ix >= m_grid.dimX || iy >= m_grid.dimY)
        return 0.0;
    return m_nodes[NodeIndex(ix + 1, iy + 1)];
}

std::string SurfaceMapping::GetLastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

SurfaceMapping& TheSurfaceMapping()
{
    // Constructed on the first call, which the language makes a single construction even when
    // threads race for it.
    static SurfaceMapping map;
    return map;
}
