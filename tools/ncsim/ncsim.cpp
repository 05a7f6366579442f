// ncsim: runs an NC program headless on the simulated machine and writes one
// JSON object a line for every move, every state command and the outcome.
#include "NcsimAnswers.h"
#include "NcsimLog.h"
#include "NcsimOptions.h"
#include "support/HeadlessRun.h"
#include "support/ParameterFolder.h"
#include "support/ScratchFolders.h"

#include "app/AppContext.h"

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/MacroFolders.h"
#include "foundation/VirtualClock.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/PromptExchange.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

using TracingSimulation = TracingBackEnd<Simulation>;

int Fail(const std::string& error)
{
    return ToolFail("ncsim", error);
}

// Returns 2 whatever Fail gives, so bad usage has a fixed exit code.
int Usage(const std::string& error)
{
    Fail(error);
    std::cerr << NcsimOptions::Usage() << '\n';
    return 2;
}

// Works in a fixed order: options, log, checks of the input paths, trace, parameters, then the
// wiring of parser and simulation, and last the simulation thread. Each failure on the way returns
// at once, so nothing moves before all inputs were accepted.
int Run(int argc, char** argv)
{
    NcsimOptions opt;
    std::string error;
    if (!opt.Parse(std::vector<std::string>(argv + 1, argv + argc), error))
        return Usage(error);
    // A reader that goes away shows as a failed write, not as a kill.
    std::signal(SIGPIPE, SIG_IGN);

    // Installed for the rest of the process: objects of static lifetime still log as it ends.
    auto log = std::make_unique<NcsimLog>();
    log->SetEcho(opt.verbose);
    if (!opt.log.empty() && !log->OpenFile(opt.log))
        return Fail("cannot write log " + opt.log + ErrnoReason(errno));
    // Until here an early return frees the log; release() gives up that ownership so it outlives
    // this function.
    LogSink::Install(log.release());

    error = RunFilesProblem(opt.params, opt.program);
    if (!error.empty())
        return Fail(error);
    const fs::path macros = opt.macros.empty() ? fs::path(opt.params) / "macros" : fs::path(opt.macros);
    const std::string problem = PathProblem(macros, true);
    // Without --macros a missing "macros" folder only means no macros.
    if (!problem.empty() && (!opt.macros.empty() || problem != "not found"))
        return Fail("cannot use macro folder " + macros.string() + ": " + problem);

    RunTraceTarget trace;
    if (!trace.Open(opt.trace))
        return Fail("cannot write trace " + opt.trace + ErrnoReason(errno));

    ScratchFolders scratch("ncsim");
    if (!scratch.Ok())
        return Fail("cannot create a temporary folder");
    AppContext context;
    std::string warning;
    if (!LoadParameters(context, opt.params, error, warning))
        return Fail(error);
    // A warning does not stop the run; it goes to standard error, away from a trace written to
    // standard output.
    if (!warning.empty())
        std::cerr << "ncsim: warning: " << warning << '\n';
    std::error_code ec;
    const fs::path program = fs::absolute(opt.program, ec);
    // The second path is resolved only if the first succeeded, so the single test of ec below
    // covers both. lexically_normal folds "." and "..": "/a/b/../macros" becomes "/a/macros".
    const fs::path macroFolder = ec ? fs::path() : fs::absolute(macros, ec).lexically_normal();
    if (ec)
        return Fail("cannot resolve the program and macro paths: " + ec.message());
    Utils::SetMacroFolder(macroFolder.string());
    ErrorTable::Register();

    VirtualClock virtualClock;
    // Both clocks are used through the same reference. virtualClock is declared before the
    // simulation, so it is destroyed after it.
    Clock& clock = opt.realtime ? Clock::System() : virtualClock;
    MachineState& state = MachineState::Sim();

    GCodeParser parser;
    parser.LoadMainFile(program.string());
    ParserProgramRunner runner(&parser);
    TracingSimulation sim(trace.out, &runner, clock);
    // From here to StartThread parser, simulation and machine state are connected to each other.
    // New connections belong in this stretch, before the thread runs.
    sim.SetMachineState(&state);
    // In real time each trace line is flushed, so a reader can follow the moves as they happen.
    sim.flushEachLine = opt.realtime;
    // Without answers a prompt passes unanswered, so programs with breakpoints run through.
    sim.pauseForOperator = !opt.answers.empty();
    const ActiveBackEndSignals conditionSignals(&sim);
    const ActiveBackEndPosition positionSource(&sim);
    parser.Bind(&conditionSignals, &positionSource);
    state.BindActualPosition(&positionSource);
    parser.Bind(&sim, &state);
    parser.SetProgressHook(&sim);

    PromptExchange prompts;
    parser.SetPromptExchange(&prompts);
    NcsimAnswers answers(opt.answers);
    // Gives true to let the run go on and false to stop it. It captures the locals of Run by
    // reference, so it must not be used after Run returns.
    const auto answer = [&] {
        const std::optional<OperatorPrompt> prompt = prompts.Pending();
        if (!prompt)
            return true; // a pause nobody asks about
        OperatorPrompt::Reply reply;
        std::string why;
        if (!answers.Next(*prompt, reply, why)) {
            std::cerr << "ncsim: " << why << '\n';
            return false;
        }
        // A reply that does not continue, such as a cancel, ends the run without being handed to
        // the prompt exchange and without a message.
        if (!OperatorPrompt::Continues(reply))
            return false;
        prompts.Answer(reply);
        return true;
    };

    if (!sim.StartThread()) {
        std::cerr << "ncsim: the simulation thread did not start\n";
        return 2;
    }
    return RunAndReport("ncsim", sim, runner, state, trace, clock, answer);
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain("ncsim", Run, argc, argv);
}
