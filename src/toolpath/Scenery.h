#pragma once

#include <vector>

#include "toolpath/CoordFrame.h"
#include "toolpath/MachineBox.h"
#include "toolpath/MeshSlot.h"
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
    // The work origin (machine X, Y, Z); the machine origin until a frame is set.
    XyzVector WorkOrigin() const { return m_hasFrame ? m_frame.origin : XyzVector(); }
    // The tool marker grows with the machine; 1 without one.
    float MarkerScale(bool view3d) const;
    float ArrowLength() const;
    // Which parts the operator has switched on.
    struct Shown {
        bool machine = true;
        bool simpleMachine = false; // wire frame instead of the shaded planes
        bool coordSys = true;
    };
    // Uploads what changed, then draws under the current model-view. The
    // surface is drawn whatever the switches say.
    void Draw(const Shown& shown);
    void Draw() { Draw(Shown{}); }

    static std::vector<MeshVertex> TileTriangles(const std::vector<MachineBox::Tile>& tiles);
    // Shaft and a two-stroke head of one work axis (0 X, 1 Y, 2 Z) as line pairs.
    static std::vector<float> ArrowLines(const CoordFrame& frame, int axis, float length);

private:
    struct Mesh {
        MeshSlot slot;
        int material = 0;
    };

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
