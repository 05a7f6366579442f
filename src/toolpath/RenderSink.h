#pragma once

#include <string>
#include <vector>

#include "toolpath/LightSet.h"
#include "toolpath/Mat4.h"
#include "toolpath/MeshVertex.h"
#include "toolpath/PathRun.h"
#include "toolpath/PathVertex.h"

class TrailMirror;

// Everything the view asks of the graphics library. The real sink drives
// OpenGL; a recording sink lets tests check what a frame draws.
class RenderSink {
public:
    virtual ~RenderSink() = default;

    virtual void MakeCurrent() = 0;
    // A frame that shows nothing, before drawing is enabled.
    virtual void PresentEmpty(int width, int height) = 0;
    // Viewport, projection, lights and a cleared screen.
    virtual void BeginFrame(int width, int height, const Mat4& projection, const LightSet& lights) = 0;
    virtual void SetModelView(const Mat4& modelView) = 0;
    // One buffer per list; the handle stays valid until released.
    virtual int UploadLines(const std::vector<PathVertex>& vertices) = 0;
    virtual void ReleaseLines(int handle) = 0;
    // A line buffer filled in parts: made empty for the given vertices, then
    // filled piece by piece. 0 from a sink that uploads only whole lists.
    virtual int CreateLines(size_t vertices)
    {
        (void)vertices;
        return 0;
    }
    virtual void FillLines(int handle, size_t first, const PathVertex* vertices, size_t count)
    {
        (void)handle, (void)first, (void)vertices, (void)count;
    }
    virtual void DrawRun(int handle, const PathRun& run, int material) = 0;
    // Uploads what changed in the trail (everything after a reset).
    virtual void UploadTrail(const TrailMirror& trail) = 0;
    virtual void DrawTrail(int first, int count) = 0;
    // Triangles (three vertices each) in one buffer; valid until released.
    virtual int UploadMesh(const std::vector<MeshVertex>& triangles) = 0;
    virtual void ReleaseMesh(int handle) = 0;
    virtual void DrawMesh(int handle, int material) = 0;
    // As DrawMesh, but never hidden behind what was drawn before.
    virtual void DrawMeshOnTop(int handle, int material) = 0;
    // Unlit line pairs, three floats a point, in one colour.
    virtual void DrawLines(const std::vector<float>& pairs, const float rgb[3]) = 0;
    // The tool at a view-space point, sized by scale (1 = the default size).
    virtual void DrawToolMarker(const float viewPos[3], float scale) = 0;
    // A line of text in a box at the view's top left corner, over everything.
    virtual void DrawNotice(const std::string& text) = 0;
    virtual void Present() = 0;
    // The scenery and the program change only with the view, so a sink may
    // keep them as an image (colour and depth) and put that back on the next
    // frames instead of drawing them again. Sinks that keep nothing say false.
    // BeginStaticLayer draws into a cleared kept image until EndStaticLayer.
    virtual bool BeginStaticLayer() { return false; }
    // Draws on into the kept image as EndStaticLayer left it (a layer drawn
    // over several calls); false without one.
    virtual bool ResumeStaticLayer() { return false; }
    virtual void EndStaticLayer() {}
    // Puts the kept image on the screen; the trail drawn after it wins equal
    // depths, as it did when drawn before the program. False without an image.
    virtual bool DrawStaticLayer() { return false; }
    // Depth buffer (0 near .. 1 far) of the last frame at a window pixel,
    // rows from the top.
    virtual float ReadDepth(int x, int y) = 0;
};
