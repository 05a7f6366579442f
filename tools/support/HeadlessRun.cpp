/*
 * Start-up checks, error messages and stop handling for the command-line tools. A signal only sets
 * a flag; the run loop polls it through StopRequested and stops the machine itself. Nothing clears
 * the flag, so a stop holds for the rest of the process.
 */
#include "HeadlessRun.h"

#include "support/ParameterFolder.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>

namespace {

// This type is one a signal handler may write while the program reads it.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    stopRequested = 1;
}

} // namespace

int ToolFail(const std::string& tool, const std::string& error)
{
    std::cerr << tool << ": " << error << '\n';
    return 2;
}

int ToolMain(const std::string& tool, int (*run)(int, char**), int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return ToolFail(tool, e.what());
    }
}

std::string RunFilesProblem(const std::string& params, const std::string& program)
{
    std::string problem = PathProblem(params, true);
    if (!problem.empty())
        return "cannot use parameter folder " + params + ": " + problem;
    problem = PathProblem(program, false);
    // Opening the file also catches one that passes PathProblem but cannot be read; the message
    // then has no reason.
    if (!problem.empty() || !std::ifstream(program))
        return "cannot read program " + program + (problem.empty() ? "" : ": " + problem);
    return std::string();
}

std::string ErrnoReason(int err)
{
    return err != 0 ? std::string(" (") + std::strerror(err) + ")" : std::string();
}

void CatchStopSignals()
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool StopRequested()
{
    return stopRequested != 0;
}

bool RunTraceTarget::Open(const std::string& where)
{
    path = where;
    // An empty name leaves out null, which means no trace.
    if (where == "-") {
        out = &std::cout;
    } else if (!where.empty()) {
        file.open(where, std::ios::out | std::ios::trunc);
        if (!file)
            return false;
        out = &file;
    }
    return true;
}
