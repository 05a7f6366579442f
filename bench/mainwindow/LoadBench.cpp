// The main window opening the surfacing program of the interpreter
// benchmark (1,000,000 lines by default, --lines 10000000 for the big one)
// through File > Open, its file dialog answered: time from the menu command to
// the window's own state saying the whole path is drawn (the preview handed
// over, not cut, and the 3-D view's last frame drew it with nothing left to
// upload), how late the window's main timer fires meanwhile (taken in its
// handler against the period it was started with), and the memory the loaded
// program takes above the idle window. Goals: 1 s on a million lines, 3 s
// on ten million; the main timer never more than 50 ms late; at most 60
// bytes a line. Each run also gives its phases (read, interpret and hand over,
// draw) with the timer's worst lateness in each, and the longest draw on
// idle. With --ticks N (default 250, 0 for none): the main timer's tick on
// that program, idle and while it runs: p99 within 5 ms each; the tool-path
// view's idle frames are timed apart. Needs a display (bench/run.sh gives it
// one).
// Run: mainwindow_load_bench [--runs N] [--lines N] [--ticks N]

#include "ProgramGenerators.h"
#include "SquareMachine.h"
#include "app/AppContext.h"
#include "foundation/Clock.h"
#include "interpreter/ErrorTable.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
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

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 1 s for a million lines, 3 s for ten million.
double LoadGoalSeconds(int64_t lines)
{
    return std::max(1.0, 3.0 * static_cast<double>(lines) / 1e7);
}
constexpr double LatenessGoalMs = 50.0;
constexpr double BytesPerLineGoal = 60.0;
constexpr double TickGoalMs = 5.0;
constexpr int TickPeriodMs = 40;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The stretches of a load as the GUI thread sees them: the text read and
// split on the worker (until the line count is known), interpreted with its
// preview on the worker and handed over on the GUI thread (until the parser
// is free), then the path drawn on idle until the whole frame.
enum Phase { ReadPhase, InterpretPhase, DrawPhase, PhaseCount };
constexpr const char* PhaseNames[PhaseCount] = {"read", "interpret+hand over", "draw"};

struct RunResult {
    double loadSeconds = 0;
    std::vector<double> latenessMs; // one per timer tick during the load
    bool loaded = false;
    double residentBytes = 0; // the process's resident memory at the whole frame
    double phaseSeconds[PhaseCount] = {0, 0, 0};
    double phaseLateMs[PhaseCount] = {0, 0, 0}; // the timer's worst lateness in each
    // The GUI thread's own work between two timer ticks (its CPU time): on a
    // loaded machine the lateness also holds the waits for a core.
    double phaseWorkMs[PhaseCount] = {0, 0, 0};
    double drawCallMs = 0; // the longest tool-path draw on idle
    int drawCalls = 0;     // idle calls that drew during the draw phase
    // From the hand-over (as the timer saw it) to the first idle call that
    // saw the new preview: how long the toolkit's own work kept idle away.
    double idleWaitMs = 0;
    double guiCpuMs = 0; // the GUI thread's CPU time from the command to the whole frame
    int ticks = 0;       // main timer ticks during the load
};

// CPU time of the calling thread.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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
    WholeFrameWait(Dodizor2Frame& frame, wxEventLoop& loop, Clock& clock)
        : m_frame(frame), m_loop(loop), m_clock(clock), m_before(frame.ToolPathView()->ShownPreview())
    {
        wxTheApp->Bind(wxEVT_IDLE, &WholeFrameWait::OnIdle, this);
    }
    ~WholeFrameWait() { wxTheApp->Unbind(wxEVT_IDLE, &WholeFrameWait::OnIdle, this); }
    WholeFrameWait(const WholeFrameWait&) = delete;
    WholeFrameWait& operator=(const WholeFrameWait&) = delete;

    bool Done() const { return m_done; }
    // Ends the wait once a frame drew the new preview whole, on idle or at
    // the hand-over itself (the timer looks too: the toolkit's repaints
    // after a load keep idle calls away for a while).
    void CheckDone()
    {
        const GCodeGrafic& view = *m_frame.ToolPathView();
        const Preview* shown = view.ShownPreview();
        if (m_done || m_frame.Session()->Owner().IsBusy() || shown == nullptr || shown == m_before || shown->cut ||
            view.Frames().DrawnPreview() != shown)
            return;
        m_done = true;
        m_doneAt = m_clock.NowMicros();
    }
    // When the frame was whole; -1 before.
    int64_t DoneMicros() const { return m_done ? m_doneAt : -1; }
    // When the first idle call saw the new preview; -1 before.
    int64_t FirstIdleMicros() const { return m_firstIdle; }
    double LongestDrawMs() const { return static_cast<double>(m_longestDraw) / 1000.0; }
    int Draws() const { return m_draws; }

private:
    void OnIdle(wxIdleEvent& event)
    {
        event.Skip();
        const int64_t start = m_clock.NowMicros();
        if (m_firstIdle < 0 && m_frame.ToolPathView()->ShownPreview() != m_before)
            m_firstIdle = start;
        m_frame.DrawToolPath();
        // Only the new program's drawing counts, not the old one's frames.
        if (m_frame.ToolPathView()->ShownPreview() != m_before) {
            m_longestDraw = std::max(m_longestDraw, m_clock.NowMicros() - start);
            ++m_draws;
        }
        if (m_frame.ToolPathBuilding())
            event.RequestMore();
        CheckDone();
    }

    Dodizor2Frame& m_frame;
    wxEventLoop& m_loop;
    Clock& m_clock;
    const Preview* m_before;
    bool m_done = false;
    int64_t m_doneAt = 0;
    int64_t m_longestDraw = 0;
    int m_draws = 0;
    int64_t m_firstIdle = -1;
};

// One File > Open on the frame, picked as the menu sends it. The lateness is
// taken in the main timer's own handler, against the period the timer ran
// with; a tick after the window changed the period (it ticks slower when
// quiet and restarts when woken) starts the count anew.
RunResult LoadOnce(Dodizor2Frame& frame, Clock& clock, const std::string& path, int64_t lines)
{
    RunResult r;
    ProgramSession& session = *frame.Session();
    frame.SetProgramFileChooser([path](wxWindow&, const std::string&) { return path; });
    wxEventLoop loop;
    WholeFrameWait whole(frame, loop, clock);
    wxEvtHandler& mainTimer = *frame.MainTimer().GetOwner();
    int64_t last = -1;
    int lastInterval = 0;
    const int64_t start = clock.NowMicros();
    int phase = ReadPhase;
    bool sawBusy = false;
    int64_t phaseStart = start;
    double lastCpu = ThreadCpuMs();
    const auto late = [&](int64_t now, int interval) {
        const double ms = static_cast<double>(std::max<int64_t>(0, now - last - interval * 1000LL)) / 1000.0;
        r.latenessMs.push_back(ms);
        // The tick after the whole frame counts for the draw.
        const int p = std::min<int>(phase, DrawPhase);
        r.phaseLateMs[p] = std::max(r.phaseLateMs[p], ms);
        const double cpu = ThreadCpuMs();
        r.phaseWorkMs[p] = std::max(r.phaseWorkMs[p], cpu - lastCpu);
        lastCpu = cpu;
    };
    const auto nextPhase = [&](int64_t now) {
        r.phaseSeconds[phase] = static_cast<double>(now - phaseStart) / 1e6;
        phaseStart = now;
        ++phase;
    };
    // Bound after the window's handler, so called before it; passes the
    // tick on.
    const auto onTick = [&](wxTimerEvent& event) {
        event.Skip();
        const int64_t now = clock.NowMicros();
        const int interval = frame.MainTimer().GetInterval();
        if (last >= 0 && interval == lastInterval)
            late(now, interval);
        last = now;
        lastInterval = interval;
        ++r.ticks;
        // The load's own job: the progress of the load before counts for nothing.
        sawBusy = sawBusy || session.Owner().IsBusy();
        if (!whole.Done() && phase == ReadPhase && sawBusy &&
            (session.Progress().Total() > 0 || !session.Owner().IsBusy()))
            nextPhase(now);
        if (!whole.Done() && phase == InterpretPhase && !session.Owner().IsBusy())
            nextPhase(now);
        // The tick after the whole frame ends the run: its lateness holds
        // what the hand-over cost. A load that fails leaves no new preview:
        // given up after two minutes.
        if ((whole.Done() || now - start > 120 * 1000000LL) && loop.IsRunning())
            loop.Exit();
    };
    // After the window's own handler has taken the tick (a hand-over may
    // make the frame whole at once).
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { whole.CheckDone(); });
    mainTimer.Bind(wxEVT_TIMER, onTick);
    const double startCpu = lastCpu;
    check.Start(10);
    frame.GetEventHandler()->QueueEvent(
        new wxCommandEvent(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::FileOpen)));
    loop.Run();
    check.Stop();
    mainTimer.Unbind(wxEVT_TIMER, onTick);
    const int64_t end = whole.Done() ? whole.DoneMicros() : clock.NowMicros();
    r.guiCpuMs = ThreadCpuMs() - startCpu;
    while (phase < PhaseCount)
        nextPhase(end);
    const int64_t drawStart = end - static_cast<int64_t>(r.phaseSeconds[DrawPhase] * 1e6);
    r.idleWaitMs = whole.FirstIdleMicros() < 0 ? -1 : static_cast<double>(whole.FirstIdleMicros() - drawStart) / 1000.0;
    r.drawCallMs = whole.LongestDrawMs();
    r.drawCalls = whole.Draws();
    r.loadSeconds = static_cast<double>(end - start) / 1e6;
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

// "median (min-max)" of the runs' values.
std::string Spread(const std::vector<double>& values, const char* format)
{
    char buffer[128];
    const std::string f = std::string(format) + " (" + format + "-" + format + ")";
    std::snprintf(buffer, sizeof buffer, f.c_str(), Percentile(values, 0.5), Percentile(values, 0.0),
                  Percentile(values, 1.0));
    return buffer;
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
    int64_t lines = 1000000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::max<int64_t>(5, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--ticks") == 0)
            ticks = std::max(0, std::atoi(argv[i + 1]));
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
        // Start, feed and end lines around the moves.
        const GeneratedProgram program = MakeSurfacing((dir / "surfacing.nc").string(), lines - 4);
        if (program.bytes < 0) {
            std::fprintf(stderr, "cannot write %s\n", program.path.c_str());
            status = 1;
        } else {
            auto* frame = new Dodizor2Frame(nullptr, [](int) { return true; });
            frame->Show();
            Clock& clock = Clock::System();
            frame->AttachSimulation(clock);
            // The window has the keyboard focus, as a window manager gives it
            // to the window the operator works in. Without one the X server
            // gives it to the window under the pointer, and the progress
            // window (centred on this one) would take it at every load: this
            // window would restyle all its controls as inactive and back.
            frame->Raise();
            std::vector<double> loads, lateness, worstLate, perLines;
            // The idle window: shown and drawn once, no program; its idle
            // calls also warm the renderer up, the longest of them is shown.
            int64_t longestIdle = 0;
            for (int i = 0; i < 20; ++i) {
                wxTheApp->Yield(true);
                const int64_t before = clock.NowMicros();
                frame->DrawToolPath();
                longestIdle = std::max(longestIdle, clock.NowMicros() - before);
                usleep(10000);
            }
            std::printf("idle window before the loads: longest tool-path idle call %.1f ms\n",
                        static_cast<double>(longestIdle) / 1000.0);
            const double idleBytes = ResidentBytes();
            double bytesPerLine = 0;
            double workMs = 0;
            for (int run = 0; run < runs; ++run) {
                RunResult r = LoadOnce(*frame, clock, program.path, program.lines);
                if (!r.loaded) {
                    std::fprintf(stderr, "run %d: the program did not load\n", run);
                    status = 1;
                    break;
                }
                const double perLine = (r.residentBytes - idleBytes) / static_cast<double>(program.lines);
                bytesPerLine = std::max(bytesPerLine, perLine);
                perLines.push_back(perLine);
                worstLate.push_back(Percentile(r.latenessMs, 1.0));
                std::printf("run %d: %lld lines opened and drawn whole in %.3f s (GUI thread CPU %.0f ms), main timer "
                            "late p99 %.1f ms, max %.1f ms over %d ticks, %.0f bytes a line above the idle window\n",
                            run, static_cast<long long>(program.lines), r.loadSeconds, r.guiCpuMs,
                            Percentile(r.latenessMs, 0.99), Percentile(r.latenessMs, 1.0), r.ticks, perLine);
                std::printf("  phases:");
                for (int p = 0; p < PhaseCount; ++p)
                    std::printf(" %s %.3f s (timer late max %.1f ms, GUI work between ticks max %.1f ms)%s",
                                PhaseNames[p], r.phaseSeconds[p], r.phaseLateMs[p], r.phaseWorkMs[p],
                                p + 1 < PhaseCount ? "," : "");
                std::printf("; %d draws on idle, the longest %.1f ms; ", r.drawCalls, r.drawCallMs);
                if (r.idleWaitMs < 0)
                    std::printf("whole before any idle call\n");
                else
                    std::printf("the first idle call %.1f ms after the hand-over\n", r.idleWaitMs);
                for (double w : r.phaseWorkMs)
                    workMs = std::max(workMs, w);
                loads.push_back(r.loadSeconds);
                lateness.insert(lateness.end(), r.latenessMs.begin(), r.latenessMs.end());
            }
            const bool ticksMet = status == 0 && (ticks == 0 || TickBench(*frame, clock, ticks));
            frame->Destroy();
            wxTheApp->ProcessPendingEvents();
            if (status == 0) {
                const double goal = LoadGoalSeconds(program.lines);
                const double median = Percentile(loads, 0.5), p99 = Percentile(lateness, 0.99),
                             worst = Percentile(lateness, 1.0);
                std::printf("%lld lines, File > Open to whole path drawn: %s s over %d runs (goal %.1f s); main timer "
                            "late: max %s ms, p99 over all ticks %.1f ms (goal max %.0f ms; the GUI thread's own work "
                            "between ticks max %.1f ms); memory %s bytes a line (goal %.0f)\n",
                            static_cast<long long>(program.lines), Spread(loads, "%.3f").c_str(), runs, goal,
                            Spread(worstLate, "%.1f").c_str(), p99, LatenessGoalMs, workMs,
                            Spread(perLines, "%.1f").c_str(), BytesPerLineGoal);
                status =
                    median <= goal && worst <= LatenessGoalMs && bytesPerLine <= BytesPerLineGoal && ticksMet ? 0 : 1;
            }
        }
        std::filesystem::remove_all(dir);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
