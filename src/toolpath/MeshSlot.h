#pragma once

#include <vector>

#include "toolpath/MeshVertex.h"

class RenderSink;

// Triangles kept on the CPU side and handed to the sink at the next frame,
// so they can be set without a graphics context. The owner releases it.
class MeshSlot {
public:
    void Set(std::vector<MeshVertex> triangles);
    // Uploads after a change; the handle is 0 while there is nothing to draw.
    int Sync(RenderSink& sink);
    void Release(RenderSink& sink);
    bool Empty() const { return m_triangles.empty(); }

private:
    std::vector<MeshVertex> m_triangles;
    int m_handle = 0;
    bool m_dirty = false;
};
