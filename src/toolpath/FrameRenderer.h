#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "toolpath/FoamWire.h"
#include "toolpath/LoadedModel.h"
#include "toolpath/LogoScreen.h"
#include "toolpath/Preview.h"
#include "toolpath/RedrawPacing.h"
#include "toolpath/Scenery.h"
#include "toolpath/ShapeMarker.h"
#include "toolpath/TrailMirror.h"
#include "toolpath/ViewAnimation.h"
#include "toolpath/ViewState.h"

class Clock;
class LiveToolPath;
class RenderSink;

// Builds the frames of the tool-path view through a sink, paced on a clock:
// the program lists, the live trail and the tool marker. Runs on the GUI
// thread; the preview arrives finished and replaces the old one at the next
// frame, which keeps showing until then.
class FrameRenderer {
public:
    // The matrices of the last program frame, for the mouse to act on.
    struct LastFrame {
        Mat4 projection, camera;
        int width = 0, height = 0;
        int viewMode = ViewState::View3d;
        float programDepth = 0; // as the projection took it
    };

    // What a frame depends on besides the preview and the trail.
    struct Inputs {
        bool shown = true;
        int width = 0, height = 0;
        int viewMode = ViewState::View3d;
        bool showMainObject = true;
        int refreshCut = 0; // ms; slower previews are hidden while the machine runs
        bool machineBusy = false;
        Scenery::Shown scene;
        int spinMode = ViewAnimation::SpinOff; // how the spindle turns the tool marker
        bool tangential = false;               // the tool turns with the C axis instead
    };

    FrameRenderer(RenderSink& sink, const Clock& clock, const LiveToolPath& live);
    ~FrameRenderer();

    void EnableDrawing() { m_drawingEnabled = true; }
    // A finished preview: it is recorded on a worker and handed over whole,
    // so frames drawn meanwhile show the one before.
    void SetPreview(std::shared_ptr<Preview> preview);
    // The preview handed over last, also before the frame that uploads it.
    const Preview* NewestPreview() const { return m_hasPending ? m_pending.get() : m_preview.get(); }
    // Shows or hides the paths of one tool; false when the preview has none.
    bool SetToolVisible(int tool, bool visible);

    // Applies the pacing rule, then draws a frame if anything it shows
    // changed; true when a frame was presented. An unchanged view is not
    // drawn again, however long it stands: the window keeps its picture.
    bool IdleRender(const Inputs& in);
    // As an idle call, but without waiting for the pacing: for a preview just
    // handed over, whose first part need not wait for the next idle call.
    bool RenderChanges(const Inputs& in) { return Draw(in, true); }
    // Draws a frame whether or not anything changed.
    bool Render(const Inputs& in);
    // Once, while no program is loaded, over a few calls: draws a few lines of
    // every look with the program's lights into the kept image, the trail
    // and the marker, and presents nothing. A software renderer builds its
    // code for each new kind of drawing on first use, which took a quarter
    // of a second from the first frame of the first program; here it is paid
    // at start-up. False when there was nothing to do.
    bool WarmUp(const Inputs& in);
    bool WarmedUp() const { return m_warmStep >= WarmSteps; }
    // The next idle frame draws even when nothing changed (the window was
    // uncovered, say, and lost its picture).
    void RequestFrame() { m_frameRequested = true; }

    // A new program's first frame is drawn into the kept image over several
    // idle calls, so that no call holds the GUI thread long; meanwhile the
    // window keeps its last picture. True while such a frame is under way:
    // the caller asks for the next idle call soon.
    bool Building() const { return m_build.active; }
    // Vertices drawn or uploaded a call while building: a software renderer
    // takes about a microsecond a vertex, and the main timer must not wait
    // for a call more than a fraction of its period.
    static constexpr uint32_t BuildBudget = 20000;
    bool HasRendered() const { return m_rendered; }
    // The preview the last presented frame drew; null when it drew none.
    const Preview* DrawnPreview() const { return m_drawnPreview; }
    bool LogoShown() const { return m_logoShown; }
    int GetRenderTime() const { return static_cast<int>(m_renderTime); }
    int MaxRenderTime() const { return m_maxRenderTime; }
    ViewState& View() { return m_view; }
    const LastFrame& Last() const { return m_last; }
    // Asks the next program frame to fit the view.
    void RequestFit() { m_fitPending = true; }
    void SetMachineCenter(const float c[3]);
    // A foam cutter shows its wire instead of a tool shape.
    void SetFoamWire(const FoamWire& wire) { m_foamWire = wire; }
    // Length of the coordinate arrows in the last frame (view units): a
    // share of the height the view shows about its centre, so that they keep
    // their size on screen as the view zooms and neither hide a small part
    // nor vanish beside a large machine; 0 until the machine is known.
    float ArrowLength() const { return m_arrowLength; }
    // The arrow model's scale that gives that length; 0 without a model.
    float CoordScale() const;
    // The machine box, keep-out frame, coordinate arrows and surface.
    Scenery& Scene() { return m_scenery; }
    // The tool shapes and the tool in use.
    ShapeMarker& Marker() { return m_marker; }
    LogoScreen& Logo() { return m_logo; }
    LoadedModel& Model() { return m_model; }
    const LoadedModel& Model() const { return m_model; }
    const ViewAnimation& Animation() const { return m_animation; }
    // What the view says over the program (the preview handed over last):
    // that it leaves part of the program out; empty when it shows all of it.
    std::string Notice() const;
    static std::string CutNotice(const Preview& preview);

private:
    // Everything the scenery and program part of a frame depends on.
    struct StaticKey {
        Mat4 projection, camera, program;
        int width = 0, height = 0;
        bool drawProgram = false;
        Scenery::Shown scene;
        float arrowLength = 0;
        unsigned sceneVersion = 0;
        uint64_t previewVersion = 0;
        bool operator==(const StaticKey& o) const;
    };

    // What the frame shows on top of the static layer.
    struct LiveKey {
        float toolPos[3] = {0, 0, 0};
        double rotaryAngle = 0;
        AxisVector tool;
        float markerAngle = 0;
        unsigned markerVersion = 0, modelVersion = 0;
        XyzVector workOrigin;
        FoamWire foamWire;
        bool operator==(const LiveKey&) const = default;
    };

    enum class Layer { Shown, Direct, Building };

    bool Draw(const Inputs& in, bool onlyIfChanged);
    void UploadPending();
    // Frees a replaced preview on a thread of its own: a million-line
    // program's arrays take tens of milliseconds to give back.
    void DisposeOffThread(std::shared_ptr<Preview> old);
    // Puts the scenery and the program on the screen from the sink's kept
    // image, drawing that again only when key differs from the kept one;
    // Direct when the sink keeps no image (then they are drawn directly),
    // Building while a new program is drawn into it in parts (inParts).
    Layer ShowStaticLayer(const StaticKey& key, const Inputs& in, bool inParts);
    // Draws the next part of the program into the kept image; true when all is drawn.
    bool BuildProgram(const Inputs& in);
    void AbandonBuild();
    void DrawProgram(const Inputs& in, const Mat4& camera, const Mat4& program);
    void ReleaseLists();
    float ProgramDepth() const;
    // The drawn program's extents, and the machine's (the program's without a machine).
    ViewFit::Extents ProgramExtents() const;
    // The program's own moves, not the way to its first point, span a length.
    bool ProgramSpreads() const;
    ViewFit::Extents MachineExtents() const;
    static bool SameExtents(const ViewFit::Extents& a, const ViewFit::Extents& b);
    // The height the view shows about its centre (view units); 0 unknown.
    float ShownHeight(const Inputs& in) const;
    float ArrowLengthFor(const Inputs& in) const;
    // The largest size the tool marker is drawn at.
    float MarkerSizeFor(const Inputs& in) const;
    // View units a pixel where the program comes nearest the eye.
    float PixelSize(const Inputs& in, const Mat4& camera) const;

    RenderSink& m_sink;
    const Clock& m_clock;
    const LiveToolPath& m_live;
    RedrawPacing m_pacing;
    ViewState m_view;
    LastFrame m_last;
    TrailMirror m_trail;
    Scenery m_scenery;
    ShapeMarker m_marker;
    LogoScreen m_logo;
    LoadedModel m_model;
    ViewAnimation m_animation;
    std::shared_ptr<Preview> m_preview;
    std::shared_ptr<Preview> m_pending;
    std::thread m_disposer; // frees the preview replaced last
    bool m_hasPending = false;
    uint64_t m_previewVersion = 0; // a new preview or a tool shown or hidden
    StaticKey m_layerKey;
    bool m_layerValid = false;
    // The kept image drawn part by part: where the next call goes on.
    struct Build {
        bool active = false;
        StaticKey key;
        size_t list = 0, run = 0;
        uint32_t offset = 0;    // vertices of the run drawn
        size_t uploaded = 0;    // vertices of the list's buffer filled
        int* filling = nullptr; // the handle being filled, not yet drawable
    };
    Build m_build;
    std::vector<std::vector<int>> m_handles; // per list: the whole list, then its coarser copies
    float m_machineCenter[3] = {0, 0, 0};
    FoamWire m_foamWire;
    float m_arrowLength = 0;
    bool m_drawingEnabled = false;
    static constexpr int WarmSteps = 5;
    int m_warmStep = 0; // the warm-up's next step
    bool m_firstRequest = true;
    bool m_rendered = false;
    bool m_logoShown = false;
    // What the last logo frame was drawn for.
    struct LogoKey {
        int width = 0, height = 0, viewMode = -1;
        bool model = false;
        bool operator==(const LogoKey&) const = default;
    };
    LogoKey m_drawnLogo;
    bool m_fitPending = false;
    // The program extents the view was framed for last.
    ViewFit::Extents m_fitted;
    bool m_fittedValid = false;
    int m_framedMode = -1;            // the view mode framed last
    ViewFit::Extents m_framedMachine; // the machine's extents at the last fit
    // The keys of the last program frame; unset after a logo frame.
    bool m_drawnValid = false;
    bool m_frameRequested = false;
    StaticKey m_drawnStatic;
    LiveKey m_drawnLive;
    const Preview* m_drawnPreview = nullptr;
    int64_t m_renderTime = 0;
    int m_maxRenderTime = 0;
};
