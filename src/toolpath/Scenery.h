#pragma once

#include <vector>

#include "toolpath/CoordFrame.h"
#include "toolpath/MachineBox.h"
#include "toolpath/MeshSlot.h"
#include "toolpath/MeshVertex.h"

class RenderSink;
class SurfaceMesh;
struct StlMesh;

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
    // The model of one arrow; without one the arrows are drawn as lines.
    void SetArrowModel(const StlMesh& arrow);

    bool HasMachine() const { return m_hasMachine; }
    // Changes with every setter: a kept image of the scenery is stale then.
    unsigned Version() const { return m_version; }
    const MachineBox* Machine() const { return m_hasMachine ? &m_box : nullptr; }
    // The work origin (machine X, Y, Z); the machine origin until a frame is set.
    XyzVector WorkOrigin() const { return m_hasFrame ? m_frame.origin : XyzVector(); }
    // The tool marker grows with the machine; 1 without one.
    float MarkerScale(bool view3d) const;
    // A tenth of the machine's diagonal: the arrows drawn without a view.
    float ArrowLength() const;
    // How long the arrow model is along the way it points; 0 without one.
    float ArrowModelLength() const { return m_arrowModelLength; }
    // Which parts the operator has switched on.
    struct Shown {
        bool machine = true;
        bool simpleMachine = false; // wire frame instead of the shaded planes
        bool coordSys = true;
    };
    // Uploads what changed, then draws under camera. The surface is drawn
    // whatever the switches say. The arrows are arrowLength long (view
    // units); none at 0.
    void Draw(const Shown& shown, const Mat4& camera, float arrowLength);
    void Draw(const Shown& shown) { Draw(shown, Mat4(), ArrowLength()); }
    void Draw() { Draw(Shown{}); }

    static std::vector<MeshVertex> TileTriangles(const std::vector<MachineBox::Tile>& tiles);
    // Shaft and a two-stroke head of one work axis (0 X, 1 Y, 2 Z) as line pairs.
    static std::vector<float> ArrowLines(const CoordFrame& frame, int axis, float length);
    // Where the arrow model of one work axis is drawn (view space): base at
    // the work origin, pointing along the turned axis, scale times its size.
    Mat4 ArrowTransform(int axis, float scale) const;
    // The arrow colours of the work axes X, Y, Z.
    static constexpr int ArrowMaterials[3] = {25, 27, 26};

private:
    struct Mesh {
        MeshSlot slot;
        int material = 0;
    };

    RenderSink& m_sink;
    unsigned m_version = 0;
    bool m_hasMachine = false;
    MachineBox m_box;
    std::vector<float> m_wire;
    std::vector<float> m_keepout;
    bool m_hasFrame = false;
    CoordFrame m_frame;
    Mesh m_arrow;
    float m_arrowModelLength = 0;
    Mat4 m_arrowPlacement; // the model's base centre to the origin, pointing up
    Mesh m_planes;
    Mesh m_surface;
    Mesh m_steep;
};
