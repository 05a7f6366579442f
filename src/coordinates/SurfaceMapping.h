#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ParaFile;
class SurfaceView;
class TransformationView;

// Height map of the work surface, probed on a regular grid over a rectangle
// of the XY plane, turned into a smooth Z correction: inside the rectangle the
// bicubic spline through the nodes less the mean height of the border nodes,
// outside a cosine taper to zero over one rectangle width (height).
//
// GetValue runs on every converted point from the GUI and worker threads. The
// surface is built completely, then published atomically as an immutable
// object, so a rebuild on another thread never disturbs a running evaluation.
// The editing operations are serialised by a mutex and never block GetValue.
class SurfaceMapping {
public:
    // Largest number of probed nodes along one axis.
    static constexpr int MaxNodes = 1000;

    SurfaceMapping();
    virtual ~SurfaceMapping();
    SurfaceMapping(const SurfaceMapping&) = delete;
    SurfaceMapping& operator=(const SurfaceMapping&) = delete;

    // Sets a new empty grid. Refuses an empty, inverted or non-finite
    // rectangle and grids with fewer than 2 or more than MaxNodes nodes along
    // an axis (false; the map is then invalid and off).
    bool SetBoundaries(double minX, double minY, double maxX, double maxY, int dimX, int dimY);
    // Height of probed node (ix, iy). Ignored (false) outside the grid or for a
    // non-finite height.
    bool SetValue(int ix, int iy, double z);
    // Switches the correction on (building the surface) or off. When the
    // surface cannot be built the map stays off and GetLastError says why.
    void Enable(bool on);
    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    // Counts the surfaces put in force or withdrawn, so a display can tell
    // that the correction changed without comparing it.
    uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }
    // The Z correction at (x, y); 0 while off. No allocation, no lock.
    double GetValue(double x, double y) const;
    // Back to the initial state: not valid, off, no grid.
    void Clear();

    // Writes the map into the table file "SpindleMapping.txt" and writes it.
    [[nodiscard]] bool Save();
    // Reads the map from the in-memory table file; true when a valid map that
    // was on when saved was found. Never switches the map on.
    bool Load();
    // The same on a given file; Save(file) changes only the in-memory file.
    void Save(ParaFile& file);
    bool Load(ParaFile& file);

    // Clears the view's surface and, for a valid map, hands it the corrected
    // work plane Z = 0 as the machine will cut it: sampled through `current`
    // over the rectangle widened by one node spacing on each side.
    void DisplaySurface(const TransformationView& current, SurfaceView& view) const;
    // Sample step along one axis for the surface display.
    static double DisplayStep(int n, double min, double max);

    // The grid as one consistent set of values, taken under the lock, so that
    // a caller never combines the rectangle of one grid with the nodes of another.
    struct Grid {
        bool valid = false;
        int32_t dimX = 0;
        int32_t dimY = 0;
        double minX = 0.0;
        double minY = 0.0;
        double maxX = 0.0;
        double maxY = 0.0;
        // Mean height of the border nodes, taken off every node by the last build.
        double avgZ = 0.0;
        bool operator==(const Grid&) const = default;
    };
    Grid GetGrid() const;
    // Stored height of probed node (ix, iy); 0 outside the grid.
    double GetNode(int ix, int iy) const;
    // Why the last refused grid, value, load or build failed; empty when none.
    std::string GetLastError() const;

private:
    struct Surface;

    static double Evaluate(const Surface& s, double x, double y);
    void ClearLocked();
    void Fail(const std::string& why);
    size_t NodeIndex(int i, int j) const { return static_cast<size_t>((m_grid.dimX + 2) * j + i); }

    mutable std::mutex m_mutex;
    Grid m_grid;
    std::atomic<bool> m_enabled{false};
    // (dimX + 2) * (dimY + 2) heights, x fastest, with a ring of zeros around
    // the probed nodes one rectangle width/height beyond the edges.
    std::vector<double> m_nodes;
    std::string m_lastError;

    // The built surface lives in one of two slots; current_ names the one in
    // force (-1: none). A reader registers in the slot and checks that it is
    // still current before using it; a writer fills the other slot only once
    // no reader is left in it, then switches current_. Readers never wait, and
    // at most two surfaces are kept.
    struct Slot {
        std::atomic<int> readers{0};
        std::unique_ptr<const Surface> surface;
    };
    void Publish(std::unique_ptr<const Surface> surface);
    void Unpublish();
    mutable Slot m_slots[2];
    std::atomic<int> m_current{-1};
    std::atomic<uint64_t> m_revision{0};
};

// The one surface map of the process.
SurfaceMapping& TheSurfaceMapping();
