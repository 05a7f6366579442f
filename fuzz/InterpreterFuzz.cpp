// The whole interpreter on arbitrary program text: the reader, the line
// parser, statements and moves, run as a preview into a stage that records
// nothing but counts. No error may escape other than a coded one, and every
// run must end; the stage breaks runs that go on beyond a bound, as an
// operator would.
#include "QuietLog.h"

#include "foundation/Error_t.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int64_t MaxEvents = 20000;

class BoundedStage : public FrontEnd {
public:
    void AddLine(const AxisVector& target, double, bool, const Condition*, bool) override { Moved(target); }
    void AddArc(const AxisVector& target, const XyzVector&, double, int, bool) override { Moved(target); }
    void AddCmd(const StateCmd& cmd) override
    {
        Count();
        if (m_machineState != nullptr)
            ExecuteStateChange(*m_machineState, cmd);
    }
    void SetLine(int line) override
    {
        FrontEnd::SetLine(line);
        Count();
        if (m_machineState != nullptr)
            m_machineState->SetCurrLine(line);
    }

private:
    void Moved(const AxisVector& target)
    {
        Count();
        if (m_machineState != nullptr)
            m_machineState->SetCurrPos(target);
    }
    void Count()
    {
        if (++m_events > MaxEvents)
            throw Error_t(ErrorCode::UserBreak);
    }
    int64_t m_events = 0;
};

class FuzzParser : public GCodeParser {
public:
    using GCodeParser::GCodeParser;

protected:
    bool RunMacroIfPresent(const std::string&) override { return false; }
};

std::string tempFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    // Whatever the programs name stays inside a folder of this run.
    char folder[] = "/tmp/fuzz_interpreter_XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    tempFolder = folder;
    ::setenv("HOME", folder, 1);
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("XDG_DATA_HOME", folder, 1);
    GCodeParser::SetLogfileFolder(tempFolder);

    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
        for (AxisParams& a : p.Axis) {
            a.Resolution = 1000;
            a.MinPosition = -1000;
            a.MaxPosition = 1000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 1000;
            a.StopAcceler = 2000;
        }
        p.PosTolerance = 0.0005;
    });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.StopOnError = false;
        s.MaxS = 24000;
        s.CenterTolerance = 0.01;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("program", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    {
        MachineState machine("Fuzz");
        BoundedStage stage;
        stage.SetMachineState(&machine);
        FuzzParser parser;
        parser.LoadMainFile(path);
        parser.Bind(&stage, &machine);
        try {
            parser.ExecuteProgram("%");
        } catch (const Error_t&) {
            // errors of the end handling reach the caller by design
        }
    }
    ::close(fd);
    return 0;
}
