// Times of the program row view on a large program, the text editor on a
// program at the edit limit's scale, and a full-screen plot paint.
#include "foundation/Clock.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/TextControl.h"
#include "widgets/gui/ProgramRowView.h"
#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/mpFX.h"
#include "widgets/gui/mpFXYVector.h"
#include "widgets/gui/mpScaleX.h"
#include "widgets/gui/mpScaleY.h"
#include "widgets/gui/mpWindow.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double Ms(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

long RssKb()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

void WriteProgram(const std::string& path, int lines)
{
    std::ofstream out(path, std::ios::binary);
    char buf[96];
    for (int i = 1; i <= lines; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "N%d G1 X%.3f Y%.3f F1200 (pass %d)\n", i, (i % 2000) * 0.05,
                                    (i / 2000) * 0.5, i / 2000);
        out.write(buf, n);
    }
}

// The drawing of a paint, into an off-screen bitmap of the window's size
// (the X server's own compositing is not counted). One bitmap serves every
// paint, as the window's own paint buffer would.
template <typename W> double DrawMs(W* w)
{
    const wxSize size = w->GetClientSize();
    static wxBitmap bitmap;
    if (!bitmap.IsOk() || bitmap.GetSize() != size)
        bitmap.Create(size);
    wxMemoryDC dc(bitmap);
    const auto t0 = Steady::now();
    w->Draw(dc, size);
    return Ms(t0, Steady::now());
}

double PaintMs(wxWindow* w)
{
    const auto t0 = Steady::now();
    w->Refresh(false);
    w->Update();
    return Ms(t0, Steady::now());
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void Report(const char* what, double value, const char* unit, double goal)
{
    std::printf("%-44s %10.2f %-3s (goal <= %g) %s\n", what, value, unit, goal, value <= goal ? "ok" : "SLOW");
}

class Line : public mpFX {
public:
    explicit Line(double a) : m_a(a) {}
    double GetY(double x) override { return std::sin(x * m_a); }

private:
    double m_a;
};

} // namespace

int main(int argc, char** argv)
{
    int lines = 10000000;
    std::string tmp = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--lines") && i + 1 < argc)
            lines = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--tmp") && i + 1 < argc)
            tmp = argv[++i];
    }
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1; // our own options are not the toolkit's
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1920, 1080));
    frame->Show();

    const std::string path = tmp + "/widgets_bench.nc";
    {
        // The toolkit's one-off costs (fonts, glyph caches, the paint
        // bitmap) are paid here, so the figures below are the view's own.
        WriteProgram(path, 100);
        auto small = std::make_shared<TextControl>();
        auto* warm = new ProgramRowView(frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
        warm->SetText(small, small->LoadFile(path), 100);
        DrawMs(warm);
        warm->Destroy();
        wxTheApp->ProcessIdle();
    }
    WriteProgram(path, lines);
    const long rssBefore = RssKb();
    // The display loads on a worker; this loop is the GUI thread, and its
    // longest turn is the longest time the GUI could not answer.
    UiMessageQueue queue;
    auto* display = new RichTextDisplay(frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
    display->BindLoader(queue, Clock::System());
    display->SetEditLimit(1000000);
    auto t0 = Steady::now();
    display->LoadFile(path, false);
    double stall = Ms(t0, Steady::now());
    long rssLoaded = 0;
    while (display->IsLoading()) {
        const auto turn = Steady::now();
        wxTheApp->ProcessPendingEvents();
        if (queue.Pending() > 0) {
            rssLoaded = RssKb(); // the text is loaded, the view not made yet
            queue.Drain([](UiMessage& m) {
                if (const auto* job = std::get_if<JobFinished>(&m))
                    job->Complete();
            });
        }
        stall = std::max(stall, Ms(turn, Steady::now()));
    }
    ProgramRowView* view = display->RowView();
    if (view == nullptr) {
        std::fprintf(stderr, "the program did not open in the row view\n");
        return 1;
    }
    const double firstPaint = DrawMs(view);
    Report("load to first painted rows", Ms(t0, Steady::now()), "ms", 3000);
    Report("  of which first paint", firstPaint, "ms", 50);
    Report("  longest GUI-thread stall while loading", std::max(stall, firstPaint), "ms", 50);
    t0 = Steady::now();
    view->GoToLine(lines - 1); // the last full line: 9,999,999 of 10 million
    DrawMs(view);
    Report("go to line and repaint", Ms(t0, Steady::now()), "ms", 16);
    double worst = 0;
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        t0 = Steady::now();
        wxKeyEvent page(wxEVT_KEY_DOWN);
        page.m_keyCode = i % 2 ? WXK_PAGEDOWN : WXK_PAGEUP;
        view->ProcessWindowEvent(page);
        DrawMs(view);
        times.push_back(Ms(t0, Steady::now()));
        worst = std::max(worst, times.back());
    }
    Report("page scroll, worst of 50", worst, "ms", 16);
    Report("  median (a busy machine shows in the worst)", Median(times), "ms", 16);
    Report("view memory over the loaded text", (RssKb() - rssLoaded) / 1024.0, "MB", 1);
    std::printf("%-44s %10.1f MB\n", "loaded text", (rssLoaded - rssBefore) / 1024.0);
    display->Destroy();

    WriteProgram(path, 200000);
    display = new RichTextDisplay(frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
    t0 = Steady::now();
    display->LoadFile(path, false);
    PaintMs(&display->Control());
    Report("200,000 lines in edit mode, first paint", Ms(t0, Steady::now()), "ms", 1000);
    display->Destroy();
    std::remove(path.c_str());

    auto* plot = new mpWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(1920, 1080));
    plot->SetSize(1920, 1080);
    plot->AddLayer(new mpScaleX("x", 1, true));
    plot->AddLayer(new mpScaleY("y", 4, true));
    for (int k = 0; k < 2; ++k) {
        std::vector<double> xs(1000), ys(1000);
        for (int i = 0; i < 1000; ++i) {
            xs[size_t(i)] = i * 0.1;
            ys[size_t(i)] = std::cos(i * 0.01 + k);
        }
        auto* points = new mpFXYVector();
        points->SetData(xs, ys);
        points->SetPen(wxPen(k ? *wxBLUE : *wxGREEN, 5));
        plot->AddLayer(points);
        plot->AddLayer(new Line(0.1 + k));
    }
    plot->Fit();
    worst = 0;
    times.clear();
    wxBitmap bitmap(1920, 1080); // the paint buffer, as the window keeps one
    wxMemoryDC dc(bitmap);
    plot->Draw(dc); // the first paint fills the toolkit's caches
    for (int i = 0; i < 20; ++i) {
        t0 = Steady::now();
        plot->Draw(dc);
        times.push_back(Ms(t0, Steady::now()));
        worst = std::max(worst, times.back());
    }
    Report("plot 1920x1080 paint, worst of 20", worst, "ms", 16);
    Report("  median", Median(times), "ms", 16);

    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
