// The main window opening the million-line program of the interpreter
// benchmark through File > Open (the file dialog answered): time from the
// menu command to the first frame that draws the whole path, how late a 10 ms
// timer of the GUI thread fires meanwhile, and the memory the loaded program
// takes above the idle window. Goals: whole path drawn within 1 s, the timer
// never more than 50 ms late, at most 150 bytes per program line. Then the
// main timer's tick on that program, idle and while it runs: p99 within 5 ms
// each; the tool-path view's idle frames are timed apart. Needs a display
// (bench/run.sh gives it one).
// Run: mainwindow_load_bench [--runs N] [--lines N] [--ticks N]

#include "ProgramGenerators.h"
#include "SquareMachine.h"
#include "app/AppContext.h"
#include "foundation/Clock.h"
#include "interpreter/ErrorTable.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "toolpath/gui/GCodeGrafic.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double LoadGoalSeconds = 1.0;
constexpr double LatenessGoalMs = 50.0;
constexpr double BytesPerLineGoal = 150.0;
constexpr int64_t TimerMs = 10;
constexpr double TickGoalMs = 5.0;
constexpr int TickPeriodMs = 40;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct RunResult {
    double loadSeconds = 0;
    std::vector<double> latenessMs; // one per timer tick during the load
    bool loaded = false;
    double residentBytes = 0; // the process's resident memory at the whole frame
};

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Draws the tool-path view on idle, as the application does, until the
// frame that draws the preview handed over after the given one, whole.
class WholeFrameWait {
public:
    WholeFrameWait(Dodizor2Frame& frame, wxEventLoop& loop)
        : m_frame(frame), m_loop(loop), m_before(frame.ToolPathView()->ShownPreview())
    {
        wxTheApp->Bind(wxEVT_IDLE, &WholeFrameWait::OnIdle, this);
    }
    ~WholeFrameWait() { wxTheApp->Unbind(wxEVT_IDLE, &WholeFrameWait::OnIdle, this); }
    WholeFrameWait(const WholeFrameWait&) = delete;
    WholeFrameWait& operator=(const WholeFrameWait&) = delete;

    bool Done() const { return m_done; }

private:
    void OnIdle(wxIdleEvent& event)
    {
        event.Skip();
        m_frame.DrawToolPath();
        if (m_frame.ToolPathBuilding())
            event.RequestMore();
        const GCodeGrafic& view = *m_frame.ToolPathView();
        const Preview* shown = view.ShownPreview();
        if (m_done || m_frame.Session()->Owner().IsBusy() || shown == nullptr || shown == m_before || shown->cut ||
            view.Frames().DrawnPreview() != shown)
            return;
        m_done = true;
        if (m_loop.IsRunning())
            m_loop.Exit();
    }

    Dodizor2Frame& m_frame;
    wxEventLoop& m_loop;
    const Preview* m_before;
    bool m_done = false;
};

// One File > Open on the frame; the timer measures against the frame's own clock.
RunResult LoadOnce(Dodizor2Frame& frame, Clock& clock, const std::string& path, int64_t lines)
{
    RunResult r;
    ProgramSession& session = *frame.Session();
    frame.SetProgramFileChooser([path](wxWindow&, const std::string&) { return path; });
    wxEventLoop loop;
    WholeFrameWait whole(frame, loop);
    wxTimer timer;
    int64_t last = 0;
    const int64_t start = clock.NowMicros();
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const int64_t now = clock.NowMicros();
        r.latenessMs.push_back(static_cast<double>(std::max<int64_t>(0, now - last - TimerMs * 1000)) / 1000.0);
        last = now;
        // A load that fails leaves no new preview: given up after a minute.
        if (now - start > 60 * 1000000LL && loop.IsRunning())
            loop.Exit();
    });
    last = start;
    timer.Start(TimerMs);
    frame.GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, wxID_OPEN));
    loop.Run();
    timer.Stop();
    // The GUI thread's last stretch, up to the whole frame, counts as well.
    r.latenessMs.push_back(static_cast<double>(std::max<int64_t>(0, clock.NowMicros() - last - TimerMs * 1000)) /
                           1000.0);
    r.loadSeconds = static_cast<double>(clock.NowMicros() - start) / 1e6;
    r.residentBytes = ResidentBytes();
    r.loaded = whole.Done() && session.GetLineCount() == lines;
    return r;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

struct TickTimes {
    std::vector<double> tickMs;
    std::vector<double> frameMs; // the idle frames of the tool-path view that drew
    int idleCalls = 0;
};

// Times ticks of the main timer, one every 40 ms, and after each the idle
// processing's tool-path frame; the events in between are handled as the
// application's loop would (the frame's own timer ticks there too, untimed).
TickTimes TickTimesMs(Dodizor2Frame& frame, Clock& clock, int ticks)
{
    TickTimes t;
    for (int i = 0; i < ticks; ++i) {
        const int64_t start = clock.NowMicros();
        frame.OnTimer1();
        const int64_t ticked = clock.NowMicros();
        t.tickMs.push_back(static_cast<double>(ticked - start) / 1000.0);
        ++t.idleCalls;
        if (frame.DrawToolPath())
            t.frameMs.push_back(static_cast<double>(clock.NowMicros() - ticked) / 1000.0);
        const int64_t next = start + TickPeriodMs * 1000;
        while (clock.NowMicros() < next) {
            wxTheApp->Yield(true);
            usleep(1000);
        }
    }
    return t;
}

// Prints the tick times of a phase and its idle frames; true when the
// tick's p99 meets the goal.
bool ReportTicks(const char* phase, const TickTimes& t)
{
    const std::vector<double>& ms = t.tickMs;
    const double p50 = Percentile(ms, 0.5), p99 = Percentile(ms, 0.99);
    std::printf("main timer tick, %s: p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu ticks (goal p99 %.0f ms)\n", phase,
                p50, p99, Percentile(ms, 1.0), ms.size(), TickGoalMs);
    if (!t.frameMs.empty())
        std::printf("  tool-path frames on idle: %zu of %d calls drew, p50 %.2f ms, p99 %.2f ms\n", t.frameMs.size(),
                    t.idleCalls, Percentile(t.frameMs, 0.5), Percentile(t.frameMs, 0.99));
    else
        std::printf("  tool-path frames on idle: none of %d calls drew\n", t.idleCalls);
    return p99 <= TickGoalMs;
}

// The loaded program idle, then running; the run is stopped at the end. On
// the program page the tool-path view draws on idle calls when something it
// shows changed (paced to a third of the GUI thread): the program from its
// kept image unless the view changed, then trail and marker; on the jog page
// it is hidden, which leaves the window's own work.
bool TickBench(Dodizor2Frame& frame, Clock& clock, int ticks)
{
    bool met = ReportTicks("idle, program page", TickTimesMs(frame, clock, ticks));
    frame.PressStart();
    if (!frame.Session()->IsRunning()) {
        std::fprintf(stderr, "the program did not start\n");
        return false;
    }
    met = ReportTicks("running, program page", TickTimesMs(frame, clock, ticks)) && met;
    frame.Notebook()->SetSelection(1);
    met = ReportTicks("running, jog page (view hidden)", TickTimesMs(frame, clock, ticks)) && met;
    frame.PressStart();
    for (int i = 0; i < 500 && frame.Session()->IsRunning(); ++i) {
        frame.OnTimer1();
        wxTheApp->Yield(true);
        usleep(10000);
    }
    met = ReportTicks("idle, jog page (view hidden)", TickTimesMs(frame, clock, ticks)) && met;
    frame.Notebook()->SetSelection(0);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    int ticks = 250;
    int64_t moves = 1000000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--lines") == 0)
            moves = std::max<int64_t>(1, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--ticks") == 0)
            ticks = std::max(1, std::atoi(argv[i + 1]));
    }
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    wxLog::EnableLogging(false);
    ErrorTable::Register();
    int status = 0;
    {
        AppContext context;
        UseThreeAxisMachine(context);
        // The surfacing pass spans 250 x 200 mm.
        context.Settings().EditAxisParameters([](AxisParameters& p) {
            for (AxisParams& a : p.Axis) {
                a.MinPosition = -1000;
                a.MaxPosition = 1000;
            }
        });
        context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("dz_mainwindow_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const GeneratedProgram program = MakeSurfacing((dir / "surfacing.nc").string(), moves);
        if (program.bytes < 0) {
            std::fprintf(stderr, "cannot write %s\n", program.path.c_str());
            status = 1;
        } else {
            auto* frame = new Dodizor2Frame(nullptr, [](int) { return true; });
            frame->Show();
            Clock& clock = Clock::System();
            frame->AttachSimulation(clock);
            std::vector<double> loads, lateness;
            // The idle window: shown and drawn once, no program.
            for (int i = 0; i < 20; ++i) {
                wxTheApp->Yield(true);
                frame->DrawToolPath();
                usleep(10000);
            }
            const double idleBytes = ResidentBytes();
            double bytesPerLine = 0;
            for (int run = 0; run < runs; ++run) {
                RunResult r = LoadOnce(*frame, clock, program.path, program.lines);
                if (!r.loaded) {
                    std::fprintf(stderr, "run %d: the program did not load\n", run);
                    status = 1;
                    break;
                }
                const double perLine = (r.residentBytes - idleBytes) / static_cast<double>(program.lines);
                bytesPerLine = std::max(bytesPerLine, perLine);
                std::printf("run %d: %lld lines opened and drawn whole in %.3f s, timer late p99 %.1f ms, max %.1f "
                            "ms, %.0f bytes a line above the idle window\n",
                            run, static_cast<long long>(program.lines), r.loadSeconds, Percentile(r.latenessMs, 0.99),
                            Percentile(r.latenessMs, 1.0), perLine);
                loads.push_back(r.loadSeconds);
                lateness.insert(lateness.end(), r.latenessMs.begin(), r.latenessMs.end());
            }
            const bool ticksMet = status == 0 && TickBench(*frame, clock, ticks);
            frame->Destroy();
            wxTheApp->ProcessPendingEvents();
            if (status == 0) {
                std::sort(loads.begin(), loads.end());
                const double median = loads[loads.size() / 2];
                const double p99 = Percentile(lateness, 0.99), worst = Percentile(lateness, 1.0);
                std::printf("File > Open to whole path drawn: median %.3f s over %d runs (goal %.1f s); 10 ms timer "
                            "late: p99 %.1f ms, max %.1f ms (goal %.0f ms); memory %.0f bytes a line (goal %.0f)\n",
                            median, runs, LoadGoalSeconds, p99, worst, LatenessGoalMs, bytesPerLine, BytesPerLineGoal);
                status =
                    median <= LoadGoalSeconds && worst <= LatenessGoalMs && bytesPerLine <= BytesPerLineGoal && ticksMet
                        ? 0
                        : 1;
            }
        }
        std::filesystem::remove_all(dir);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
