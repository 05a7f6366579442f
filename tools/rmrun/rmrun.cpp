// rmrun: runs an NC program headless on a motion controller module (or the
// module emulator) and writes one JSON object a line for every move, every
// state command and the outcome. Exit codes: 0 completed, 1 stopped or
// failed, 2 bad arguments or files, 3 no module answers.
#include "RmrunOptions.h"
#include "support/HeadlessRun.h"
#include "support/ParameterFolder.h"

#include "app/AppContext.h"
#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "driver/KestInternal.h"
#include "driver/LinkLog.h"
#include "foundation/Clock.h"
#include "foundation/LogFile.h"
#include "foundation/LogMessage.h"
#include "foundation/LogSink.h"
#include "foundation/MacAddress.h"
#include "foundation/MacroFolders.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ParserProgramRunner.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/TableFiles.h"
#include "platform/RawSocketHelper.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineConnection.h"

#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int NoModule = 3;

constexpr const char* OriginNote =
    "Positions count from where the module stood when it was powered up or last homed: no axis was homed by "
    "this run.";

int Fail(const std::string& error)
{
    return ToolFail("rmrun", error);
}

// The signals of "MappingTable.txt" (the predefined ones without pins when
// the folder has none); with modules, its module list too.
bool ReadTable(IoMapping& mapping, const fs::path& folder, bool modules, std::string& error)
{
    ParaFile file;
    const fs::path table = folder / "MappingTable.txt";
    const std::string problem = PathProblem(table, false);
    if (problem.empty() && file.Open(table.string())) {
        if (modules && IoMapping::FileHasModules(file))
            mapping.ReadModules(file, *TheGeneralSettings());
    } else if (problem != "not found") {
        error = "cannot read " + table.string() + (problem.empty() ? "" : ": " + problem);
        return false;
    }
    mapping.ReadMapping(file);
    return true;
}

// The modules and pins of "MappingTable.txt" when the folder has one; a
// module given by its address replaces the module list.
bool LoadMapping(IoMapping& mapping, const fs::path& folder, const std::string& module, std::string& error)
{
    if (!ReadTable(mapping, folder, module.empty(), error))
        return false;
    if (!module.empty()) {
        MacAddress mac;
        if (!mac.Parse(module)) {
            error = "not a module address: " + module;
            return false;
        }
        mapping.Clear();
        auto controller = std::make_shared<IoModule>();
        controller->m_mac = mac;
        mapping.SetModule(controller);
    }
    return true;
}

int Run(int argc, char** argv)
{
    RmrunOptions opt;
    std::string error;
    if (!opt.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        Fail(error);
        std::cerr << RmrunOptions::Usage() << '\n';
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Without --log the log is dropped, so a run shows only its own messages;
    // installed for the rest of the process.
    auto log = std::make_unique<LogFile>();
    if (!opt.log.empty() && !log->Open(opt.log))
        return Fail("cannot write log " + opt.log + ErrnoReason(errno));
    LogSink::Install(log.release());
    // The link's own faults (refused frames, repeats, a lost connection) go
    // to the same log: the run's error alone does not say which it was.
    if (!opt.log.empty())
        SetLinkLogSink([](int, const char* text) { LogMessage(LogAlways, "link: %s", text); }, LINK_INFO & 0xF);
    error = RunFilesProblem(opt.params, opt.program);
    if (!error.empty())
        return Fail(error);
    RunTraceTarget trace;
    if (!trace.Open(opt.trace))
        return Fail("cannot write trace " + opt.trace + ErrnoReason(errno));

    AppContext context;
    std::string warning;
    if (!LoadParameters(context, opt.params, error, warning))
        return Fail(error);
    if (!warning.empty())
        std::cerr << "rmrun: warning: " << warning << '\n';
    // The parameter folder is only read: the work offsets, variables and tool
    // use times a real run stores at its end hold for this run only.
    for (ParaFile* file : {&ParameterTableFile, &VariableTableFile, &ToolTableFile})
        file->KeepInMemory();
    std::error_code ec;
    const fs::path program = fs::absolute(opt.program, ec);
    const fs::path macros = fs::absolute(fs::path(opt.params) / "macros", ec).lexically_normal();
    if (ec)
        return Fail("cannot resolve the program path: " + ec.message());
    Utils::SetMacroFolder(macros.string());
    ErrorTable::Register();

    IoModule::SetVendorNames(opt.vendor, "", "");
    IoMapping mapping;
    LogicArray logic;
    if (!LoadMapping(mapping, opt.params, opt.module, error))
        return Fail(error);
    const fs::path logicFile = fs::path(opt.params) / "LogicArray.txt";
    if (PathProblem(logicFile, false).empty()) {
        std::ifstream in(logicFile);
        logic.ReadFromText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    if (mapping.ModuleCount() == 0) {
        std::cerr << "rmrun: no module given (--module or the module list of MappingTable.txt)\n";
        return NoModule;
    }

    if (!opt.rawHelper.empty())
        RawSocketHelper::SetPath(opt.rawHelper);
    KestOptions kest;
    kest.adapters = {opt.interface};
    auto driver = std::make_unique<DoriVozevu>(new KestInternal(kest));
    mapping.BindDriver(driver.get());

    Clock& clock = Clock::System();
    MachineState& state = MachineState::Real();
    GCodeParser parser;
    parser.LoadMainFile(program.string());
    ParserProgramRunner runner(&parser);
    TracingBackEnd<RealMachine>* machine = nullptr;
    int exitCode = NoModule;
    {
        ModuleIo::Sources sources = ModuleIo::Sources::FromSettingsStore();
        // Opening the modules clears the signals; they are read again from the same table.
        sources.readMapping = [folder = fs::path(opt.params)](IoMapping& m) {
            std::string problem;
            if (!ReadTable(m, folder, false, problem))
                std::cerr << "rmrun: " << problem << '\n';
        };
        RealMachineConnection connection(mapping, logic, *driver, clock, std::move(sources));
        const bool open = connection.Open([&](MotionModule& module) {
            auto made = std::make_unique<TracingBackEnd<RealMachine>>(trace.out, &runner, module, clock);
            made->SetMachineState(&state);
            machine = made.get();
            return made;
        });
        if (!open) {
            std::cerr << "rmrun: no module answers on " << opt.interface << '\n';
        } else {
            const ActiveBackEndSignals conditionSignals(machine, connection.NetReader());
            const ActiveBackEndPosition positionSource(machine);
            parser.Bind(&conditionSignals, &positionSource);
            state.BindActualPosition(&positionSource);
            parser.Bind(machine, &state);
            parser.SetProgressHook(machine);
            // Nothing here homes the machine: a module that was powered up
            // with its axes anywhere counts from there.
            std::cerr << "rmrun: " << OriginNote << '\n';
            const auto notes = [machine] {
                const std::string loss = machine->LinkLossReport();
                return loss.empty() ? std::string(OriginNote) : loss + "\n" + OriginNote;
            };
            const auto positionIs = [machine] {
                if (machine->LinkLossReport().empty())
                    return std::string();
                return std::string(machine->LinkLossPositionConfirmed()
                                       ? "the last position the module confirmed before the link was lost; the "
                                         "axes may have moved on since"
                                       : "the last position taken from the module, whose later reports could not "
                                         "be trusted: where the axes stand is not known");
            };
            exitCode =
                RunAndReport("rmrun", *machine, runner, state, trace, clock, nullptr, notes, positionIs, OriginNote);
        }
        connection.Close();
    }
    mapping.CloseModules();
    mapping.DetachDriver(); // the modules never reach the driver after it is gone
    driver.reset();
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolMain("rmrun", Run, argc, argv);
}
