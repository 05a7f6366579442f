// Recording a 1,000,000-segment preview (--segments N for another size), uploading and drawing it at 1280 x 800
// (its first frame as the window draws it: in parts on idle calls, goal 50 ms the longest),
// a frame with a full 1,000,000-point trail, and the cost of a trail update.
#include "../interpreter/AllocationCounter.h"

#include "app/AppContext.h"
#include "foundation/Clock.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsPin.h"
#include "toolpath/PreviewRecorder.h"
#include "toolpath/gui/GCodeGrafic.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

double Ms(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

bool g_ok = true;

void Report(const char* what, double value, const char* unit, double goal)
{
    const bool ok = value <= goal;
    g_ok = g_ok && ok;
    std::printf("%-48s %10.3f %-5s (goal <= %g) %s\n", what, value, unit, goal, ok ? "ok" : "SLOW");
}

AxisVector Zigzag(int i)
{
    AxisVector v;
    v[0] = (i % 2000) * 0.05;
    v[1] = (i / 2000) * 0.5;
    v[2] = -1.0;
    return v;
}

// Draws one frame and waits until the renderer has finished it.
double FrameMs(GCodeGrafic& view)
{
    const auto t0 = Steady::now();
    view.Frames().Render(view.CurrentInputs());
    glFinish();
    return Ms(t0, Steady::now());
}

// A new preview's first frame as the window draws it, on idle calls until
// one presents: the longest call and the calls' sum, in ms.
struct IdleBuild {
    double longestMs = 0, totalMs = 0;
    int calls = 0;
};

IdleBuild IdleBuildMs(GCodeGrafic& view)
{
    IdleBuild b;
    // Past the pacing wait after the frames before.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    bool presented = false;
    const auto start = Steady::now();
    while (!presented && Ms(start, Steady::now()) < 20000) {
        const auto t0 = Steady::now();
        presented = view.Frames().IdleRender(view.CurrentInputs());
        glFinish();
        const double ms = Ms(t0, Steady::now());
        b.longestMs = std::max(b.longestMs, ms);
        b.totalMs += ms;
        ++b.calls;
    }
    return b;
}

// Nanoseconds per update on a ring of the given capacity, and the allocations made.
double UpdateNs(GCodeGrafic& view, int capacity, int64_t& allocations)
{
    TheGuiParameters().toolPathMaxLines = capacity;
    view.ResetLivePath();
    const int n = 2000000;
    const int64_t before = AllocationCount();
    const auto t0 = Steady::now();
    for (int i = 1; i <= n; ++i)
        view.UpdateActualPosition(Zigzag(i), true);
    const double ns = Ms(t0, Steady::now()) * 1e6 / n;
    allocations = AllocationCount() - before;
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    int segments = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--segments"))
            segments = std::atoi(argv[i + 1]);
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    AppContext context;
    const int names[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
    context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (auto& a : p.Axis)
            a.MaxVelocity = 100;
    });
    TheGuiParameters().optFlag = false;
    TheGuiParameters().viewMode = 0;
    TheGuiParameters().showMainObject = true;

    // Recording: the moves as the interpreter hands them over, with the settings
    // pinned as a rebuild job on its worker holds them.
    PreviewSettings settings;
    settings.defaultFeed = 20;
    PreviewRecorder recorder(settings, ToolEntries(), nullptr);
    std::unique_ptr<SettingsPin> pin = std::make_unique<SettingsPin>(context.Settings());
    auto t0 = Steady::now();
    // The program's line count is known before its preview is recorded, as
    // the session sets it: the lists are sized ahead.
    recorder.SetLineCount(segments);
    recorder.StartProgram("bench");
    for (int i = 1; i <= segments; ++i) {
        recorder.SetLine(i);
        recorder.AddLine(Zigzag(i), 20.0, false, nullptr, false);
    }
    recorder.EndProgram();
    pin.reset();
    char label[64];
    std::snprintf(label, sizeof label, "recording %d G1 segments", segments);
    Report(label, Ms(t0, Steady::now()) * 1000000.0 / segments, "ms/M", 500);
    std::unique_ptr<Preview> preview = recorder.TakePreview();
    size_t bytes = 0;
    for (const PathList& l : preview->lists)
        bytes += l.Vertices().capacity() * sizeof(PathVertex) + l.Runs().capacity() * sizeof(PathRun);
    std::printf("%-48s %10.1f bytes (%zu segments)\n", "preview memory per segment",
                static_cast<double>(bytes) / static_cast<double>(preview->SegmentCount()), preview->SegmentCount());
    // The coarser copies drawn when many segments share a pixel.
    for (size_t i = 0; i < preview->coarse.size(); ++i)
        for (const PathThinning::Level& level : preview->coarse[i])
            std::printf("  list %zu: copy at %8.4f units %12zu vertices (whole %zu)\n", i,
                        static_cast<double>(level.tolerance), level.vertices.size(),
                        preview->lists[i].Vertices().size());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxDefaultSize);
    auto* view = new GCodeGrafic(frame, Clock::System(), nullptr, wxSize(1280, 800));
    frame->SetClientSize(1280, 800);
    frame->Show();
    for (int i = 0; i < 50; ++i) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    view->EnableDrawing();
    view->Frames().Render(view->CurrentInputs()); // the first request only primes the view
    const FrameRenderer::Inputs in = view->CurrentInputs();
    std::printf("%-48s %6d x %d\n", "canvas", in.width, in.height);

    // A view that has drawn a small program before, as the program's view
    // has: the software renderer compiles its line and lighting code at the
    // first use, once for the canvas.
    {
        PreviewRecorder small(settings, ToolEntries(), nullptr);
        small.StartProgram("warm-up");
        for (int i = 1; i <= 10; ++i)
            small.AddLine(Zigzag(i), 20.0, false, nullptr, false);
        small.EndProgram();
        view->ShowPreview(small.TakePreview());
        std::printf("%-48s %10.3f ms\n", "first frame of the canvas (10 segments)", FrameMs(*view));
    }
    view->ShowPreview(std::move(preview));
    const IdleBuild first = IdleBuildMs(*view);
    Report("upload and first frame of that preview, longest idle call", first.longestMs, "ms", 50);
    std::printf("%-48s %10.3f ms    (%d idle calls)\n", "  all the calls of that frame", first.totalMs, first.calls);
    Report("next frame of that preview", FrameMs(*view), "ms", 50);
    TheGuiParameters().viewMode = 1;
    view->Frames().RequestFit();
    FrameMs(*view);
    Report("next frame, top view", FrameMs(*view), "ms", 50);
    // Zoomed in a hundredfold the whole path is drawn, most of it off screen;
    // zoomed out, coarser copies.
    for (const float zoom : {100.0f, 0.2f, 0.05f}) {
        view->Frames().View().targetScale = zoom;
        FrameMs(*view);
        std::snprintf(label, sizeof label, "next frame, top view zoomed %gx", static_cast<double>(zoom));
        std::printf("%-48s %10.3f ms\n", label, FrameMs(*view));
    }
    TheGuiParameters().viewMode = 0;

    view->ShowPreview(nullptr); // the trail alone from here
    int64_t allocSmall = 0, allocLarge = 0;
    const double small = UpdateNs(*view, 10000, allocSmall);
    const double large = UpdateNs(*view, 1000000, allocLarge);
    FrameMs(*view); // uploads the whole ring once
    for (int i = 1; i <= 25; ++i)
        view->UpdateActualPosition(Zigzag(i), false);
    Report("frame with a full 1,000,000-point trail", FrameMs(*view), "ms", 50);
    Report("trail update, ring of 10,000", small, "ns", 1000);
    Report("trail update, ring of 1,000,000", large, "ns", std::max(1000.0, 3 * small));
    Report("allocations in 4,000,000 trail updates", static_cast<double>(allocSmall + allocLarge), "", 0);

    frame->Destroy();
    wxEntryCleanup();
    return g_ok ? 0 : 1;
}
