#pragma once

#include <vector>

#include "toolpath/Mat4.h"
#include "toolpath/MeshSlot.h"
#include "toolpath/ToolEntries.h"
#include "toolpath/ToolShapes.h"

class RenderSink;

// The tool in use drawn as its 3-D shape at the tool position, scaled to
// the tool's size and turned with the spindle.
class ShapeMarker {
public:
    explicit ShapeMarker(RenderSink& sink) : m_sink(sink) {}
    ~ShapeMarker();
    ShapeMarker(const ShapeMarker&) = delete;
    ShapeMarker& operator=(const ShapeMarker&) = delete;

    // One shape per tool type (ToolShapes::Count); uploaded at the next draw.
    void SetShapes(std::vector<ToolShapes::Shape> shapes);
    bool HasShapes() const { return !m_parts.empty(); }

    void SetTools(ToolEntries tools);
    // The tool in the spindle; a tool without an entry selects entry 0.
    void SetCurrentTool(int toolNumber);
    int CurrentIndex() const { return m_current; }
    // No shape is shown while a known tool table has no tool in the spindle.
    bool Shown() const { return m_tools.Count() < 2 || m_current != 0; }
    // Counts changes of what the marker looks like.
    unsigned Version() const { return m_version; }

    // Where the main part and the second part are drawn (view space), for
    // a tool tip at viewPos turned by spinDegrees about the tool axis. A
    // tool larger than maxSize (view units; 0: any size) across or along is
    // drawn shrunk about its tip to that size.
    Mat4 PartTransform(const float viewPos[3], float spinDegrees, bool mainPart, float maxSize = 0) const;
    // Draws the shape of the current tool under camera; false when nothing was drawn.
    bool Draw(const Mat4& camera, const float viewPos[3], float spinDegrees, float maxSize = 0);

private:
    struct Part {
        MeshSlot main, second;
        Mat4 placement;
        float size[3] = {0, 0, 0}; // both parts as placed, before the tool's scale
    };
    // Index of the current tool's shape; -1 without shapes.
    int ShapeIndex() const;
    // The current tool's largest extent as drawn unshrunk.
    float Extent(int shape) const;

    RenderSink& m_sink;
    std::vector<Part> m_parts;
    ToolEntries m_tools;
    int m_current = 0;
    unsigned m_version = 0;
};
