#include "toolpath/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "toolpath/LiveToolPath.h"
#include "toolpath/RenderSink.h"
#include "toolpath/SegmentStyle.h"

FrameRenderer::FrameRenderer(RenderSink& sink, const Clock& clock, const LiveToolPath& live)
    : m_sink(sink), m_clock(clock), m_live(live), m_pacing(clock), m_scenery(sink), m_marker(sink), m_logo(sink),
      m_model(sink)
{}

FrameRenderer::~FrameRenderer()
{
    ReleaseLists();
    if (m_disposer.joinable())
        m_disposer.join();
}

void FrameRenderer::DisposeOffThread(std::shared_ptr<Preview> old)
{
    if (!old)
        return;
    // Loads are seconds apart: the one before has long finished.
    if (m_disposer.joinable())
        m_disposer.join();
    m_disposer = std::thread([p = std::move(old)]() mutable { p.reset(); });
}

void FrameRenderer::SetPreview(std::shared_ptr<Preview> preview)
{
    m_pending = std::move(preview);
    m_hasPending = true;
    // A new preview is judged by its own frames.
    m_maxRenderTime = 0;
}

bool FrameRenderer::SetToolVisible(int tool, bool visible)
{
    bool found = false;
    for (Preview* p : {m_preview.get(), m_hasPending ? m_pending.get() : nullptr})
        if (p)
            found = p->SetToolVisible(tool, visible) || found;
    ++m_previewVersion;
    return found;
}

void FrameRenderer::SetMachineCenter(const float c[3])
{
    std::copy(c, c + 3, m_machineCenter);
}

void FrameRenderer::ReleaseLists()
{
    AbandonBuild();
    for (const std::vector<int>& list : m_handles)
        for (int h : list)
            if (h != 0)
                m_sink.ReleaseLines(h);
    m_handles.clear();
}

void FrameRenderer::UploadPending()
{
    if (!m_hasPending)
        return;
    ReleaseLists();
    m_drawnPreview = nullptr;
    DisposeOffThread(std::exchange(m_preview, std::move(m_pending)));
    m_hasPending = false;
    ++m_previewVersion;
    if (!m_preview) {
        // The program is gone: the machine is shown whole.
        m_fitPending = true;
        return;
    }
    // Each copy of a list is uploaded when a frame first draws it.
    for (size_t i = 0; i < m_preview->lists.size(); ++i)
        m_handles.emplace_back(1 + (i < m_preview->coarse.size() ? m_preview->coarse[i].size() : 0), 0);
    m_view.fitToProgram = true;
    // A program of other extents is framed anew; the same one keeps the operator's view.
    if (!m_fittedValid || !SameExtents(ProgramExtents(), m_fitted))
        m_fitPending = true;
}

bool FrameRenderer::SameExtents(const ViewFit::Extents& a, const ViewFit::Extents& b)
{
    return std::equal(a.min, a.min + 3, b.min) && std::equal(a.max, a.max + 3, b.max);
}

ViewFit::Extents FrameRenderer::ProgramExtents() const
{
    ViewFit::Extents e;
    if (!m_preview)
        return e;
    // The whole program, rapids too; a program that moves at one point only, by all it draws.
    const ProgramBox& part = m_preview->box;
    const bool flat = part.Size(0) == 0 && part.Size(1) == 0 && part.Size(2) == 0;
    const ProgramBox& b = flat && !m_preview->drawn.Empty() ? m_preview->drawn : part;
    for (int i = 0; i < 3; ++i) {
        e.min[i] = b.Min(i);
        e.max[i] = b.Max(i);
    }
    return e;
}

bool FrameRenderer::ProgramSpreads() const
{
    const ProgramBox& part = m_preview->box;
    return part.Size(0) != 0 || part.Size(1) != 0 || part.Size(2) != 0;
}

ViewFit::Extents FrameRenderer::MachineExtents() const
{
    const MachineBox* b = m_scenery.Machine();
    ViewFit::Extents e;
    if (!b) {
        // Only the centre is known: the program's size about it.
        const ViewFit::Extents p = ProgramExtents();
        for (int i = 0; i < 3; ++i) {
            e.min[i] = m_machineCenter[i] - p.Size(i) / 2;
            e.max[i] = m_machineCenter[i] + p.Size(i) / 2;
        }
        return e;
    }
    e.min[0] = std::min(b->xLow, b->xHigh);
    e.max[0] = std::max(b->xLow, b->xHigh);
    e.min[1] = std::min(-b->yLowNeg, -b->yHighNeg);
    e.max[1] = std::max(-b->yLowNeg, -b->yHighNeg);
    e.min[2] = std::min(b->zLow, b->zHigh);
    e.max[2] = std::max(b->zLow, b->zHigh);
    return e;
}

float FrameRenderer::ProgramDepth() const
{
    if (!m_preview)
        return 0.0f;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = m_preview->box.Center(i) - m_machineCenter[i];
        d2 += d * d;
    }
    return 2.0f * std::sqrt(d2);
}

float FrameRenderer::ShownHeight(const Inputs& in) const
{
    if (in.height <= 0 || !(m_view.scale > 0))
        return 0;
    if (in.viewMode != ViewState::View3d)
        return static_cast<float>(in.height) / m_view.scale;
    const double halfAngle = m_view.fieldOfView * 0.017453292519943295 / 2;
    return 2 * m_view.eyeDistance * static_cast<float>(std::tan(halfAngle)) / m_view.scale;
}

float FrameRenderer::ArrowLengthFor(const Inputs& in) const
{
    // A sixth of the height shown at the view's centre.
    constexpr float Share = 1.0f / 6;
    return m_scenery.Machine() ? Share * ShownHeight(in) : 0;
}

float FrameRenderer::MarkerSizeFor(const Inputs& in) const
{
    // The tool is drawn to size until it would take a quarter of the height
    // shown: beside a small part it would hide the path.
    constexpr float Share = 1.0f / 4;
    return Share * ShownHeight(in);
}

float FrameRenderer::CoordScale() const
{
    const float model = m_scenery.ArrowModelLength();
    return model > 0 ? m_arrowLength / model : 0;
}

float FrameRenderer::PixelSize(const Inputs& in, const Mat4& camera) const
{
    if (in.height <= 0 || m_view.scale <= 0)
        return 0;
    // The flat views show one unit a pixel at scale 1.
    if (in.viewMode != ViewState::View3d)
        return 1 / m_view.scale;
    const ProgramBox& b = m_preview->box;
    const float centre[3] = {b.Center(0), b.Center(2), -b.Center(1)};
    float eye[3];
    camera.Transform(centre, eye);
    const float radius =
        std::sqrt(b.Size(0) * b.Size(0) + b.Size(1) * b.Size(1) + b.Size(2) * b.Size(2)) / 2 * m_view.scale;
    const float depth = std::max(-eye[2] - radius, m_view.nearPlane);
    const float halfAngle = m_view.fieldOfView * 0.017453292f / 2;
    return 2 * depth * std::tan(halfAngle) / static_cast<float>(in.height) / m_view.scale;
}

bool FrameRenderer::IdleRender(const Inputs& in)
{
    // A frame under way goes on at once: each call is short.
    if (!m_build.active && !m_pacing.FrameDue(m_renderTime))
        return false;
    m_animation.Step(m_pacing.AnimationStep(), in.spinMode);
    return Draw(in, true);
}

bool FrameRenderer::Render(const Inputs& in)
{
    return Draw(in, false);
}

bool FrameRenderer::Draw(const Inputs& in, bool onlyIfChanged)
{
    if (!in.shown)
        return false;
    if (!m_drawingEnabled) {
        m_sink.MakeCurrent();
        m_sink.PresentEmpty(in.width, in.height);
        return false;
    }
    if (m_firstRequest) {
        m_firstRequest = false;
        return false;
    }
    // The context is made current only for a frame that draws: the idle
    // processing asks often, mostly to find nothing changed.
    if (m_hasPending) {
        m_sink.MakeCurrent();
        UploadPending();
    }
    float toolPos[3];
    double rotaryAngle = 0.0;
    m_live.Sync(m_trail, toolPos, rotaryAngle);

    const bool hasPreview = m_preview != nullptr;
    // Without a program the machine is shown; the logo only while there is
    // neither a machine nor a trail to show.
    const bool logo = !hasPreview && m_trail.Empty() && !m_scenery.HasMachine();
    if (logo) {
        // The logo stands still: drawn again only when the view changed.
        const LogoKey key{in.width, in.height, in.viewMode, m_logo.HasModel()};
        if (onlyIfChanged && m_logoShown && !m_frameRequested && key == m_drawnLogo)
            return false;
        m_drawnLogo = key;
        m_frameRequested = false;
        m_sink.MakeCurrent();
        m_view.fieldOfView = LogoScreen::FieldOfView;
        const Mat4 projection = m_view.Projection(in.viewMode, in.width, in.height, ProgramDepth(), true);
        m_sink.BeginFrame(in.width, in.height, projection, m_logo.Lights());
        m_logoShown = true;
        if (in.width > 0 && in.height > 0)
            m_logo.Draw(static_cast<float>(in.width) / static_cast<float>(in.height), 0.0f, 0.0f);
        m_sink.Present();
        m_rendered = true;
        m_drawnValid = false;
        m_drawnPreview = nullptr;
        return true;
    }
    if (m_logoShown) {
        m_logoShown = false;
        m_fitPending = true;
    }
    // A view switched to is framed anew: the views share the pan and zoom,
    // and a flat view's mean nothing to the 3-D eye, nor the other way round.
    // Without a program the machine is framed, again when its travel changed;
    // so is a program that stays at one point: framed about that point the
    // view would cut the machine's box and shrink the work arrows at its edge.
    // So is a program whose own moves go to one point (`G0 X10 Y10`): what
    // it draws is only the way there from wherever the machine stood.
    const ViewFit::Extents machine = MachineExtents();
    const ViewFit::Extents program = hasPreview ? ProgramExtents() : machine;
    const bool framesProgram = hasPreview && !program.IsPoint() && ProgramSpreads();
    if (m_fitPending || in.viewMode != m_framedMode || (!framesProgram && !SameExtents(machine, m_framedMachine))) {
        m_fitted = program;
        m_fittedValid = hasPreview;
        m_view.Fit(in.viewMode, in.width, in.height, framesProgram ? program : machine, machine);
        m_framedMode = in.viewMode;
        m_framedMachine = machine;
        m_fitPending = false;
    }
    const float programDepth = ProgramDepth();
    const Mat4 projection = m_view.Projection(in.viewMode, in.width, in.height, programDepth, false);
    const Mat4 camera = m_view.Camera(in.viewMode, in.width, in.height);
    m_last = {projection, camera, in.width, in.height, in.viewMode, programDepth};
    m_arrowLength = ArrowLengthFor(in);

    StaticKey key;
    key.projection = projection;
    key.camera = camera;
    key.width = in.width;
    key.height = in.height;
    key.drawProgram = hasPreview && in.showMainObject && !(in.machineBusy && m_maxRenderTime > in.refreshCut);
    if (key.drawProgram && m_preview->rotaryActive) {
        // Turn the wrapped program with the drum; the reference point is on the axis.
        const float* p = m_preview->rotaryPoint;
        key.program =
            camera * Mat4::Translation(p[0], p[1], p[2]) *
            (m_preview->rotaryAxis == 3 ? Mat4::Rotation(rotaryAngle, 1, 0, 0) : Mat4::Rotation(rotaryAngle, 0, 0, 1)) *
            Mat4::Translation(-p[0], -p[1], -p[2]);
    } else
        key.program = camera;
    key.scene = in.scene;
    key.arrowLength = m_arrowLength;
    key.sceneVersion = m_scenery.Version();
    key.previewVersion = m_previewVersion;

    LiveKey live;
    std::copy(toolPos, toolPos + 3, live.toolPos);
    live.rotaryAngle = rotaryAngle;
    live.tool = m_live.ToolPosition();
    live.markerAngle = in.tangential ? static_cast<float>(live.tool[5]) : m_animation.SpinAngle();
    live.markerVersion = m_marker.Version();
    live.modelVersion = m_model.Version();
    live.workOrigin = m_scenery.WorkOrigin();
    live.foamWire = m_foamWire;
    const bool trailChanged = m_trail.NeedsFullUpload() || !m_trail.Dirty().empty();
    if (onlyIfChanged && m_drawnValid && !m_frameRequested && !trailChanged && key == m_drawnStatic &&
        live == m_drawnLive)
        return false;
    m_sink.MakeCurrent();

    m_sink.BeginFrame(in.width, in.height, projection,
                      hasPreview ? LightSet::ForPreview(m_scenery.Machine(), m_preview->box, camera) : m_logo.Lights());
    const int64_t start = m_pacing.NowMs();
    m_sink.SetModelView(camera);
    const Layer layer = ShowStaticLayer(key, in, onlyIfChanged);
    if (layer == Layer::Building)
        return false;
    const bool layered = layer == Layer::Shown;
    if (!layered)
        m_scenery.Draw(in.scene, camera, m_arrowLength);

    m_sink.UploadTrail(m_trail);
    m_trail.ClearDirty();
    TrailMirror::Span spans[2];
    const int strips = m_trail.Strips(spans);
    for (int i = 0; i < strips; ++i)
        m_sink.DrawTrail(spans[i].first, spans[i].count);

    if (!layered && key.drawProgram)
        DrawProgram(in, camera, key.program);
    if (m_foamWire.on) {
        static constexpr float Grey[3] = {0.6f, 0.6f, 0.6f};
        m_sink.DrawLines(m_foamWire.Line(live.tool), Grey);
    } else if (!m_marker.HasShapes())
        m_sink.DrawToolMarker(toolPos, m_scenery.MarkerScale(in.viewMode == ViewState::View3d));
    else
        m_marker.Draw(camera, toolPos, live.markerAngle, MarkerSizeFor(in));
    m_model.Draw(camera, live.workOrigin);
    const std::string notice = Notice();
    if (!notice.empty())
        m_sink.DrawNotice(notice);
    m_sink.Present();
    m_rendered = true;
    m_drawnValid = true;
    m_frameRequested = false;
    m_drawnStatic = key;
    m_drawnLive = live;
    m_drawnPreview = key.drawProgram ? m_preview.get() : nullptr;
    m_renderTime = m_pacing.NowMs() - start;
    if (!in.machineBusy)
        m_maxRenderTime = std::max(m_maxRenderTime, static_cast<int>(m_renderTime));
    return true;
}

bool FrameRenderer::WarmUp(const Inputs& in)
{
    // Only while no program is loaded: the kept image holds none to spoil.
    if (WarmedUp() || !m_drawingEnabled || !in.shown || in.width <= 0 || in.height <= 0 || !m_rendered || m_preview ||
        m_hasPending || m_build.active)
        return false;
    m_sink.MakeCurrent();
    ProgramBox box;
    box.Extend(AxisVector());
    const Mat4 projection = m_view.Projection(in.viewMode, in.width, in.height, 0, false);
    const Mat4 camera = m_view.Camera(in.viewMode, in.width, in.height);
    m_sink.BeginFrame(in.width, in.height, projection, LightSet::ForPreview(m_scenery.Machine(), box, camera));
    m_sink.SetModelView(camera);
    // A step a call, each a few new kinds of drawing: no call holds the GUI
    // thread long.
    const int step = m_warmStep++;
    if (step < 3) {
        const bool layered = step == 0 ? m_sink.BeginStaticLayer() : m_sink.ResumeStaticLayer();
        static constexpr float Green[3] = {0, 1, 0};
        const auto draw = [this](std::initializer_list<LineKind> kinds) {
            std::vector<PathVertex> vertices(4);
            vertices[1].x = vertices[3].x = 1;
            vertices[2].z = vertices[3].z = 1;
            const int handle = m_sink.UploadLines(vertices);
            for (LineKind kind : kinds)
                for (bool strip : {true, false})
                    m_sink.DrawRun(handle, PathRun{0, 4, strip, SegmentStyle::For(kind, false, Green)}, 0);
            m_sink.ReleaseLines(handle);
        };
        if (step == 0)
            m_scenery.Draw(in.scene, camera, ArrowLengthFor(in));
        else if (step == 1)
            draw({LineKind::Feed});
        else
            draw({LineKind::Engrave, LineKind::Rapid, LineKind::Programmed});
        if (layered)
            m_sink.EndStaticLayer();
    } else if (step == 3) {
        m_sink.DrawStaticLayer();
        // What the next frame does with the trail anyway.
        m_sink.UploadTrail(m_trail);
        if (m_trail.Slots().size() >= 2)
            m_sink.DrawTrail(0, 2);
    } else {
        const float origin[3] = {0, 0, 0};
        if (m_marker.HasShapes())
            m_marker.Draw(camera, origin, 0);
        else
            m_sink.DrawToolMarker(origin, 1);
        m_sink.DrawNotice(" ");
    }
    // The picture on screen stays: the next frame starts afresh.
    m_layerValid = false;
    return true;
}

std::string FrameRenderer::Notice() const
{
    const Preview* p = NewestPreview();
    return p ? CutNotice(*p) : std::string();
}

std::string FrameRenderer::CutNotice(const Preview& preview)
{
    if (!preview.cut)
        return {};
    const char* text = preview.cutMode == 1   ? TextMark("Preview cut: the middle is left out (limit %s lines)")
                       : preview.cutMode == 2 ? TextMark("Preview thinned: some lines are left out (limit %s lines)")
                                              : TextMark("Preview cut: only the first %s lines are shown");
    return TextCatalog::Fill(TextCatalog::Translate(text), {std::to_string(preview.cutLimit)});
}

bool FrameRenderer::StaticKey::operator==(const StaticKey& o) const
{
    auto same = [](const Mat4& a, const Mat4& b) { return std::equal(a.m, a.m + 16, b.m); };
    return same(projection, o.projection) && same(camera, o.camera) && same(program, o.program) && width == o.width &&
           height == o.height && drawProgram == o.drawProgram && scene.machine == o.scene.machine &&
           scene.simpleMachine == o.scene.simpleMachine && scene.coordSys == o.scene.coordSys &&
           arrowLength == o.arrowLength && sceneVersion == o.sceneVersion && previewVersion == o.previewVersion;
}

FrameRenderer::Layer FrameRenderer::ShowStaticLayer(const StaticKey& key, const Inputs& in, bool inParts)
{
    if (m_layerValid && key == m_layerKey && m_sink.DrawStaticLayer()) {
        AbandonBuild();
        return Layer::Shown;
    }
    m_layerValid = false;
    // Only a program not drawn before is built in parts: a view that moves
    // draws whole frames, from list copies already uploaded.
    const bool newProgram = key.drawProgram && (m_layerKey.previewVersion != key.previewVersion || m_build.active);
    if (m_build.active && !(m_build.key == key))
        AbandonBuild();
    if (m_build.active) {
        if (!m_sink.ResumeStaticLayer()) {
            AbandonBuild();
            return Layer::Direct;
        }
    } else {
        if (!m_sink.BeginStaticLayer())
            return Layer::Direct;
        m_scenery.Draw(in.scene, key.camera, key.arrowLength);
        if (newProgram)
            m_build = Build{true, key};
        else if (key.drawProgram)
            DrawProgram(in, key.camera, key.program);
    }
    if (m_build.active) {
        m_sink.SetModelView(key.program);
        bool done = BuildProgram(in);
        // A frame asked for now (an image, a tool) is finished in this call.
        while (!done && !inParts)
            done = BuildProgram(in);
        m_sink.SetModelView(key.camera);
        if (!done) {
            m_sink.EndStaticLayer();
            return Layer::Building;
        }
        m_build = Build{};
    }
    m_sink.EndStaticLayer();
    if (!m_sink.DrawStaticLayer())
        return Layer::Direct;
    m_layerKey = key;
    m_layerValid = true;
    return Layer::Shown;
}

void FrameRenderer::AbandonBuild()
{
    // A buffer left half filled must not be drawn.
    if (m_build.filling != nullptr && *m_build.filling != 0) {
        m_sink.ReleaseLines(*m_build.filling);
        *m_build.filling = 0;
    }
    m_build = Build{};
}

bool FrameRenderer::BuildProgram(const Inputs& in)
{
    Build& b = m_build;
    uint32_t budget = BuildBudget;
    const float pixel = PixelSize(in, b.key.camera);
    for (; b.list < m_preview->lists.size(); ++b.list, b.run = 0, b.offset = 0, b.uploaded = 0) {
        const PathList& l = m_preview->lists[b.list];
        if (!l.visible)
            continue;
        const size_t i = b.list;
        const int level = i < m_preview->coarse.size() ? PathThinning::Choose(m_preview->coarse[i], pixel) : -1;
        const PathThinning::Level* copy = level < 0 ? nullptr : &m_preview->coarse[i][static_cast<size_t>(level)];
        const std::vector<PathVertex>& vertices = copy ? copy->vertices : l.Vertices();
        int& handle = m_handles[i][static_cast<size_t>(level + 1)];
        if (b.filling != nullptr && b.filling != &handle) {
            // The view chose another copy of the list: the half-filled one goes.
            m_sink.ReleaseLines(*b.filling);
            *b.filling = 0;
            b.filling = nullptr;
        }
        if (handle == 0) {
            handle = m_sink.CreateLines(vertices.size());
            if (handle == 0)
                handle = m_sink.UploadLines(vertices);
            else
                b.filling = &handle;
            b.uploaded = 0;
        }
        if (b.filling == &handle) {
            while (b.uploaded < vertices.size()) {
                const size_t n = std::min<size_t>(budget, vertices.size() - b.uploaded);
                m_sink.FillLines(handle, b.uploaded, vertices.data() + b.uploaded, n);
                b.uploaded += n;
                budget -= static_cast<uint32_t>(n);
                if (budget == 0)
                    return false;
            }
            b.filling = nullptr;
        }
        const std::vector<PathRun>& runs = copy ? copy->runs : l.Runs();
        for (; b.run < runs.size(); ++b.run, b.offset = 0) {
            const PathRun& r = runs[b.run];
            // A dashed strip stays whole: its pattern runs on along the strip.
            const bool whole = r.strip && r.state.stippleFactor > 0;
            while (b.offset + (r.strip ? 1u : 0u) < r.count) {
                if (budget < 2)
                    return false;
                PathRun piece = r;
                piece.first = r.first + b.offset;
                const uint32_t left = r.count - b.offset;
                // A strip's pieces share their end vertices; lines are cut between pairs.
                piece.count = whole ? left : std::min(left, r.strip ? budget : budget & ~1u);
                m_sink.DrawRun(handle, piece, l.material);
                b.offset += r.strip && piece.count < left ? piece.count - 1 : piece.count;
                budget -= std::min(budget, piece.count);
            }
        }
    }
    return true;
}

void FrameRenderer::DrawProgram(const Inputs& in, const Mat4& camera, const Mat4& program)
{
    m_sink.SetModelView(program);
    const float pixel = PixelSize(in, camera);
    for (size_t i = 0; i < m_preview->lists.size(); ++i) {
        const PathList& l = m_preview->lists[i];
        if (!l.visible)
            continue;
        const int level = i < m_preview->coarse.size() ? PathThinning::Choose(m_preview->coarse[i], pixel) : -1;
        const PathThinning::Level* copy = level < 0 ? nullptr : &m_preview->coarse[i][static_cast<size_t>(level)];
        int& handle = m_handles[i][static_cast<size_t>(level + 1)];
        if (handle == 0)
            handle = m_sink.UploadLines(copy ? copy->vertices : l.Vertices());
        const std::vector<PathRun>& runs = copy ? copy->runs : l.Runs();
        for (const PathRun& r : runs)
            m_sink.DrawRun(handle, r, l.material);
    }
    m_sink.SetModelView(camera);
}
