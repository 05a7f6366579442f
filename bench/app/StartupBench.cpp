// Time from starting the program to its main window being shown, with a
// seeded configuration. Prints each run and the median; fails above 1.5 s.

#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double GoalSeconds = 1.5;

// Seconds until the window shows, or a negative value when it never did.
double TimeOneStart(Display* dpy, const std::string& exe, int run)
{
    ProgramFolders folders("bench" + std::to_string(run));
    // The clock starts after the folders are set up and before the process is created, so
    // preparing the configuration is not counted but launching the program is.
    const auto start = Clock::now();
    pid_t pid = folders.Start(exe);
    if (pid == 0)
        return -1;
    double seconds = -1;
    // The window is looked for about every 5 ms, so a result can be late by roughly one pause plus
    // one search. After 30 s the loop ends with seconds still at -1, which main takes as a failed
    // run.
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (X11Windows::Find(dpy, DefaultRootWindow(dpy), "Dodizor2 Main Screen", pid) != 0) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        int status;
        // With WNOHANG, waitpid gives 0 while the child still runs. Any other value means there is
        // no running child left to wait for, so the function leaves without the kill and wait
        // below.
        if (waitpid(pid, &status, WNOHANG) != 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Both a shown window and a timeout end here. The blocking wait reaps the child, so the next
    // run does not start beside a program that is still closing.
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    Display* dpy = X11Windows::OpenWatchingDisplay();
    if (dpy == nullptr)
        return 1;
    const std::string exe = std::string(DZ_BINARY_DIR) + "/bin/dodizor2";
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double t = TimeOneStart(dpy, exe, run);
        if (t < 0) {
            std::fprintf(stderr, "run %d: the main window did not appear\n", run);
            XCloseDisplay(dpy);
            return 1;
        }
        std::printf("run %d: main window after %.3f s\n", run, t);
        times.push_back(t);
    }
    XCloseDisplay(dpy);
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: 4 runs give index 2, the third
    // smallest.
    const double median = times[times.size() / 2];
    std::printf("start to main window: median %.3f s over %d runs (goal %.1f s)\n", median, runs, GoalSeconds);
    return median <= GoalSeconds ? 0 : 1;
}
