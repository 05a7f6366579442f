// The interpreter path on large generated programs, one table row per input:
// reading and splitting the file (the floor), loading it into the program
// text, interpreting it into a stage that only counts moves (the preview
// path), and the headless simulator on its virtual clock. Every phase runs in
// a child process of its own, so that its peak resident memory is its own,
// several times: each figure is the median of its runs with their spread.
// It judges nothing: every figure is of this run, on this machine.
//
// usage: interpreter_pipeline_bench [--scale F] [--big] [--ncsim PATH --params DIR [--reference 'COMMAND {}']]
//                                   [--tmp DIR] [--only INPUT] [--phase PHASE] [--runs N]
// (--only surfacing, arcs, mixed or exprloop: that input alone, and --phase
// read, load or interpret: that phase alone, for a profiler; --reference:
// another interpreter run on each program in turn with ncsim, "{}" standing for
// the program's path, and ncsim's processor time over its pair by pair)
#include "AllocationCounter.h"
#include "ProgramGenerators.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextControl.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp, so that a started program gets this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this process: on a busy machine the wall time of a phase
// also holds the time others had the core.
double CpuSeconds()
{
    // This clock covers the threads of this process but not its child processes; RunProgram takes
    // those from wait4.
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Resident and peak resident memory of this process in bytes.
int64_t StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The key comes with its colon, so n + 1 also steps over the tab behind it. The kernel gives
    // kB: "VmRSS:", a tab and "2048 kB" return 2097152.
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// What a phase reports back to the parent.
struct PhaseResult {
    // Stays false unless the phase ran to its end and found its result good, so an exception or a
    // dead child counts as a failure.
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    int64_t lines = 0; // lines the phase went through (executed lines when interpreting)
    int64_t moves = 0;
    int64_t peakExtra = 0; // peak resident bytes above the resident size at the phase's start
    // Negative means not measured, and PrintRow then shows a dash.
    double allocsPerLine = -1;
    int polls = 0; // progress hook calls
    // A fixed array and not a std::string: the struct crosses the pipe as raw bytes, so no member
    // may point into the child's memory.
    char note[96] = {};
};

// Runs phase in a child and returns its result.
PhaseResult InChildOnce(const std::function<PhaseResult()>& phase)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // The child starts with a copy of the parent's memory, so the phase can use the captured paths
    // and options directly; only the PhaseResult comes back.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        PhaseResult r;
        // An exception that got out of here would unwind into the child's copy of the parent's
        // code. Caught, it leaves r at its defaults with the reason in the note.
        try {
            r = phase();
        } catch (const Error_t& e) {
            std::snprintf(r.note, sizeof r.note, "error %d", e.GetCode());
        } catch (const std::exception& e) {
            std::snprintf(r.note, sizeof r.note, "%s", e.what());
        }
        // The result is far smaller than a pipe's buffer, so one write and one read carry it
        // whole. _exit skips the flush of stdio buffers copied by the fork, which would print the
        // parent's pending rows a second time.
        const ssize_t written = ::write(fds[1], &r, sizeof r);
        ::_exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so a child that dies without writing makes the read
    // return 0 instead of blocking for ever.
    PhaseResult r;
    if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        std::snprintf(r.note, sizeof r.note, "phase died");
    ::close(fds[0]);
    // Reaps the child. Its status is not looked at, as a short read and ok already tell of a
    // failure.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r;
}

// The runs of a phase, in order; a failed run ends them.
struct PhaseRuns {
    std::vector<PhaseResult> runs;

    // Looking at the last run is enough, since the loops that fill runs stop at the first failure.
    bool Ok() const { return !runs.empty() && runs.back().ok; }
    // The run to report counts and memory of (the failed one when one failed).
    const PhaseResult& Typical() const { return Ok() ? runs[runs.size() / 2] : runs.back(); }
};

// Median, smallest and largest of a figure over runs.
struct Spread {
    // All zero also stands for no figures at all; PrintRow tests for that before it divides or
    // prints processor times.
    double median = 0, min = 0, max = 0;
};

// Takes its own copy, because sorting must not disturb the order of the caller's runs.
Spread SpreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 give 3.
    const double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

// The member pointer picks which figure of each run is gathered. Failed runs are left out, so an
// early stop does not distort the times of the good ones.
Spread SpreadOf(const PhaseRuns& r, double PhaseResult::*figure)
{
    std::vector<double> v;
    for (const PhaseResult& x : r.runs)
        if (x.ok)
            v.push_back(x.*figure);
    return SpreadOf(std::move(v));
}

// "median (min-max)" of a figure.
std::string Text(const Spread& s)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f (%.3f-%.3f)", s.median, s.min, s.max);
    return buffer;
}

// Set from --runs before the first phase. ParseOptions keeps it from 1 to 100, so InChild makes at
// least one run, which PhaseRuns::Typical needs.
int g_runs = 5;

PhaseRuns InChild(const std::function<PhaseResult()>& phase)
{
    PhaseRuns r;
    for (int i = 0; i < g_runs; ++i) {
        // A new child for each run: one that served twice would carry the peak of its first run
        // into the second.
        r.runs.push_back(InChildOnce(phase));
        if (!r.runs.back().ok)
            break;
    }
    return r;
}

// Reads the file with one read and counts its lines: what no loader can beat.
PhaseResult ReadAndSplit(const std::string& path)
{
    PhaseResult r;
    // Taken before the buffer exists, so the buffer's pages count in peakExtra.
    const int64_t rssBefore = StatusKb("VmRSS:");
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    // new char[] leaves the buffer uninitialised; std::make_unique<char[]> would first zero it and
    // add that pass over the memory to the floor.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
    int64_t got = 0;
    // One read may deliver less than asked for, on Linux at most about 2 GB, so it goes on until
    // the size is reached.
    while (got < size) {
        const ssize_t n = ::read(fd, buffer.get() + got, static_cast<size_t>(size - got));
        // End of file or an error; got then stays below size and the run is reported as failed.
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    const char* p = buffer.get();
    const char* end = p + got;
    int64_t lines = 0;
    while (p < end) {
        // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2 lines.
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        ++lines;
        p = nl != nullptr ? static_cast<const char*>(nl) + 1 : end;
    }
    r.seconds = Seconds(start);
    r.cpuSeconds = CpuSeconds() - cpuStart;
    r.lines = lines;
    // VmHWM is the highest resident size the process has had, not the present one, so memory freed
    // before this point is still seen.
    r.peakExtra = StatusKb("VmHWM:") - rssBefore;
    r.ok = got == size;
    return r;
}

class CountingHook : public CallBackHook {
public:
    // The comma counts the call and then yields 0 as the answer.
    int CheckBreak(int) override { return ++calls, 0; }
    int calls = 0;
};

PhaseResult Load(const std::string& path)
{
    PhaseResult r;
    const int64_t rssBefore = StatusKb("VmRSS:");
    CountingHook hook;
    // Read before the TextControl is made, so that its own construction is charged to the load as
    // well.
    const int64_t allocsBefore = AllocationCount();
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    auto* text = new TextControl();
    text->SetProgressHook(&hook);
    const int first = text->LoadFile(path);
    // Both times are taken before the questions about range and status, which are not part of
    // loading.
    r.seconds = Seconds(start);
    r.cpuSeconds = CpuSeconds() - cpuStart;
    int f = 0, l = 0;
    text->GetFileRange(first, f, l);
    r.lines = l - f + 1;
    r.peakExtra = StatusKb("VmHWM:") - rssBefore;
    r.allocsPerLine = r.lines > 0 ? double(AllocationCount() - allocsBefore) / double(r.lines) : -1;
    r.polls = hook.calls;
    // LoadFile returning 0 is taken as a failed load, and the status goes into the note.
    r.ok = first != 0;
    if (!r.ok)
        std::snprintf(r.note, sizeof r.note, "load status %d", text->GetStatus());
    // Has to come after the last use of text; the note above still asks it for its status.
    TextControl::Abandon(text);
    return r;
}

// The preview path's stage with nothing behind it: counts moves, applies the
// state commands to its machine state as a finished back-end would, and
// samples the allocation counter when half of the expected lines have run.
class CountingStage : public FrontEnd {
public:
    // halfway is a line count. With 0 the sample is never taken, since lines is already 1 at the
    // first comparison.
    explicit CountingStage(int64_t halfway) : m_halfway(halfway) {}

    void AddLine(const AxisVector& target, double, bool, const Condition*, bool) override { Moved(target); }
    void AddArc(const AxisVector& target, const XyzVector&, double, int, bool) override { Moved(target); }
    void AddCmd(const StateCmd& cmd) override
    {
        // Applied at once, in program order, to the same MachineState the parser is bound to in
        // Interpret, so no command waits in a queue.
        if (m_machineState != nullptr)
            ExecuteStateChange(*m_machineState, cmd);
    }
    void SetLine(int line) override
    {
        // The base class gets the line first; this override only adds to what it does.
        FrontEnd::SetLine(line);
        if (m_machineState != nullptr)
            m_machineState->SetCurrLine(line);
        // The equality holds for one line only, so the counter is sampled once and later lines do
        // not overwrite it.
        if (++lines == m_halfway)
            allocsAtHalfway = AllocationCount();
    }

    int64_t moves = 0;
    int64_t lines = 0;
    // Stays -1 when the program ends before the halfway line; Interpret then reports no allocation
    // figure.
    int64_t allocsAtHalfway = -1;

private:
    // Lines and arcs both end here. An arc counts as one move however long it is, and only its end
    // point reaches the machine state.
    void Moved(const AxisVector& target)
    {
        ++moves;
        if (m_machineState != nullptr)
            m_machineState->SetCurrPos(target);
    }
    int64_t m_halfway;
};

// Macro files are not part of what is measured.
class BenchParser : public GCodeParser {
public:
    using GCodeParser::GCodeParser;

protected:
    // Answers no for every name, so macro files that happen to lie on the machine cannot change
    // the figures.
    bool RunMacroIfPresent(const std::string&) override { return false; }
};

// An X, Y, Z machine with room for every generated program.
void SetUpMachine()
{
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
        // Every axis gets the same values, whether or not the mapping above uses it.
        for (AxisParams& a : p.Axis) {
            a.Resolution = 1000;
            a.MinPosition = -100000;
            a.MaxPosition = 100000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 1000;
            a.StopAcceler = 2000;
        }
        p.PosTolerance = 0.0005;
    });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.AtcHasKeepout = false;
        s.StopOnError = false;
        s.MinS = 0;
        s.MaxS = 24000;
        s.CenterTolerance = 0.01;
    });
}

PhaseResult Interpret(const std::string& path, int64_t expectedLines)
{
    PhaseResult r;
    // The settings are process-wide, and are changed in this phase's child only; the parent and
    // later runs do not see them.
    SetUpMachine();
    MachineState machine("Bench");
    CountingStage stage(expectedLines / 2);
    stage.SetMachineState(&machine);
    CountingHook hook;
    BenchParser parser;
    // Loading and binding are done before the clocks start, so the times are those of
    // ExecuteProgram alone.
    parser.LoadMainFile(path);
    parser.Bind(&stage, &machine);
    parser.SetProgressHook(&hook);
    // Taken after loading, so what the loaded program occupies is already in the baseline.
    const int64_t rssBefore = StatusKb("VmRSS:");
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    const int stop = parser.ExecuteProgram("%");
    r.seconds = Seconds(start);
    r.cpuSeconds = CpuSeconds() - cpuStart;
    // Read before anything below can allocate, such as the message text for the note.
    const int64_t allocsAtEnd = AllocationCount();
    r.peakExtra = StatusKb("VmHWM:") - rssBefore;
    r.lines = stage.lines;
    r.moves = stage.moves;
    r.polls = hook.calls;
    if (stage.allocsAtHalfway >= 0 && stage.lines > expectedLines / 2)
        r.allocsPerLine = double(allocsAtEnd - stage.allocsAtHalfway) / double(stage.lines - expectedLines / 2);
    // These three stops are a program's normal ends; another code fails the run and is named in
    // the note.
    r.ok = stop == StopEndOfRange || stop == StopM30 || stop == StopProgramEnd;
    if (!r.ok)
        std::snprintf(r.note, sizeof r.note, "stop %d: %.80s", stop, parser.GetMessageText().c_str());
    return r;
}

// A program run as a child process, found on the PATH, its output thrown
// away: wall time, its processor time and its own peak resident memory.
PhaseResult RunProgram(const std::vector<std::string>& args, int64_t lines)
{
    PhaseResult r;
    // The program's output is discarded, so the line count has to come from the caller.
    r.lines = lines;
    // argv needs writable strings. The pointers go into copy, which must neither change nor go
    // away before the spawn.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself. Without a child there is nothing to wait for,
    // and seconds stays 0.
    if (rc != 0) {
        std::snprintf(r.note, sizeof r.note, "cannot start %.60s", args[0].c_str());
        return r;
    }
    int status = 0;
    // wait4 gives the usage of this one child. RUSAGE_CHILDREN would mix all children so far,
    // which matters where the simulator and the reference run in turn from one process.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = Seconds(start);
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // Linux gives ru_maxrss in kB. This is the program's whole peak, with no starting size taken
    // off.
    r.peakExtra = int64_t{usage.ru_maxrss} * 1024;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok)
        std::snprintf(r.note, sizeof r.note, "%.60s exit %d", args[0].c_str(),
                      WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return r;
}

PhaseResult Simulate(const std::string& ncsim, const std::string& params, const std::string& path, int64_t lines)
{
    // access does not search the PATH, so a bare name is looked for in the current directory. The
    // result has seconds 0, which PrintRow shows as a row of dashes with the note.
    if (ncsim.empty() || ::access(ncsim.c_str(), X_OK) != 0) {
        PhaseResult r;
        r.lines = lines;
        std::snprintf(r.note, sizeof r.note, "ncsim not built");
        return r;
    }
    return RunProgram({ncsim, "--params", params, "--program", path}, lines);
}

// The words of a reference command, each "{}" replaced by the program's path.
std::vector<std::string> ReferenceArgs(const std::string& command, const std::string& path)
{
    // Splits at spaces only and knows no quotes. The path is put in after the split, so one with
    // spaces stays a single word: "ref -f {}" gives "ref", "-f" and the path.
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = command.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = std::min(command.find(' ', at), command.size());
        // The search for the next "{}" resumes behind the inserted path, so braces within the path
        // are not replaced again and the loop ends.
        std::string word = command.substr(at, end - at);
        for (size_t p = word.find("{}"); p != std::string::npos; p = word.find("{}", p + path.size()))
            word.replace(p, 2, path);
        words.push_back(std::move(word));
        at = end;
    }
    return words;
}

struct Options {
    // Multiplies the sizes in main's generator table and the surfacing goal, but not the --big
    // program.
    double scale = 1.0;
    bool big = false;
    std::string ncsim, params, tmp = "/tmp", only, phase, reference;
    int runs = 5;
};

void PrintRow(const char* input, const char* phase, const PhaseRuns& runs, int64_t fileSize, const PhaseRuns& floor)
{
    const PhaseResult& r = runs.Typical();
    // A failure without a time has nothing to show but its note. One that did take time gets a
    // full row marked FAILED.
    if (!runs.Ok() && r.seconds == 0) {
        std::printf("%-10s %-10s %23s %11s %8s %10s %9s %6s %23s  %s\n", input, phase, "-", "-", "-", "-", "-", "-",
                    "-", r.note);
        return;
    }
    const Spread seconds = SpreadOf(runs, &PhaseResult::seconds);
    const Spread cpu = SpreadOf(runs, &PhaseResult::cpuSeconds);
    // Without a good floor, as when --phase leaves out the read, this is 0 and the xfloor column
    // prints 0.00.
    const double floorSeconds = floor.Ok() ? SpreadOf(floor, &PhaseResult::seconds).median : 0;
    const double lps = seconds.median > 0 && r.lines > 0 ? static_cast<double>(r.lines) / seconds.median : 0;
    // With a peak of 150 MB, a file of 100 MB and a million lines this is 50 bytes per line; it is
    // negative when the peak stays below the file size.
    const double perLine = r.lines > 0 ? double(r.peakExtra - fileSize) / double(r.lines) : 0;
    char allocs[32] = "-";
    if (r.allocsPerLine >= 0)
        std::snprintf(allocs, sizeof allocs, "%.3f", r.allocsPerLine);
    std::printf("%-10s %-10s %23s %11.0f %8.1f %10.1f %9s %6.2f %23s  %s%s\n", input, phase, Text(seconds).c_str(), lps,
                static_cast<double>(r.peakExtra) / 1048576.0, perLine, allocs,
                floorSeconds > 0 ? seconds.median / floorSeconds : 0, cpu.max > 0 ? Text(cpu).c_str() : "-",
                runs.Ok() ? "" : "FAILED ", r.note);
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value. At the end of the arguments it gives null, so the option
        // matches no branch and parsing ends in return false.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--big")
            o.big = true;
        else if (a == "--scale" && (v = next()))
            o.scale = std::atof(v);
        else if (a == "--ncsim" && (v = next()))
            o.ncsim = v;
        else if (a == "--params" && (v = next()))
            o.params = v;
        else if (a == "--tmp" && (v = next()))
            o.tmp = v;
        else if (a == "--only" && (v = next()))
            o.only = v;
        else if (a == "--phase" && (v = next()))
            o.phase = v;
        else if (a == "--runs" && (v = next()))
            o.runs = std::atoi(v);
        else if (a == "--reference" && (v = next()))
            o.reference = v;
        else
            return false;
    }
    // atof gives 0 for text that is no number, so the range check refuses that too. A reference
    // needs --params, because it is only run beside the simulator, and a "{}" to receive the path.
    return o.scale > 0 && o.runs >= 1 && o.runs <= 100 &&
           (o.reference.empty() || (!o.params.empty() && o.reference.find("{}") != std::string::npos)) &&
           (o.phase.empty() || o.phase == "read" || o.phase == "load" || o.phase == "interpret");
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--scale F] [--big] [--ncsim PATH --params DIR [--reference 'COMMAND {}']] [--tmp DIR] "
                     "[--only INPUT] [--phase PHASE] [--runs N]\n",
                     argv[0]);
        return 2;
    }
    // Static, since the sink stays installed by its address until the program ends, and the forked
    // children use their copy of it.
    static struct : LogSink {
        void Write(std::string_view) override {}
    } quiet;
    LogFilter::SetMask(0);
    LogSink::Install(&quiet);

    g_runs = o.runs;

    using Generator = GeneratedProgram (*)(const std::string&, int64_t);
    const struct {
        const char* name;
        Generator make;
        const char* file;
        // The size at scale 1: --scale 0.5 asks for 500000 from surfacing.
        int64_t size;
    } generators[] = {
        {"surfacing", MakeSurfacing, "/bench_surfacing.nc", 1000000},
        {"arcs", MakeArcs, "/bench_arcs.nc", 200000},
        {"mixed", MakeMixed, "/bench_mixed.nc", 10000},
        {"exprloop", MakeExpressionLoop, "/bench_loop.nc", 1000000},
    };
    // The files are written by the parent before any phase starts, so generating them is in no
    // child's figures.
    std::vector<GeneratedProgram> inputs;
    for (const auto& g : generators)
        if (o.only.empty() || o.only == g.name)
            inputs.push_back(g.make(o.tmp + g.file, static_cast<int64_t>(static_cast<double>(g.size) * o.scale)));
    std::printf("%d runs of each phase; seconds and cpu s: median (min-max)\n", o.runs);
    std::printf("%-10s %-10s %23s %11s %8s %10s %9s %6s %23s\n", "input", "phase", "seconds", "lines/s", "peak MB",
                "B/line>file", "allocs/ln", "xfloor", "cpu s");
    for (const GeneratedProgram& in : inputs) {
        if (in.bytes < 0) {
            std::printf("%-10s cannot write %s\n", in.name.c_str(), in.path.c_str());
            continue;
        }
        const auto wanted = [&](const char* phase) { return o.phase.empty() || o.phase == phase; };
        PhaseRuns floor, load, run;
        if (wanted("read")) {
            floor = InChild([&] { return ReadAndSplit(in.path); });
            PrintRow(in.name.c_str(), "read+split", floor, in.bytes, floor);
        }
        if (wanted("load")) {
            // The file size is passed on, so that B/line>file shows what the loaded text needs
            // beyond the bytes of the file.
            load = InChild([&] { return Load(in.path); });
            PrintRow(in.name.c_str(), "load", load, in.bytes, floor);
        }
        if (wanted("interpret")) {
            run = InChild([&] { return Interpret(in.path, in.executedLines); });
            // No file size to take off here, as Interpret's memory baseline comes after its
            // loading.
            PrintRow(in.name.c_str(), "interpret", run, 0, floor);
        }
        if (in.name == "surfacing" && load.Ok() && run.Ok()) {
            // Load and interpret of the same round, added.
            std::vector<double> seconds, cpu;
            // Adding per round before taking the median makes the spread that of whole rounds, not
            // of two separate medians.
            for (size_t i = 0; i < std::min(load.runs.size(), run.runs.size()); ++i) {
                seconds.push_back(load.runs[i].seconds + run.runs[i].seconds);
                cpu.push_back(load.runs[i].cpuSeconds + run.runs[i].cpuSeconds);
            }
            std::printf("%-10s            load + interpret of %lld lines: %s s, processor %s s (goal: processor at "
                        "most %.3f s)\n",
                        in.name.c_str(), static_cast<long long>(in.lines), Text(SpreadOf(seconds)).c_str(),
                        Text(SpreadOf(cpu)).c_str(), 0.1 * o.scale);
        }
        if (run.Ok())
            std::printf("%-10s            %lld moves, %lld lines executed, %d progress polls\n", in.name.c_str(),
                        static_cast<long long>(run.Typical().moves), static_cast<long long>(run.Typical().lines),
                        run.Typical().polls);
        if (!o.params.empty() && o.phase.empty() && o.reference.empty()) {
            // InChild serves for the repetition here; the figures are the simulator's own, from
            // wait4 in RunProgram.
            const PhaseRuns sim = InChild([&] { return Simulate(o.ncsim, o.params, in.path, in.executedLines); });
            PrintRow(in.name.c_str(), "ncsim", sim, in.bytes, floor);
        } else if (!o.reference.empty() && o.phase.empty()) {
            // Turn about, so that a change in the machine's speed falls on both alike.
            PhaseRuns sim, reference;
            std::vector<double> ratios;
            for (int i = 0; i < g_runs; ++i) {
                // Called without InChild, as each program is a process of its own already.
                sim.runs.push_back(Simulate(o.ncsim, o.params, in.path, in.executedLines));
                reference.runs.push_back(RunProgram(ReferenceArgs(o.reference, in.path), in.executedLines));
                // Either failure ends the turns, so the last entry of each list shows whether its
                // side held out.
                if (!sim.runs.back().ok || !reference.runs.back().ok)
                    break;
                // A processor time of 0 cannot be divided by; that pair is left out. 2.0 s against
                // 1.6 s gives 1.25.
                if (reference.runs.back().cpuSeconds > 0)
                    ratios.push_back(sim.runs.back().cpuSeconds / reference.runs.back().cpuSeconds);
            }
            PrintRow(in.name.c_str(), "ncsim", sim, in.bytes, floor);
            PrintRow(in.name.c_str(), "reference", reference, in.bytes, floor);
            if (sim.Ok() && reference.Ok() && !ratios.empty())
                std::printf("%-10s            ncsim / reference, processor time pair by pair: %s over %zu pairs\n",
                            in.name.c_str(), Text(SpreadOf(ratios)).c_str(), ratios.size());
        }
        std::remove(in.path.c_str());
    }
    // A fixed 10 million, whatever --scale, --only and --phase say.
    if (o.big) {
        const GeneratedProgram big = MakeSurfacing(o.tmp + "/bench_big.nc", 10000000);
        const PhaseRuns floor = InChild([&] { return ReadAndSplit(big.path); });
        PrintRow("10M lines", "read+split", floor, big.bytes, floor);
        const PhaseRuns load = InChild([&] { return Load(big.path); });
        PrintRow("10M lines", "load", load, big.bytes, floor);
        std::printf("%-10s            %d progress polls while loading\n", "10M lines", load.Typical().polls);
        if (!o.params.empty()) {
            const PhaseRuns sim = InChild([&] { return Simulate(o.ncsim, o.params, big.path, big.executedLines); });
            PrintRow("10M lines", "ncsim", sim, big.bytes, floor);
        }
        std::remove(big.path.c_str());
    }
    std::printf("peak MB: peak resident memory above the phase's start (ncsim: its whole peak), of the median run;"
                " B/line>file: that peak less the file size, per line; allocs/ln: heap allocations"
                " per line (interpret: second half of the run only); xfloor: median time over read+split's; cpu s: "
                "processor time of the phase (ncsim: of the whole process, user and system).\n");
    // A failed phase shows in its row, not in the exit code; only bad options return 2.
    return 0;
}
