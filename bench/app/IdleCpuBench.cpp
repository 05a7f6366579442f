// CPU use of the real program sitting idle at its main window: once with no
// program, once with a program loaded at start (the last job reopened). The
// whole process is counted, every thread. Goal: under 2 % of a core each.
// Prints the busiest threads, so that a miss shows what runs.
// Needs a display (bench/run.sh gives it one).
// Run: app_idle_cpu_bench [--seconds N] [--lines N] [--exe PATH]
// --exe measures another build of the program (say, the one before a change).

#include "ProgramGenerators.h"
#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double GoalPercent = 2.0;

// utime + stime in clock ticks from a /proc stat file, and the name in it.
bool ReadStat(const std::filesystem::path& file, long long& ticks, std::string& name)
{
    std::ifstream in(file);
    std::string text;
    if (!std::getline(in, text))
        return false;
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); utime and stime are 14 and 15.
    for (int i = 3; i <= 13; ++i)
        rest >> field;
    long long utime = 0, stime = 0;
    rest >> utime >> stime;
    ticks = utime + stime;
    return static_cast<bool>(rest);
}

// Ticks per thread id ("tid name" as key), and the process total.
std::map<std::string, long long> ThreadTicks(pid_t pid, long long& total)
{
    std::map<std::string, long long> threads;
    std::string name;
    ReadStat("/proc/" + std::to_string(pid) + "/stat", total, name);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        long long ticks = 0;
        if (ReadStat(entry.path() / "stat", ticks, name))
            threads[entry.path().filename().string() + " " + name] = ticks;
    }
    return threads;
}

bool LogSays(const std::filesystem::path& log, const std::string& text)
{
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

struct Measure {
    bool ok = false;
    double percent = 0;
};

// Starts the program, waits for its window (and the program's load when
// given), lets it settle and counts its CPU time over the given seconds.
Measure MeasureIdle(Display* dpy, const std::string& exe, const std::string& tag, const std::string& program,
                    double seconds)
{
    Measure m;
    ProgramFolders folders("idle_" + tag);
    if (!program.empty()) {
        folders.AddToConfig("ParameterTable.txt", "LoadLastJob=1\r\n");
        folders.AddToConfig("GuiSettings.txt", "recentFiles_00=" + program + "\r\n");
    }
    pid_t pid = folders.Start(exe, (folders.Root() / "output.txt").string());
    if (pid == 0)
        return m;
    const auto start = SteadyClock::now();
    bool ready = false;
    int status;
    // The title names the program once one is loaded.
    const std::string title = program.empty()
                                  ? "Dodizor2 Main Screen"
                                  : "Dodizor2 - Program: " + std::filesystem::path(program).filename().string();
    while (SteadyClock::now() - start < std::chrono::seconds(60)) {
        ready = X11Windows::Find(dpy, DefaultRootWindow(dpy), title, pid) != 0 &&
                (program.empty() || LogSays(folders.Log(), program + " loaded"));
        if (ready || waitpid(pid, &status, WNOHANG) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ready) {
        // Start-up work that finishes late (first paints, the module search) is not idle.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        long long before = 0, after = 0;
        const auto threadsBefore = ThreadTicks(pid, before);
        const auto t0 = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto threadsAfter = ThreadTicks(pid, after);
        const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        m.percent = 100.0 * static_cast<double>(after - before) / tick / wall;
        m.ok = true;
        std::printf("idle, %s: %.2f %% of a core over %.1f s (goal under %.0f %%)\n", tag.c_str(), m.percent, wall,
                    GoalPercent);
        std::vector<std::pair<long long, std::string>> busy;
        for (const auto& [id, ticks] : threadsAfter) {
            const auto was = threadsBefore.find(id);
            const long long used = ticks - (was == threadsBefore.end() ? 0 : was->second);
            if (used > 0)
                busy.emplace_back(used, id);
        }
        std::sort(busy.rbegin(), busy.rend());
        for (size_t i = 0; i < busy.size() && i < 5; ++i)
            std::printf("  thread %s: %.2f %%\n", busy[i].second.c_str(),
                        100.0 * static_cast<double>(busy[i].first) / tick / wall);
    } else {
        std::fprintf(stderr, "idle, %s: the main window %s\n", tag.c_str(),
                     program.empty() ? "did not appear" : "did not appear with the program loaded");
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    int64_t lines = 100000;
    std::string exe = std::string(DZ_BINARY_DIR) + "/bin/dodizor2";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::max<int64_t>(1, std::atoll(argv[i + 1]));
        else if (std::strcmp(argv[i], "--exe") == 0)
            exe = argv[i + 1];
    }
    Display* dpy = X11Windows::OpenWatchingDisplay();
    if (dpy == nullptr)
        return 1;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dz_idle_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const GeneratedProgram program = MakeSurfacing((dir / "surfacing.nc").string(), lines);
    int status = 1;
    if (program.bytes < 0) {
        std::fprintf(stderr, "cannot write %s\n", program.path.c_str());
    } else {
        const Measure empty = MeasureIdle(dpy, exe, "no program", "", seconds);
        const Measure loaded =
            MeasureIdle(dpy, exe, std::to_string(program.lines) + " lines loaded", program.path, seconds);
        status = empty.ok && loaded.ok && empty.percent < GoalPercent && loaded.percent < GoalPercent ? 0 : 1;
    }
    XCloseDisplay(dpy);
    std::filesystem::remove_all(dir);
    return status;
}
