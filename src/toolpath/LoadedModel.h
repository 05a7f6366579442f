#pragma once

#include "foundation/XyzVector.h"
#include "toolpath/Mat4.h"
#include "toolpath/MeshSlot.h"
#include "toolpath/StlMesh.h"

class RenderSink;

// A workpiece model shown with the program (the hole-job import loads the
// shoe it drills). Modelled in machine X, Y, Z; it hangs from the work
// origin, lowered by its height and moved by its offset.
class LoadedModel {
public:
    explicit LoadedModel(RenderSink& sink) : m_sink(sink) {}
    ~LoadedModel() { m_mesh.Release(m_sink); }
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    // Replaces the model; uploaded at the next draw.
    void Set(const StlMesh& mesh);
    bool Loaded() const { return m_loaded; }
    // False while no model is loaded.
    bool GetExtents(XyzVector& min, XyzVector& max) const;
    void SetOffset(const XyzVector& offset)
    {
        m_version += offset == m_offset ? 0 : 1;
        m_offset = offset;
    }
    // Counts changes of the model and its place.
    unsigned Version() const { return m_version; }
    const XyzVector& Offset() const { return m_offset; }

    // Model to view space for a work origin (machine X, Y, Z).
    Mat4 Placement(const XyzVector& workOrigin) const;
    void Draw(const Mat4& camera, const XyzVector& workOrigin);

private:
    RenderSink& m_sink;
    MeshSlot m_mesh;
    StlExtents m_extents;
    XyzVector m_offset;
    bool m_loaded = false;
    unsigned m_version = 0;
};
