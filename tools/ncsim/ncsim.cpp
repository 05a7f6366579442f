// ncsim: runs an NC program headless on the simulated machine and writes one
// JSON object a line for every move, every state command and the outcome.
#include "NcsimOptions.h"

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/MacroFolders.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/ToolTable.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Virtual time: a sleep ends at once by moving the time on, so a program of
// ten minutes simulates in a fraction of a second.
class VirtualClock final : public Clock {
public:
    int64_t NowNanos() const override { return m_nowMicros.load() * 1000; }
    bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t deadlineMicros) override
    {
        SleepUntil(deadlineMicros);
        return false;
    }
    void SleepUntil(int64_t deadlineMicros) override
    {
        int64_t n = m_nowMicros.load();
        while (deadlineMicros > n && !m_nowMicros.compare_exchange_weak(n, deadlineMicros)) {}
    }

private:
    std::atomic<int64_t> m_nowMicros{0};
};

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

    int moves = 0;
    bool flushEachLine = false; // for a reader that follows a real-time run

private:
    void Emit(const json& j)
    {
        if (m_out == nullptr)
            return;
        *m_out << j.dump() << '\n';
        if (flushEachLine)
            m_out->flush();
    }

    std::ostream* m_out;
    int m_arcDepth = 0;
};

bool LoadParameters(const fs::path& folder, std::string& error)
{
    ParaFile params;
    const fs::path table = folder / "ParameterTable.txt";
    if (!fs::is_regular_file(table) || !params.Open(table.string())) {
        error = "cannot read " + table.string();
        return false;
    }
    TheAxisMapping.ReadFromFile(params);
    TheAxisParameters.Load(params);
    TheAxisParameters.LoadOffsets(params);
    TheGeneralSettings.Load(params, false);
    TheAxisParameters.Validate();

    const fs::path toolFile = folder / "ToolTable.txt";
    if (fs::exists(toolFile)) {
        ParaFile tools;
        if (!fs::is_regular_file(toolFile) || !tools.Open(toolFile.string())) {
            error = "cannot read " + toolFile.string();
            return false;
        }
        TheToolTable.Load(tools);
    }
    return true;
}

// A private configuration and data folder for the run, so that nothing the
// interpreter stores reaches the user's own folders.
class ScratchFolders {
public:
    ScratchFolders()
    {
        char name[] = "/tmp/ncsim-XXXXXX";
        if (mkdtemp(name) != nullptr) {
            m_path = name;
            setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
            setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
            fs::create_directories(m_path / "config");
            fs::create_directories(m_path / "data");
        }
    }
    ~ScratchFolders()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    bool Ok() const { return !m_path.empty(); }

private:
    fs::path m_path;
};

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

int Usage(const std::string& error)
{
    std::cerr << "ncsim: " << error << '\n' << NcsimOptions::Usage() << '\n';
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    NcsimOptions opt;
    std::string error;
    if (!opt.Parse(std::vector<std::string>(argv + 1, argv + argc), error))
        return Usage(error);
    if (!fs::is_directory(opt.params))
        return Usage("parameter folder not found: " + opt.params);
    if (!fs::is_regular_file(opt.program) || !std::ifstream(opt.program))
        return Usage("cannot read program: " + opt.program);
    const fs::path macros = opt.macros.empty() ? fs::path(opt.params) / "macros" : fs::path(opt.macros);
    if (!opt.macros.empty() && !fs::is_directory(macros))
        return Usage("macro folder not found: " + opt.macros);

    std::ofstream traceFile;
    std::ostream* trace = nullptr;
    if (opt.trace == "-") {
        trace = &std::cout;
    } else if (!opt.trace.empty()) {
        traceFile.open(opt.trace, std::ios::out | std::ios::trunc);
        if (!traceFile)
            return Usage("cannot write trace: " + opt.trace);
        trace = &traceFile;
    }

    ScratchFolders scratch;
    if (!scratch.Ok())
        return Usage("cannot create a temporary folder");
    if (!LoadParameters(opt.params, error))
        return Usage(error);
    Utils::SetMacroFolder(fs::absolute(macros).lexically_normal().string());
    ErrorTable::Register();

    VirtualClock virtualClock;
    Clock& clock = opt.realtime ? Clock::System() : virtualClock;
    MachineState& state = MachineState::Sim();
    MachineState::SetActive(state);

    GCodeParser parser;
    parser.LoadMainFile(fs::absolute(opt.program).string());
    ParserProgramRunner runner(&parser);
    TracingSimulation sim(&runner, clock, trace);
    sim.SetMachineState(&state);
    sim.flushEachLine = opt.realtime;
    parser.Bind(&sim, &state);
    parser.SetProgressHook(&sim);
    BackEnd::SetActive(&sim);
    ActiveBackEndSignals conditionSignals;
    ActiveBackEndPosition positionSource;
    ConditionSignals::SetActive(&conditionSignals);
    ActualPositionSource::SetActive(&positionSource);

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
        if (stopRequested && !stopSent) {
            sim.Stop();
            stopSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sim.Resume(); // no pause left: answered once the worker is idle again
    const int64_t end = clock.NowMicros();

    const int32_t code = runner.GetErrorCode();
    const bool stopped = code == Error_t::UserBreak;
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
    if (trace != nullptr && trace != &std::cout)
        *trace << text << '\n';
    std::cout << text << std::endl;
    if (result != "completed")
        std::cerr << "ncsim: " << runner.GetMessageText() << '\n';

    ConditionSignals::SetActive(nullptr);
    ActualPositionSource::SetActive(nullptr);
    BackEnd::SetActive(nullptr);
    sim.Shutdown();
    return result == "completed" ? 0 : 1;
}
