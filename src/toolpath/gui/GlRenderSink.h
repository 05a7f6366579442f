#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <wx/image.h>

#include "toolpath/DrawBatches.h"
#include "toolpath/GcgMaterial.h"
#include "toolpath/RenderSink.h"

class wxGLCanvas;
class wxGLContext;

// The sink that draws with OpenGL's fixed-function pipeline: lines from
// vertex buffer objects, one draw call per run, lights and materials.
// Every call needs the canvas's context; MakeCurrent comes first.
class GlRenderSink : public RenderSink {
public:
    GlRenderSink(wxGLCanvas& canvas, wxGLContext& context);
    ~GlRenderSink() override;

    void MakeCurrent() override;
    void PresentEmpty(int width, int height) override;
    void BeginFrame(int width, int height, const Mat4& projection, const LightSet& lights) override;
    void SetModelView(const Mat4& modelView) override;
    int UploadLines(const std::vector<PathVertex>& vertices) override;
    void ReleaseLines(int handle) override;
    int CreateLines(size_t vertices) override;
    void FillLines(int handle, size_t first, const PathVertex* vertices, size_t count) override;
    void DrawRun(int handle, const PathRun& run, int material) override;
    void UploadTrail(const TrailMirror& trail) override;
    void DrawTrail(int first, int count) override;
    int UploadMesh(const std::vector<MeshVertex>& triangles) override;
    void ReleaseMesh(int handle) override;
    void DrawMesh(int handle, int material) override;
    void DrawMeshOnTop(int handle, int material) override;
    void DrawLines(const std::vector<float>& pairs, const float rgb[3]) override;
    void DrawToolMarker(const float viewPos[3], float scale) override;
    void DrawNotice(const std::string& text) override;
    // The notice's box colour and its distance from the window's corner (pixels).
    static constexpr unsigned char NoticeRgb[3] = {240, 160, 0};
    static constexpr int NoticeMargin = 8;
    void Present() override;
    float ReadDepth(int x, int y) override;
    bool BeginStaticLayer() override;
    bool ResumeStaticLayer() override;
    void EndStaticLayer() override;
    bool DrawStaticLayer() override;

    // The next presented frame is also read back into an image.
    void CaptureNextFrame() { m_capture = true; }
    const wxImage& Captured() const { return m_captured; }
    // Line vertices sent between flushes; the pixels do not depend on it.
    void SetDrawBatch(uint32_t vertices) { m_batches = DrawBatches(vertices); }
    // Whether the scenery and program are kept in an offscreen image between
    // frames (on by default; off draws them every frame, for comparisons).
    void SetKeepStaticLayer(bool on);

private:
    void SetLights(const LightSet& lights);
    void ReadBack();
    void UseMaterial(int material);
    void DrawBatched(unsigned mode, const std::vector<DrawBatches::Call>& calls);
    bool MakeLayer();
    void ReleaseLayer();

    wxGLCanvas& m_canvas;
    wxGLContext& m_context;
    unsigned m_trailBuffer = 0;
    int m_trailSlots = 0;
    std::unordered_map<int, int> m_meshVertices; // by buffer handle
    // A line list in buffers of ChunkVertices each plus the first vertex of
    // the next, so that every segment lies in one buffer: a buffer is made
    // and filled in a short call, however long the list.
    static constexpr size_t ChunkVertices = size_t{1} << 17;
    struct LineBuffers {
        size_t vertices = 0;
        std::vector<unsigned> chunks; // 0 until first filled
    };
    std::unordered_map<int, LineBuffers> m_lines;
    int m_nextLines = 1;
    int m_width = 0, m_height = 0;
    bool m_capture = false;
    wxImage m_captured;
    GcgMaterial m_materials;
    // Large previews are handed to the renderer in parts while they are sent.
    // The trail is drawn whole: its frames are steady and parts only cost there.
    DrawBatches m_batches{8192};
    // The kept scenery and program: a framebuffer with colour and depth of
    // the window's formats, so both copy back to the window as they are.
    bool m_keepLayer = true;
    unsigned m_layerFramebuffer = 0;
    unsigned m_layerColour = 0, m_layerDepth = 0;
    int m_layerWidth = 0, m_layerHeight = 0;
    bool m_layerShown = false; // this frame
    // The notice's box as drawn last: rows bottom up, RGB.
    std::string m_noticeText;
    std::vector<unsigned char> m_noticePixels;
    int m_noticeWidth = 0, m_noticeHeight = 0;
};
