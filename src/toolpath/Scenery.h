#pragma once

#include <vector>

#include "toolpath/CoordFrame.h"
#include "toolpath/MachineBox.h"
#include "toolpath/MeshVertex.h"

class RenderSink;
class SurfaceMesh;

// What the view draws around the program: the machine box with its checker
// planes, the tool-change keep-out frame, the work coordinate arrows and the
// probed surface. Meshes are uploaded at the next Draw after a change, so the
// setters need no graphics context.
class Scenery {
public:
    explicit Scenery(RenderSink& sink) : m_sink(sink) {}
    ~Scenery();
    Scenery(const Scenery&) = delete;
    Scenery& operator=(const Scenery&) = delete;

    // keepout: line pairs in view space, empty without a keep-out zone.
    void SetMachine(const MachineBox& box, std::vector<float> keepout);
    void SetCoordFrame(const CoordFrame& frame);
    // An invalid surface removes the shown one.
    void SetSurface(const SurfaceMesh& surface);

    bool HasMachine() const { return m_hasMachine; }
    // The tool marker grows with the machine; 1 without one.
    float MarkerScale(bool view3d) const;
    float ArrowLength() const;
    // Uploads what changed, then draws under the current model-view.
    void Draw();

    static std::vector<MeshVertex> TileTriangles(const std::vector<MachineBox::Tile>& tiles);
    // Shaft and a two-stroke head of one work axis (0 X, 1 Y, 2 Z) as line pairs.
    static std::vector<float> ArrowLines(const CoordFrame& frame, int axis, float length);

private:
    struct Mesh {
        std::vector<MeshVertex> triangles;
        int handle = 0;
        bool dirty = false;
        int material = 0;
    };
    void Replace(Mesh& mesh, std::vector<MeshVertex> triangles);
    void Sync(Mesh& mesh);

    RenderSink& m_sink;
    bool m_hasMachine = false;
    MachineBox m_box;
    std::vector<float> m_wire;
    std::vector<float> m_keepout;
    bool m_hasFrame = false;
    CoordFrame m_frame;
    Mesh m_planes;
    Mesh m_surface;
    Mesh m_steep;
};
