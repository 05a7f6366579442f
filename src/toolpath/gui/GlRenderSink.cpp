// Draws the parts of a frame with OpenGL's fixed-function pipeline, mostly from vertices kept in
// buffer objects. BeginFrame sets size, projection, lights and default state; the draw methods
// then put back lighting, depth test and buffer binding, because the next one relies on them.
// Scenery and program can go into an offscreen layer, opened by BeginStaticLayer or
// ResumeStaticLayer and closed by EndStaticLayer; DrawStaticLayer copies it to the window before
// the trail is drawn. Present ends the frame. The define has to precede the GL headers, which
// declare the buffer functions only with it.
#define GL_GLEXT_PROTOTYPES 1
#include "toolpath/gui/GlRenderSink.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/glcanvas.h>
#include <wx/settings.h>

#include "foundation/LogMessage.h"
#include "toolpath/TrailMirror.h"

namespace {
// OpenGL multiplies a light position by the model-view matrix current at this call, so the caller
// loads the lights' matrix first.
void SetLight(GLenum light, const float ambient[4], const float diffuse[4], const float specular[4],
              const float position[4])
{
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_POSITION, position);
    glEnable(light);
}

// The binding goes back to 0 because DrawLines passes a plain memory pointer, which would be taken
// for an offset while a buffer is bound.
int UploadStatic(const void* data, size_t bytes)
{
    GLuint id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return static_cast<int>(id);
}

// While a buffer is bound, the vertex pointer calls read their pointer argument as a byte offset
// into it.
const void* Offset(size_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}
} // namespace

GlRenderSink::GlRenderSink(wxGLCanvas& canvas, wxGLContext& context) : m_canvas(canvas), m_context(context)
{}

GlRenderSink::~GlRenderSink()
{
    if (m_trailBuffer == 0 && m_layerFramebuffer == 0)
        return;
    m_canvas.SetCurrent(m_context);
    if (m_trailBuffer != 0)
        glDeleteBuffers(1, &m_trailBuffer);
    ReleaseLayer();
}

void GlRenderSink::MakeCurrent()
{
    m_canvas.SetCurrent(m_context);
}

void GlRenderSink::PresentEmpty(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFlush();
    m_canvas.SwapBuffers();
}

// The scene's matrix is saved around the light positions and restored. Enabled lights stay on
// across frames, so each branch turns off those of the other; light 0 serves both.
void GlRenderSink::SetLights(const LightSet& lights)
{
    static constexpr float Black[4] = {0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(lights.modelView.m);
    const float a0[4] = {0.7f, 0.7f, 0.7f, 1}, p0[4] = {0, 1, 1, 0};
    SetLight(GL_LIGHT0, a0, a0, Black, p0);
    if (lights.preview) {
        const float a1[4] = {0.2f, 0.2f, 0.2f, 1}, d1[4] = {0.5f, 0.5f, 0.5f, 1}, s1[4] = {1, 1, 1, 1};
        SetLight(GL_LIGHT1, a1, d1, s1, lights.light1);
        const float d2[4] = {0.7f, 0.7f, 0.8f, 1}, s2[4] = {0.9f, 0.9f, 1, 1};
        SetLight(GL_LIGHT2, Black, d2, s2, lights.light2);
        glDisable(GL_LIGHT6);
    } else {
        const float a6[4] = {0.2f, 0.2f, 0.4f, 1}, d6[4] = {0.4f, 0.4f, 0.7f, 1}, s6[4] = {0.9f, 0.9f, 0.9f, 1};
        SetLight(GL_LIGHT6, a6, d6, s6, lights.light6);
        glDisable(GL_LIGHT1);
        glDisable(GL_LIGHT2);
    }
    glPopMatrix();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

void GlRenderSink::BeginFrame(int width, int height, const Mat4& projection, const LightSet& lights)
{
    m_width = width;
    m_height = height;
    m_batches.Reset();
    m_layerShown = false;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    // A scaling model-view matrix would otherwise change the length of the normals and with it the
    // brightness.
    glEnable(GL_NORMALIZE);
    glLineWidth(1);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    SetLights(lights);
    glEnable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderSink::SetModelView(const Mat4& modelView)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView.m);
}

int GlRenderSink::UploadLines(const std::vector<PathVertex>& vertices)
{
    const int handle = CreateLines(vertices.size());
    FillLines(handle, 0, vertices.data(), vertices.size());
    return handle;
}

// Only reserves the handle and the chunk list; FillLines makes the buffers. The count rounds up:
// 131072 vertices give one chunk, 131073 give two, 0 give none. Line handles are a running number,
// mesh handles are buffer names, so the two must not be mixed.
int GlRenderSink::CreateLines(size_t vertices)
{
    const int handle = m_nextLines++;
    LineBuffers& lines = m_lines[handle];
    lines.vertices = vertices;
    lines.chunks.assign((vertices + ChunkVertices - 1) / ChunkVertices, 0);
    return handle;
}

// A list can be filled part by part; what exceeds the size given to CreateLines is cut off. Vertex
// 131072 is stored twice, last in chunk 0 and first in chunk 1: a fill from there starts at chunk
// (131072 - 1) / 131072 = 0 and writes both copies, one from 131073 starts at chunk 1.
void GlRenderSink::FillLines(int handle, size_t first, const PathVertex* vertices, size_t count)
{
    const auto found = m_lines.find(handle);
    if (found == m_lines.end())
        return;
    LineBuffers& lines = found->second;
    const size_t end = std::min(first + count, lines.vertices);
    // The first vertex of a chunk is also the last of the chunk before.
    for (size_t k = first > 0 ? (first - 1) / ChunkVertices : 0; k < lines.chunks.size(); ++k) {
        const size_t from = k * ChunkVertices;
        const size_t to = std::min(from + ChunkVertices + 1, lines.vertices);
        if (from >= end)
            break;
        const size_t a = std::max(first, from), b = std::min(end, to);
        if (a >= b)
            continue;
        if (lines.chunks[k] == 0) {
            GLuint id = 0;
            glGenBuffers(1, &id);
            glBindBuffer(GL_ARRAY_BUFFER, id);
            // The storage gets the chunk's full size with undefined contents, so a range may be
            // drawn only after it was filled.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>((to - from) * sizeof(PathVertex)), nullptr,
                         GL_STATIC_DRAW);
            lines.chunks[k] = id;
        } else
            glBindBuffer(GL_ARRAY_BUFFER, lines.chunks[k]);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((a - from) * sizeof(PathVertex)),
                        static_cast<GLsizeiptr>((b - a) * sizeof(PathVertex)), vertices + (a - first));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlRenderSink::ReleaseLines(int handle)
{
    const auto found = m_lines.find(handle);
    if (found == m_lines.end())
        return;
    for (GLuint id : found->second.chunks)
        if (id != 0)
            glDeleteBuffers(1, &id);
    m_lines.erase(found);
}

// Lighting is switched on because a material has no effect without it. Shininess is scaled to
// OpenGL's range up to 128, so 0.25 becomes 32.
void GlRenderSink::UseMaterial(int material)
{
    const GcgMaterial::Entry& m = m_materials.Get(material);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess * 128);
}

// The handle is the buffer's own name; the vertex count is kept beside it for DrawMesh.
int GlRenderSink::UploadMesh(const std::vector<MeshVertex>& triangles)
{
    const int id = UploadStatic(triangles.data(), triangles.size() * sizeof(MeshVertex));
    m_meshVertices[id] = static_cast<int>(triangles.size());
    return id;
}

void GlRenderSink::ReleaseMesh(int handle)
{
    m_meshVertices.erase(handle);
    const GLuint id = static_cast<GLuint>(handle);
    glDeleteBuffers(1, &id);
}

void GlRenderSink::DrawMesh(int handle, int material)
{
    const auto found = m_meshVertices.find(handle);
    if (found == m_meshVertices.end())
        return;
    UseMaterial(material);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(handle));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), Offset(offsetof(MeshVertex, x)));
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), Offset(offsetof(MeshVertex, nx)));
    glDrawArrays(GL_TRIANGLES, 0, found->second);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// With the depth test off no depth is written either, so what is drawn later can cover this mesh
// and ReadDepth still gives the depth behind it.
void GlRenderSink::DrawMeshOnTop(int handle, int material)
{
    glDisable(GL_DEPTH_TEST);
    DrawMesh(handle, material);
    glEnable(GL_DEPTH_TEST);
}

// Reads straight from memory, three floats a vertex: 18 floats make 6 vertices, so 3 lines. No
// array buffer may be bound here.
void GlRenderSink::DrawLines(const std::vector<float>& pairs, const float rgb[3])
{
    if (pairs.empty())
        return;
    glDisable(GL_LIGHTING);
    glColor3fv(rgb);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, pairs.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pairs.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
}

void GlRenderSink::DrawBatched(unsigned mode, const std::vector<DrawBatches::Call>& calls)
{
    for (const DrawBatches::Call& c : calls) {
        glDrawArrays(mode, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count));
        if (c.flushAfter)
            glFlush();
    }
}

// Goes by the vertices at which segments start. A strip from 131070 with 5 segments has starts
// 131070 to 131074: chunk 0 draws the first two with 3 vertices, ending on the shared 131072, and
// chunk 1 the other three with 4 vertices, so no segment is lost or drawn twice.
void GlRenderSink::DrawRun(int handle, const PathRun& run, int material)
{
    const auto found = m_lines.find(handle);
    if (found == m_lines.end() || run.SegmentCount() == 0)
        return;
    const LineBuffers& lines = found->second;
    const DrawState& s = run.state;
    if (s.lit) {
        UseMaterial(material);
    } else {
        glDisable(GL_LIGHTING);
        glColor3fv(s.rgb);
    }
    if (s.stippleFactor > 0) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(s.stippleFactor, s.stipplePattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // A segment is drawn from the chunk its first vertex is in.
    const size_t step = run.strip ? 1 : 2;
    const size_t firstStart = run.first;
    const size_t lastStart = run.first + (run.SegmentCount() - 1) * step;
    for (size_t k = firstStart / ChunkVertices; k <= lastStart / ChunkVertices && k < lines.chunks.size(); ++k) {
        const size_t from = k * ChunkVertices;
        size_t a = std::max(firstStart, from);
        // With pairs 1-2, 3-4 and so on, vertex 131072 at the head of chunk 1 ends a pair that
        // chunk 0 draws, so a moves on to 131073.
        a += (a - firstStart) % step; // separate lines start on a pair
        const size_t b = std::min(lastStart, from + ChunkVertices - 1);
        if (a > b || lines.chunks[k] == 0)
            continue;
        const size_t startCount = (b - a) / step + 1;
        const auto count = static_cast<uint32_t>(run.strip ? startCount + 1 : startCount * 2);
        glBindBuffer(GL_ARRAY_BUFFER, lines.chunks[k]);
        glVertexPointer(3, GL_FLOAT, sizeof(PathVertex), Offset(offsetof(PathVertex, x)));
        glNormalPointer(GL_BYTE, sizeof(PathVertex), Offset(offsetof(PathVertex, nx)));
        DrawBatched(run.strip ? GL_LINE_STRIP : GL_LINES,
                    m_batches.Split(static_cast<uint32_t>(a - from), count, run.strip, s.stippleFactor > 0));
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
}

// Sends only the changed spans where it can. A new buffer has no storage yet; m_trailSlots starts
// at 0, so a trail with slots takes the full path first and later partial writes find their
// storage.
void GlRenderSink::UploadTrail(const TrailMirror& trail)
{
    const int slots = static_cast<int>(trail.Slots().size());
    if (m_trailBuffer == 0)
        glGenBuffers(1, &m_trailBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_trailBuffer);
    if (trail.NeedsFullUpload() || slots != m_trailSlots) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(slots * sizeof(TrailPoint)), trail.Slots().data(),
                     GL_DYNAMIC_DRAW);
        m_trailSlots = slots;
    } else {
        for (const TrailMirror::Span& s : trail.Dirty())
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(s.first * sizeof(TrailPoint)),
                            static_cast<GLsizeiptr>(s.count * sizeof(TrailPoint)), &trail.Slots()[s.first]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// first and count are in slots of the uploaded buffer. A strip of one vertex draws nothing, so a
// single position becomes a point.
void GlRenderSink::DrawTrail(int first, int count)
{
    if (m_trailBuffer == 0 || count <= 0)
        return;
    glDisable(GL_LIGHTING);
    glBindBuffer(GL_ARRAY_BUFFER, m_trailBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TrailPoint), Offset(offsetof(TrailPoint, x)));
    glColorPointer(3, GL_FLOAT, sizeof(TrailPoint), Offset(offsetof(TrailPoint, r)));
    // Over the kept program the trail must win the equal depths it won when
    // it was drawn first. Its strip is cut apart from the program's lines,
    // so their depths differ in the last bits: a hair nearer, it wins those too.
    if (m_layerShown)
        glDepthFunc(GL_LEQUAL);
    // A depth of 0.5 becomes 0.49995. The full range has to come back, or later draws would be
    // shifted as well.
    glDepthRange(0, 0.9999);
    glDrawArrays(count == 1 ? GL_POINTS : GL_LINE_STRIP, first, count);
    glDepthRange(0, 1);
    glDepthFunc(GL_LESS);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_LIGHTING);
}

// The box is rendered anew only when the text differs from the last one; otherwise the kept pixels
// are copied to the upper left of the window.
void GlRenderSink::DrawNotice(const std::string& text)
{
    if (m_width <= 0 || m_height <= 0 || text.empty())
        return;
    if (text != m_noticeText) {
        // The toolkit sets the text into a bitmap once; frames copy its pixels.
        m_noticeText = text;
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
        wxBitmap probe(1, 1);
        wxMemoryDC measure(probe);
        measure.SetFont(font);
        const wxString label = wxString::FromUTF8(text);
        const wxSize extent = measure.GetTextExtent(label);
        measure.SelectObject(wxNullBitmap);
        const int pad = 6;
        wxBitmap bitmap(extent.x + 2 * pad, extent.y + 2 * pad, 24);
        {
            // The inner block ends this drawing context, and so releases the bitmap, before the
            // bitmap is converted.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(NoticeRgb[0], NoticeRgb[1], NoticeRgb[2])));
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(label, pad, pad);
        }
        const wxImage image = bitmap.ConvertToImage();
        m_noticeWidth = image.GetWidth();
        m_noticeHeight = image.GetHeight();
        // The rows are turned over because glDrawPixels starts with the lowest one.
        m_noticePixels.resize(static_cast<size_t>(m_noticeWidth) * m_noticeHeight * 3);
        for (int row = 0; row < m_noticeHeight; ++row)
            std::copy_n(image.GetData() + static_cast<size_t>(m_noticeHeight - 1 - row) * m_noticeWidth * 3,
                        m_noticeWidth * 3, m_noticePixels.data() + static_cast<size_t>(row) * m_noticeWidth * 3);
    }
    // Window pixels: a flat projection for the raster position, no depth test.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, m_width, 0, m_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // y counts from the bottom: in a window 600 high, a box of 30 starts at 562 and ends 8 below
    // the top edge. In one 20 high, y is 0 and the lowest 20 rows show.
    const int x = NoticeMargin, y = std::max(0, m_height - NoticeMargin - m_noticeHeight);
    glRasterPos2i(x, y);
    // Rows are stored without padding: 101 pixels take 303 bytes, where the default alignment of 4
    // would step 304.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cut to the window: a raster position outside it would drop the whole box.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_noticeWidth);
    glDrawPixels(std::min(m_noticeWidth, m_width - x), std::min(m_noticeHeight, m_height - y), GL_RGB, GL_UNSIGNED_BYTE,
                 m_noticePixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Uses the current model-view matrix. At scale 2 the upright is 20 long and the crossbars at its
// top reach 6 to each side.
void GlRenderSink::DrawToolMarker(const float viewPos[3], float scale)
{
    // An upright cross until tool shapes are drawn: the tip sits on the position.
    const float x = viewPos[0], y = viewPos[1], z = viewPos[2];
    const float h = 10.0f * scale, w = 3.0f * scale;
    const float lines[] = {x, y, z, x, y + h, z, x - w, y + h, z, x + w, y + h, z, x, y + h, z - w, x, y + h, z + w};
    static constexpr float Grey[3] = {0.6f, 0.6f, 0.6f};
    DrawLines(std::vector<float>(std::begin(lines), std::end(lines)), Grey);
}

// Reads the back buffer, so it has to run before the swap, which leaves that buffer undefined.
void GlRenderSink::ReadBack()
{
    if (m_width <= 0 || m_height <= 0)
        return;
    std::vector<unsigned char> rgb(static_cast<size_t>(m_width) * m_height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    wxImage image(m_width, m_height);
    unsigned char* out = image.GetData();
    // The graphics library counts rows from the bottom.
    for (int row = 0; row < m_height; ++row)
        std::copy_n(&rgb[static_cast<size_t>(m_height - 1 - row) * m_width * 3], m_width * 3,
                    out + static_cast<size_t>(row) * m_width * 3);
    m_captured = image;
}

// y counts from the top: 0 in a window 600 high reads row 599. Outside the frame, and before the
// first one, the answer is 1, the far plane.
float GlRenderSink::ReadDepth(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 1.0f;
    MakeCurrent();
    float depth = 1.0f;
    glReadPixels(x, m_height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

void GlRenderSink::Present()
{
    glFlush();
    if (m_capture) {
        m_capture = false;
        glFinish();
        ReadBack();
    }
    m_canvas.SwapBuffers();
}

// Turning it on again also allows a new try after a failure switched the layer off;
// BeginStaticLayer then makes the buffers.
void GlRenderSink::SetKeepStaticLayer(bool on)
{
    m_keepLayer = on;
    if (!on && m_layerFramebuffer != 0) {
        MakeCurrent();
        ReleaseLayer();
    }
}

// The delete call ignores name 0, so a half-made layer can be released too. A size of 0 keeps
// later size checks from matching.
void GlRenderSink::ReleaseLayer()
{
    if (m_layerFramebuffer != 0)
        glDeleteFramebuffers(1, &m_layerFramebuffer);
    const GLuint buffers[2] = {m_layerColour, m_layerDepth};
    if (m_layerColour != 0 || m_layerDepth != 0)
        glDeleteRenderbuffers(2, buffers);
    m_layerFramebuffer = m_layerColour = m_layerDepth = 0;
    m_layerWidth = m_layerHeight = 0;
}

bool GlRenderSink::MakeLayer()
{
    // Deleting a framebuffer that is bound returns the binding to the window, whose depth and
    // stencil bits are asked for next.
    ReleaseLayer();
    // The depth copy needs the window's own depth format.
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // 24 depth and 8 stencil bits give the packed format, which is attached below as depth and
    // stencil together; 24 and 0 give plain 24 bit depth.
    const GLenum depthFormat = stencilBits > 0   ? GL_DEPTH24_STENCIL8
                               : depthBits >= 32 ? GL_DEPTH_COMPONENT32
                               : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                                 : GL_DEPTH_COMPONENT16;
    glGenFramebuffers(1, &m_layerFramebuffer);
    glGenRenderbuffers(1, &m_layerColour);
    glGenRenderbuffers(1, &m_layerDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_layerColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_layerDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_layerFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_layerColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, m_layerDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        ReleaseLayer();
        return false;
    }
    m_layerWidth = m_width;
    m_layerHeight = m_height;
    return true;
}

// On true, drawing goes into the emptied layer until EndStaticLayer; on false the window stays the
// target. The buffers are remade when the frame size has changed.
bool GlRenderSink::BeginStaticLayer()
{
    if (!m_keepLayer || m_width <= 0 || m_height <= 0)
        return false;
    if ((m_layerFramebuffer == 0 || m_layerWidth != m_width || m_layerHeight != m_height) && !MakeLayer()) {
        LogMessage(Log3DGraphics | LogError, "Grafic: no offscreen buffer, the program is drawn every frame");
        // Switched off so that the following frames do not try and log again.
        m_keepLayer = false;
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_layerFramebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Neither clears nor makes buffers, so new parts add to what the layer holds; false when no layer
// of this frame's size exists.
bool GlRenderSink::ResumeStaticLayer()
{
    if (!m_keepLayer || m_layerFramebuffer == 0 || m_layerWidth != m_width || m_layerHeight != m_height)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_layerFramebuffer);
    return true;
}

void GlRenderSink::EndStaticLayer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Overwrites the window's colour and depth, so it must come before anything drawn straight into
// the window. With the depth copied, the kept program hides later draws as if it had been drawn in
// this frame.
bool GlRenderSink::DrawStaticLayer()
{
    if (m_layerFramebuffer == 0 || m_layerWidth != m_width || m_layerHeight != m_height)
        return false;
    // Errors left by earlier calls would be blamed on the copy. The limit ends the loop even if an
    // error is reported each time.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_layerFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        LogMessage(Log3DGraphics | LogError, "Grafic: offscreen copy refused, the program is drawn every frame");
        ReleaseLayer();
        m_keepLayer = false;
        return false;
    }
    m_layerShown = true;
    return true;
}
