// ncsim: runs an NC program headless on the simulated machine and writes one
// JSON object a line for every move, every state command and the outcome.
#include "NcsimLog.h"
#include "NcsimOptions.h"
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
using json = nlohmann::json;

namespace {

json Vector(const AxisVector& v)
{
    json a = json::array();
    for (int i = 0; i < AxisVector::Size; ++i)
        a.push_back(v[i]);
    return a;
}

std::string StateName(const StateCmd& cmd)
{
    std::string name(1, cmd.code);
    if (cmd.code == '#' || cmd.num >= 0)
        name += std::to_string(cmd.num);
    return name;
}

// The simulated machine, reporting what it executes. Without an operator an
// M0 or M1 prompt continues at once.
class TracingSimulation final : public Simulation {
public:
    TracingSimulation(ProgramRunner* runner, Clock& clock, std::ostream* out) : Simulation(runner, clock), m_out(out) {}

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override
    {
        const int line = GetLine();
        Simulation::AddLine(target, feed, rapid, until, explicitC);
        if (m_arcDepth > 0)
            return; // an arc flat enough to run as a line reports as the arc
        ++moves;
        Emit({{"line", line},
              {"kind", rapid ? "G0" : "G1"},
              {"end", Vector(Now())},
              {"feed", rapid ? GetActualFeed() : feed * 60.0}});
    }

    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override
    {
        const int line = GetLine();
        ++m_arcDepth;
        try {
            Simulation::AddArc(target, centre, feed, plane, clockwise);
        } catch (...) {
            --m_arcDepth;
            throw;
        }
        --m_arcDepth;
        ++moves;
        AxisVector c = target;
        for (int i = 0; i < 3; ++i)
            c[i] = centre[i];
        const Transformation* t = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
        const AxisVector m = t != nullptr ? t->WorkToMachine(c) : c;
        Emit({{"line", line},
              {"kind", clockwise ? "G2" : "G3"},
              {"end", Vector(Now())},
              {"center", json::array({m[0], m[1], m[2]})},
              {"feed", feed * 60.0}});
    }

    void AddCmd(const StateCmd& cmd) override
    {
        const int line = GetLine();
        if (cmd.code == 'M' && (cmd.num == 0 || cmd.num == 1)) {
            if (m_machineState != nullptr)
                ExecuteStateChange(*m_machineState, cmd);
        } else {
            Simulation::AddCmd(cmd);
        }
        Emit({{"line", line}, {"state", StateName(cmd)}, {"value", cmd.arg}});
    }

    AxisVector Now() const
    {
        AxisVector p;
        GetActualPosition(p);
        return p;
    }

    // True once a trace line could not be written; the trace ends there.
    bool TraceFailed() const { return m_traceFailed.load(); }
    // errno of that failure, 0 when unknown.
    int TraceErrno() const { return m_traceErrno; }

    int moves = 0;
    bool flushEachLine = false; // for a reader that follows a real-time run

private:
    void Emit(const json& j)
    {
        if (m_out == nullptr || m_traceFailed.load())
            return;
        errno = 0;
        *m_out << j.dump() << '\n';
        if (flushEachLine)
            m_out->flush();
        if (!*m_out) {
            m_traceErrno = errno;
            m_traceFailed.store(true);
        }
    }

    std::ostream* m_out;
    int m_arcDepth = 0;
    std::atomic<bool> m_traceFailed{false};
    int m_traceErrno = 0;
};

// " (reason)" of an errno value, "" for none.
std::string Reason(int err)
{
    return err != 0 ? std::string(" (") + std::strerror(err) + ")" : std::string();
}

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    stopRequested = 1;
}

// Ctrl-C or SIGTERM stops the run like the Stop button; the summary follows.
void CatchStopSignals()
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Fail(const std::string& error)
{
    std::cerr << "ncsim: " << error << '\n';
    return 2;
}

int Usage(const std::string& error)
{
    Fail(error);
    std::cerr << NcsimOptions::Usage() << '\n';
    return 2;
}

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
        return Fail("cannot write log " + opt.log + Reason(errno));
    LogSink::Install(log.release());

    std::string problem = PathProblem(opt.params, true);
    if (!problem.empty())
        return Fail("cannot use parameter folder " + opt.params + ": " + problem);
    problem = PathProblem(opt.program, false);
    if (!problem.empty() || !std::ifstream(opt.program))
        return Fail("cannot read program " + opt.program + (problem.empty() ? "" : ": " + problem));
    const fs::path macros = opt.macros.empty() ? fs::path(opt.params) / "macros" : fs::path(opt.macros);
    problem = PathProblem(macros, true);
    // Without --macros a missing "macros" folder only means no macros.
    if (!problem.empty() && (!opt.macros.empty() || problem != "not found"))
        return Fail("cannot use macro folder " + macros.string() + ": " + problem);

    std::ofstream traceFile;
    std::ostream* trace = nullptr;
    if (opt.trace == "-") {
        trace = &std::cout;
    } else if (!opt.trace.empty()) {
        traceFile.open(opt.trace, std::ios::out | std::ios::trunc);
        if (!traceFile)
            return Fail("cannot write trace " + opt.trace + Reason(errno));
        trace = &traceFile;
    }

    ScratchFolders scratch("ncsim");
    if (!scratch.Ok())
        return Fail("cannot create a temporary folder");
    AppContext context;
    std::string warning;
    if (!LoadParameters(context, opt.params, error, warning))
        return Fail(error);
    if (!warning.empty())
        std::cerr << "ncsim: warning: " << warning << '\n';
    std::error_code ec;
    const fs::path program = fs::absolute(opt.program, ec);
    const fs::path macroFolder = ec ? fs::path() : fs::absolute(macros, ec).lexically_normal();
    if (ec)
        return Fail("cannot resolve the program and macro paths: " + ec.message());
    Utils::SetMacroFolder(macroFolder.string());
    ErrorTable::Register();

    VirtualClock virtualClock;
    Clock& clock = opt.realtime ? Clock::System() : virtualClock;
    MachineState& state = MachineState::Sim();

    GCodeParser parser;
    parser.LoadMainFile(program.string());
    ParserProgramRunner runner(&parser);
    TracingSimulation sim(&runner, clock, trace);
    sim.SetMachineState(&state);
    sim.flushEachLine = opt.realtime;
    const ActiveBackEndSignals conditionSignals(&sim);
    const ActiveBackEndPosition positionSource(&sim);
    parser.Bind(&conditionSignals, &positionSource);
    state.BindActualPosition(&positionSource);
    parser.Bind(&sim, &state);
    parser.SetProgressHook(&sim);

    if (!sim.StartThread()) {
        std::cerr << "ncsim: the simulation thread did not start\n";
        return 2;
    }
    CatchStopSignals();
    const int64_t start = clock.NowMicros();
    sim.RunProgram();
    // Busy is set before the run command is answered and cleared at its end.
    bool stopSent = false;
    while (sim.IsBusy()) {
        // A trace that cannot be written any more ends the run as well.
        if ((stopRequested || sim.TraceFailed()) && !stopSent) {
            sim.Stop();
            stopSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sim.Resume(); // no pause left: answered once the worker is idle again
    const int64_t end = clock.NowMicros();

    const int32_t code = runner.GetErrorCode();
    const bool stopped = code == CodeNumber(ErrorCode::UserBreak);
    const bool failed = !stopped && (code != 0 || (sim.GetState() & BackEnd::StateEndedError) != 0);
    const std::string result = stopped ? "stopped" : (failed ? "error" : "completed");
    AxisVector position;
    sim.GetActualPosition(position);
    const Transformation* t = state.GetActiveTrans();
    const AxisVector work = t != nullptr ? t->MachineToWork(position) : position;
    json summary = {{"result", result},
                    {"code", code},
                    {"message", runner.GetMessageText()},
                    {"line", runner.GetErrorLine()},
                    {"position", Vector(position)},
                    {"work_position", Vector(work)},
                    {"sim_time_s", static_cast<double>(end - start) / 1e6},
                    {"moves", sim.moves}};
    const std::string text = summary.dump();
    // A trace or summary not written whole is a failed run, whatever its result.
    std::string outputError;
    if (trace == &traceFile) {
        errno = 0;
        if (!sim.TraceFailed())
            traceFile << text << '\n';
        traceFile.close();
        if (sim.TraceFailed() || traceFile.fail())
            outputError =
                "trace not written completely: " + opt.trace + Reason(sim.TraceFailed() ? sim.TraceErrno() : errno);
    }
    errno = 0;
    std::cout << text << std::endl;
    const int coutErrno = errno;
    if (trace == &std::cout && (sim.TraceFailed() || !std::cout))
        outputError =
            "trace not written completely: standard output" + Reason(sim.TraceFailed() ? sim.TraceErrno() : coutErrno);
    else if (!std::cout && outputError.empty())
        outputError = "cannot write standard output" + Reason(coutErrno);
    // A stop for a failed trace is told by the trace's own message.
    if (result != "completed" && !(stopped && !stopRequested && sim.TraceFailed()))
        std::cerr << "ncsim: " << runner.GetMessageText() << '\n';

    sim.Shutdown();
    state.BindActualPosition(nullptr);
    if (!outputError.empty())
        return Fail(outputError);
    return result == "completed" ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Any failure the checks above did not foresee still ends with a message.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
