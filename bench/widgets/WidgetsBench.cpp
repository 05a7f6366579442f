// Times of the program row view on a large program, the text editor on a
// program at the edit limit's scale, and a full-screen plot paint.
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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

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
// (the X server's own compositing is not counted).
template <typename W> double DrawMs(W* w)
{
    const wxSize size = w->GetClientSize();
    wxBitmap bitmap(size);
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
    WriteProgram(path, lines);
    const long rssBefore = RssKb();
    auto t0 = Steady::now();
    auto text = std::make_shared<TextControl>();
    const int first = text->LoadFile(path);
    const long rssLoaded = RssKb();
    auto* view = new ProgramRowView(frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
    int from = 0, to = 0;
    text->GetFileRange(first, from, to);
    view->SetText(text, first, to - from + 1);
    const double firstPaint = DrawMs(view);
    Report("load to first painted rows", Ms(t0, Steady::now()), "ms", 3000);
    Report("  of which first paint", firstPaint, "ms", 50);
    t0 = Steady::now();
    view->GoToLine(lines - 1); // the last full line: 9,999,999 of 10 million
    DrawMs(view);
    Report("go to line and repaint", Ms(t0, Steady::now()), "ms", 16);
    double worst = 0;
    for (int i = 0; i < 50; ++i) {
        t0 = Steady::now();
        wxKeyEvent page(wxEVT_KEY_DOWN);
        page.m_keyCode = i % 2 ? WXK_PAGEDOWN : WXK_PAGEUP;
        view->ProcessWindowEvent(page);
        DrawMs(view);
        worst = std::max(worst, Ms(t0, Steady::now()));
    }
    Report("page scroll, worst of 50", worst, "ms", 16);
    Report("view memory over the loaded text", (RssKb() - rssLoaded) / 1024.0, "MB", 1);
    std::printf("%-44s %10.1f MB\n", "loaded text", (rssLoaded - rssBefore) / 1024.0);
    view->Destroy();
    text.reset();

    WriteProgram(path, 200000);
    auto* display = new RichTextDisplay(frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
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
    for (int i = 0; i < 20; ++i) {
        wxBitmap bitmap(1920, 1080);
        wxMemoryDC dc(bitmap);
        t0 = Steady::now();
        plot->Draw(dc);
        worst = std::max(worst, Ms(t0, Steady::now()));
    }
    Report("plot 1920x1080 paint, worst of 20", worst, "ms", 16);

    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
