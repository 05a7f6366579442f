#pragma once

#include "TracingBackEnd.h"

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "interpreter/MachineState.h"
#include "motion/BackEnd.h"
#include "motion/ParserProgramRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

// "<tool>: <error>" on standard error; the exit code of a failed start (2).
int ToolFail(const std::string& tool, const std::string& error);
// " (reason)" of an errno value, "" for none.
std::string ErrnoReason(int err);
// Runs a tool's main part; an exception nothing foresaw still ends with a message.
int ToolMain(const std::string& tool, int (*run)(int, char**), int argc, char** argv);
// Why the parameter folder or the program file cannot be used, "" when both can.
std::string RunFilesProblem(const std::string& params, const std::string& program);
// Ctrl-C or SIGTERM stops the run like the Stop button; the summary follows.
void CatchStopSignals();
bool StopRequested();

// Where the trace of a headless run goes: nowhere, standard output or a file.
struct RunTraceTarget {
    std::string path; // "" none, "-" standard output
    std::ofstream file;
    std::ostream* out = nullptr;

    // False (with errno set) when the file cannot be written.
    bool Open(const std::string& where);
};

// Runs the loaded program on a started machine to its end and writes the
// summary line (to the trace file as well). Returns the exit code: 0 completed,
// 1 stopped or failed, 2 when the trace or summary could not be written whole.
// answer is asked while the program waits paused for the operator: true
// resumes the run, false stops it; without one a pause is resumed. afterword
// gives what the operator must know after the run beyond its error (one
// sentence a line, empty for nothing): it goes into the summary as "notes"
// and to standard error. positionIs names what the summary's position is
// when it is not simply where the machine stands ("position_is"; empty for
// that). A note equal to toldBefore, which the tool wrote to standard error
// before the run, goes into the summary only.
template <class Machine>
int RunAndReport(const std::string& tool, TracingBackEnd<Machine>& machine, ParserProgramRunner& runner,
                 MachineState& state, RunTraceTarget& trace, Clock& clock,
                 const std::function<bool()>& answer = nullptr, const std::function<std::string()>& afterword = nullptr,
                 const std::function<std::string()>& positionIs = nullptr, const std::string& toldBefore = {})
{
    using json = nlohmann::json;
    CatchStopSignals();
    const int64_t start = clock.NowMicros();
    machine.RunProgram();
    // Busy is set before the run command is answered and cleared at its end;
    // a program paused for the operator is not busy but has not ended.
    bool stopSent = false;
    auto paused = [&] { return (machine.GetState() & BackEnd::StatePaused) != 0; };
    // Looked at often while the run is young and after a pause, less often as
    // it goes on: each look takes the processor from the run. A stop, a pause
    // or the end waits 16 ms at most.
    auto pollEvery = std::chrono::milliseconds(1);
    while (machine.IsBusy() || paused()) {
        // A trace that cannot be written any more ends the run as well.
        if ((StopRequested() || machine.TraceFailed()) && !stopSent) {
            machine.Stop();
            stopSent = true;
        } else if (!stopSent && !machine.IsBusy() && paused()) {
            if (!answer || answer()) {
                machine.Resume();
                pollEvery = std::chrono::milliseconds(1); // the next pause may follow soon
            } else {
                machine.Stop();
                stopSent = true;
            }
        }
        std::this_thread::sleep_for(pollEvery);
        pollEvery = std::min(pollEvery * 2, std::chrono::milliseconds(16));
    }
    const int64_t end = clock.NowMicros();

    const int32_t code = runner.GetErrorCode();
    const bool stopped = code == CodeNumber(ErrorCode::UserBreak);
    const bool failed = !stopped && (code != 0 || (machine.GetState() & BackEnd::StateEndedError) != 0);
    const std::string result = stopped ? "stopped" : (failed ? "error" : "completed");
    AxisVector position;
    machine.GetActualPosition(position);
    const Transformation* t = state.GetActiveTrans();
    const AxisVector work = t != nullptr ? t->MachineToWork(position) : position;
    json summary = {{"result", result},
                    {"code", code},
                    {"message", runner.GetMessageText()},
                    {"line", runner.GetErrorLine()},
                    {"position", AxisJson(position)},
                    {"work_position", AxisJson(work)},
                    {"sim_time_s", static_cast<double>(end - start) / 1e6},
                    {"moves", machine.moves}};
    if (positionIs) {
        const std::string what = positionIs();
        if (!what.empty())
            summary["position_is"] = what;
    }
    std::vector<std::string> notes;
    if (afterword) {
        const std::string words = afterword();
        for (size_t from = 0; from < words.size();) {
            const size_t stop = std::min(words.find('\n', from), words.size());
            notes.push_back(words.substr(from, stop - from));
            from = stop + 1;
        }
        if (!notes.empty())
            summary["notes"] = notes;
    }
    const std::string text = summary.dump();
    // A trace or summary not written whole is a failed run, whatever its result.
    std::string outputError;
    const int traceErrno = machine.TraceErrno();
    if (trace.out == &trace.file) {
        errno = 0;
        if (!machine.TraceFailed())
            trace.file << text << '\n';
        trace.file.close();
        if (machine.TraceFailed() || trace.file.fail())
            outputError =
                "trace not written completely: " + trace.path + ErrnoReason(machine.TraceFailed() ? traceErrno : errno);
    }
    errno = 0;
    std::cout << text << std::endl;
    const int coutErrno = errno;
    if (trace.out == &std::cout && (machine.TraceFailed() || !std::cout))
        outputError = "trace not written completely: standard output" +
                      ErrnoReason(machine.TraceFailed() ? traceErrno : coutErrno);
    else if (!std::cout && outputError.empty())
        outputError = "cannot write standard output" + ErrnoReason(coutErrno);
    // A stop for a failed trace is told by the trace's own message.
    if (result != "completed" && !(stopped && !StopRequested() && machine.TraceFailed()))
        std::cerr << tool << ": " << runner.GetMessageText() << '\n';
    for (const std::string& note : notes)
        if (toldBefore.empty() || note != toldBefore)
            std::cerr << tool << ": " << note << '\n';

    machine.Shutdown();
    state.BindActualPosition(nullptr);
    if (!outputError.empty())
        return ToolFail(tool, outputError);
    return result == "completed" ? 0 : 1;
}
