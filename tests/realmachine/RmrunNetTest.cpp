// rmrun as a separate program against the module emulator across a veth pair.

#include "EmulatedModules.h"
#include "InstalledRawHelper.h"

#include "driver/CorvaneModule.h"
#include "driver/LinkRecord.h"
#include "foundation/ErrorCode.h"
#include "foundation/FormatString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string Params = std::string(DZ_NCSIM_PARAMS);
// The parameter set's axes: 400 steps a millimetre, four counts a step.
constexpr double CountsPerMm = 4 * 400;
const std::string Program = std::string(DZ_TEST_DATA_DIR) + "/rmrun-square.nc";
// Arcs in three planes, a helix, G61 and G64 sections, spindle and coolant.
const std::string Fixture = std::string(DZ_TEST_DATA_DIR) + "/machine-fixture.nc";

// The summary line among rmrun's output and error lines; empty when missing.
std::string SummaryOf(const std::vector<std::string>& lines)
{
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        if (l->find("\"sim_time_s\":") != std::string::npos)
            return *l;
    return {};
}

// The first two numbers of a JSON array named key in line.
bool XyOf(const std::string& line, const std::string& key, double& x, double& y)
{
    const size_t at = line.find("\"" + key + "\":[");
    return at != std::string::npos && std::sscanf(line.c_str() + at + key.size() + 4, "%lf,%lf", &x, &y) == 2;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// rmrun's error lines (those it starts with its name) that hold text.
int ToldOnErrorOutput(const std::vector<std::string>& lines, const std::string& text)
{
    int told = 0;
    for (const std::string& l : lines)
        told += l.rfind("rmrun: ", 0) == 0 && l.find(text) != std::string::npos;
    return told;
}

// What rmrun says of every position it reports, at its start and in its summary.
const std::string OriginNote = "Positions count from where the module stood when it was powered up or last homed: "
                               "no axis was homed by this run.";

class RmrunNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(nullptr, "rmrun", WithRelay()));
        ASSERT_NO_FATAL_FAILURE(m_modules.Start());
        // The parameters with the emergency stop wired to the controller as a
        // normally closed contact, released.
        ASSERT_TRUE(m_params.Create("dz-rmrun-params-"));
        for (const char* name : {"ParameterTable.txt", "ToolTable.txt"})
            std::filesystem::copy_file(Params + "/" + name, m_params.Path() + "/" + name);
        std::ofstream(m_params.Path() + "/MappingTable.txt")
            << "inSignal_00=1\ninName_00=emergency stop\ninHasRange_00=0\ninSigType_00=1\ninPin_00=" << EstopPin
            << "\ninInvert_00=1\nNumInputs=1\nNumOutputs=0\n";
        ASSERT_NO_FATAL_FAILURE(Estop(false));
    }
    void Estop(bool pressed)
    {
        const CorvaneModule controller;
        m_modules.Command("input 0 " + std::to_string(controller.InputBitOfPin(EstopPin)) + (pressed ? " 0" : " 1"));
    }
    void TearDown() override { m_modules.Destroy(nullptr); }
    // rmrun's log, the link's own messages included.
    std::string LogPath() const { return m_params.Path() + "/rmrun.log"; }
    virtual bool WithRelay() const { return false; }

    // With errors, its error output is read with its output.
    void Start(ChildProcess& rmrun, const std::string& module, const std::string& program, bool errors = false)
    {
        EXPECT_TRUE(rmrun.Start({"ip", "netns", "exec", m_modules.net.HostNs(), DZ_RMRUN, "--if",
                                 m_modules.net.HostIf(), "--module", module, "--vendor", "Acme", "--params",
                                 m_params.Path(), "--program", program, "--trace", "-", "--log", LogPath()},
                                errors));
    }

    // Runs rmrun in the host's namespace: its output lines and exit code.
    int Run(const std::string& module, std::vector<std::string>& lines, const std::string& program = Program)
    {
        ChildProcess rmrun;
        Start(rmrun, module, program);
        std::string line;
        while (rmrun.ReadLine(line, 30000))
            lines.push_back(line);
        return rmrun.Stop();
    }

    // Runs the fixture, which must complete where it ends.
    void RunFixtureToItsEnd(std::vector<std::string>& lines)
    {
        const int code = Run(m_modules.controllerMac.ToString(), lines, Fixture);
        EXPECT_EQ(code, 0);
        if (code != 0) { // what the link saw, for a failure that is hard to repeat
            std::ifstream in(LogPath());
            for (std::string l; std::getline(in, l);)
                if (l.find("link: ") != std::string::npos || l.find("Error") != std::string::npos)
                    std::fprintf(stderr, "rmrun log: %s\n", l.c_str());
        }
        ASSERT_FALSE(lines.empty());
        const std::string& summary = lines.back();
        EXPECT_NE(summary.find("\"result\":\"completed\""), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"position\":[80.0,40.0,-5.0,"), std::string::npos) << summary;
    }

    static constexpr int EstopPin = 15;
    EmulatedModules m_modules;
    TempFolder m_params;
};

} // namespace

TEST_F(RmrunNet, RunsAProgramOnTheModuleToItsEnd)
{
    std::vector<std::string> lines;
    EXPECT_EQ(Run(m_modules.controllerMac.ToString(), lines), 0);
    ASSERT_FALSE(lines.empty());
    const std::string& summary = lines.back();
    EXPECT_NE(summary.find("\"result\":\"completed\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"position\":[2.0,3.0,"), std::string::npos) << summary;
    int moves = 0, arcs = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.rfind("{\"", 0), 0u) << "only JSON lines on standard output: " << l;
        moves += l.find("\"kind\":\"G1\"") != std::string::npos;
        arcs += l.find("\"kind\":\"G2\"") != std::string::npos;
    }
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(arcs, 1);
    // The end of a run stores offsets, variables and tool times: into no file,
    // and without a failure in the log.
    std::ifstream log(LogPath());
    for (std::string l; std::getline(log, l);) {
        EXPECT_EQ(l.find("write failed"), std::string::npos) << l;
        EXPECT_EQ(l.find("could not write"), std::string::npos) << l;
    }
    for (const char* name : {"ParameterTable.txt", "ToolTable.txt"})
        EXPECT_EQ(FileText(m_params.Path() + "/" + name), FileText(Params + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(m_params.Path() + "/VariableTable.txt"));
}

// rmrun homes nothing: before the first move, and again in its summary, it
// says where the positions it reports count from.
TEST_F(RmrunNet, SaysAtItsStartAndInItsSummaryWherePositionsCountFrom)
{
    ChildProcess rmrun;
    Start(rmrun, m_modules.controllerMac.ToString(), Program, true);
    std::vector<std::string> lines;
    for (std::string line; rmrun.ReadLine(line, 30000);)
        lines.push_back(line);
    EXPECT_EQ(rmrun.Stop(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "rmrun: " + OriginNote) << "told before the first move";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "rmrun: " + OriginNote), 1) << "and not again";
    const std::string summary = SummaryOf(lines);
    EXPECT_NE(summary.find("\"notes\":[\"" + OriginNote + "\"]"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("\"position_is\""), std::string::npos) << "the position is where the module stands";
}

namespace {

// The raw-socket helper installed as the package installs it (root, group
// only, cap_net_raw) and rmrun started as an ordinary user, who may not open
// a raw socket himself, with and without that group.
class RmrunAsOperator : public RmrunNet {
protected:
    static constexpr gid_t OperatorGroup = 64990;

    void SetUp() override
    {
        RmrunNet::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_helperFolder.Create("dz-netraw-"));
        m_helper = m_helperFolder.Path() + "/dodizor2-netraw";
        ASSERT_EQ(chmod(m_helperFolder.Path().c_str(), 0755), 0);
        if (const std::string why = InstalledRawHelper::Install(DZ_NETRAW_HELPER, m_helper, OperatorGroup);
            !why.empty())
            GTEST_SKIP() << why;
        // The operator reads the parameters and writes the log.
        std::filesystem::permissions(m_params.Path(), std::filesystem::perms::all);
        for (const auto& entry : std::filesystem::directory_iterator(m_params.Path()))
            std::filesystem::permissions(entry.path(), std::filesystem::perms(0666));
    }

    // rmrun as uid 65534, in the group or not: its output and exit code.
    int RunAsOperator(bool inGroup, std::vector<std::string>& lines)
    {
        ChildProcess rmrun;
        EXPECT_TRUE(rmrun.Start({"ip",
                                 "netns",
                                 "exec",
                                 m_modules.net.HostNs(),
                                 "setpriv",
                                 "--reuid=65534",
                                 "--regid=65534",
                                 inGroup ? "--groups=" + std::to_string(OperatorGroup) : "--clear-groups",
                                 "--inh-caps=-all",
                                 "--",
                                 "env",
                                 "HOME=" + m_params.Path(),
                                 DZ_RMRUN,
                                 "--if",
                                 m_modules.net.HostIf(),
                                 "--module",
                                 m_modules.controllerMac.ToString(),
                                 "--vendor",
                                 "Acme",
                                 "--params",
                                 m_params.Path(),
                                 "--program",
                                 Program,
                                 "--trace",
                                 "-",
                                 "--log",
                                 LogPath(),
                                 "--raw-helper",
                                 m_helper}));
        std::string line;
        while (rmrun.ReadLine(line, 60000))
            lines.push_back(line);
        return rmrun.Stop();
    }

    int LogLinesSaying(const std::string& text)
    {
        std::ifstream in(LogPath());
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.find(text) != std::string::npos;
        return n;
    }

    static void ExpectCompleted(const std::vector<std::string>& lines)
    {
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("\"result\":\"completed\""), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("\"position\":[2.0,3.0,"), std::string::npos) << lines.back();
    }

    bool WithRelay() const override { return true; }

    TempFolder m_helperFolder;
    std::string m_helper;
};

} // namespace

// A member of the group runs the program to its end on sockets the helper
// opened; with the link cut nothing answers, and once it is whole again the
// next start connects anew through the helper.
TEST_F(RmrunAsOperator, AGroupMemberRunsTheProgramThroughTheHelperAndConnectsAgainAfterACut)
{
    std::vector<std::string> lines;
    EXPECT_EQ(RunAsOperator(true, lines), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCompleted(lines));
    EXPECT_EQ(LogLinesSaying("open failed"), 0);

    FaultRelay::Faults cut;
    cut.cut = true;
    m_modules.relay.Set(cut);
    lines.clear();
    EXPECT_EQ(RunAsOperator(true, lines), 3) << "a module answered over a cut link";
    m_modules.relay.Set(FaultRelay::Faults{});
    lines.clear();
    EXPECT_EQ(RunAsOperator(true, lines), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCompleted(lines));
    EXPECT_EQ(LogLinesSaying("open failed"), 0);
}

// Outside the group the helper cannot be started: the link says so once,
// naming the group, and no module is reached.
TEST_F(RmrunAsOperator, OutsideTheGroupTheHelperRefusesAndTheLinkSaysSoOnce)
{
    std::vector<std::string> lines;
    EXPECT_EQ(RunAsOperator(false, lines), 3);
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_EQ(LogLinesSaying("may not be started by this user (not a member of group dodizor2?)"), 1);
    EXPECT_EQ(m_modules.Stat("executed"), 0);
}

TEST_F(RmrunNet, RunsTheFixtureToItsEnd)
{
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(RunFixtureToItsEnd(lines));
    int arcs = 0;
    for (const std::string& l : lines)
        arcs += l.find("\"kind\":\"G2\"") != std::string::npos || l.find("\"kind\":\"G3\"") != std::string::npos;
    EXPECT_EQ(arcs, 4) << "three planes and the helix";
}

// The macro files the program ships run on the machine: program start and
// end, spindle and coolant each run their machine's part, not a label line.
TEST_F(RmrunNet, TheShippedMacrosRunTheFixtureToItsEnd)
{
    std::filesystem::copy(DZ_SHIPPED_MACROS, m_params.Path() + "/macros");
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(RunFixtureToItsEnd(lines));
}

TEST_F(RmrunNet, NoModuleAnsweringEndsWithCodeThree)
{
    MacAddress absent = m_modules.controllerMac;
    uint8_t bytes[6];
    absent.CopyTo(bytes);
    bytes[5] = static_cast<uint8_t>(bytes[5] + 7);
    absent.Set(bytes);
    std::vector<std::string> lines;
    EXPECT_EQ(Run(absent.ToString(), lines), 3);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// The signal mapping is read again after the modules were opened: the
// emergency stop wired on the controller stops the run from its first move.
TEST_F(RmrunNet, AnEmergencyStopWiredOnTheControllerStopsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(Estop(true));
    ChildProcess rmrun;
    Start(rmrun, m_modules.controllerMac.ToString(), Program, true);
    std::vector<std::string> lines;
    for (std::string line; rmrun.ReadLine(line, 30000);)
        lines.push_back(line);
    EXPECT_EQ(rmrun.Stop(), 1);
    const std::string summary = SummaryOf(lines);
    EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::EmergencyStop)) + ","), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\"moves\":0,"), std::string::npos) << summary;
    EXPECT_EQ(ToldOnErrorOutput(lines, "emergency stop"), 1) << "the operator reads why: " << summary;
}

namespace {

// The frames pass the fault relay; the program is a zigzag of 10 mm moves at
// F3000 that keeps the module's queue full for several seconds.
class RmrunFaults : public RmrunNet {
protected:
    bool WithRelay() const override { return true; }

    void SetUp() override
    {
        RmrunNet::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.Create("dz-rmrun-faults-"));
        m_program = m_folder.Path() + "/zigzag.nc";
        WriteProgram(40);
    }

    void WriteProgram(int moves)
    {
        std::ofstream out(m_program);
        out << "%\nG90 G64 G1 X0 Y0 F3000\n";
        for (int i = 1; i <= moves; ++i)
            out << "G1 X" << (i % 2 ? 10 : 0) << " Y" << i << "\n";
        out << "M30\n";
    }

    // Starts the run and returns once the module has taken this many records.
    void StartAndWaitForRecords(ChildProcess& rmrun, long long records, bool errors = false)
    {
        Start(rmrun, m_modules.controllerMac.ToString(), m_program, errors);
        ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("executed") >= records; }))
            << "the module took fewer than " << records << " records";
    }

    // Starts the run, injects the fault while the module's time stands still
    // at Y atY, so that the rest of the program is still to be sent however
    // late the test gets there, and reads the output until the run ends or
    // the limit passed: true when it ended.
    bool RunIntoFault(ChildProcess& rmrun, const FaultRelay::Faults& fault, std::vector<std::string>& lines,
                      int limitMs, double atY)
    {
        m_modules.Command("hold-at 1 " + std::to_string(std::lround(atY * CountsPerMm)));
        Start(rmrun, m_modules.controllerMac.ToString(), m_program);
        if (HasFatalFailure() || !WaitUntil([&] { return m_modules.Stat("held") == 1; })) {
            ADD_FAILURE() << "the module did not reach Y" << atY;
            return false;
        }
        m_modules.relay.Set(fault);
        m_modules.Command("release");
        return !HasFatalFailure() && ReadToEnd(rmrun, lines, limitMs);
    }

    // Polls the condition; false when it did not hold within the limit.
    static bool WaitUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            poll(nullptr, 0, 10); // paces the asking; the wait is for the condition
        }
        return true;
    }

    // Reads rmrun's output until it ends or the limit passed; true when it ended.
    static bool ReadToEnd(ChildProcess& rmrun, std::vector<std::string>& lines, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        std::string line;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            if (rmrun.ReadLine(line, static_cast<int>(left)))
                lines.push_back(line);
            else
                return std::chrono::steady_clock::now() < end;
        }
    }

    // The run ended with the link's error and says so in words.
    static void ExpectLinkFailure(const std::vector<std::string>& lines)
    {
        ASSERT_FALSE(lines.empty());
        const std::string& summary = lines.back();
        EXPECT_NE(summary.find("\"result\":\"error\""), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::NetworkError)) + ","),
                  std::string::npos)
            << summary;
        EXPECT_EQ(summary.find("\"message\":\"\""), std::string::npos) << "an empty message: " << summary;
    }

    // The run ended by the emergency stop, with its text on the error output
    // (read with the output): where the host says the axes stand.
    static void ExpectEmergencyStopEnd(ChildProcess& rmrun, double& x, double& y)
    {
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
        EXPECT_EQ(rmrun.Stop(), 1);
        const std::string summary = SummaryOf(lines);
        EXPECT_NE(summary.find("\"result\":\"error\""), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::EmergencyStop)) + ","),
                  std::string::npos)
            << summary;
        EXPECT_EQ(ToldOnErrorOutput(lines, "emergency stop"), 1) << "the operator reads why";
        const size_t at = summary.find("\"position\":[");
        ASSERT_NE(at, std::string::npos) << summary;
        ASSERT_EQ(std::sscanf(summary.c_str() + at + 12, "%lf,%lf", &x, &y), 2) << summary;
    }

    TempFolder m_folder;
    std::string m_program;
};

} // namespace

// A module that missed ticks, as the emulator does when a loaded machine
// does not run it, goes on at its pace rather than in a burst: its counts
// never run ahead of real time, so the host takes every frame of it.
TEST_F(RmrunFaults, AModuleThatMissedTicksIsNotTakenForAFaultyOne)
{
    // Along X at the axis's maximum, where the host's check has no room.
    {
        std::ofstream out(m_program);
        out << "%\nG90 G64 G1 X0 Y0 F3000\n";
        for (int i = 1; i <= 6; ++i)
            out << "G1 X" << (i % 2 ? 50 : 0) << "\n";
        out << "M30\n";
    }
    ChildProcess rmrun;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 100));
    for (long long records = 200; records <= 1000; records += 100) {
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("stall 80"));
        ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("executed") >= records; }));
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 60000)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"result\":\"completed\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"position\":[0.0,0.0,"), std::string::npos) << lines.back();
    std::ifstream log(LogPath());
    int refused = 0;
    for (std::string l; std::getline(log, l);)
        refused += l.find("Refused module frame") != std::string::npos;
    EXPECT_EQ(refused, 0) << "module frames refused as faster than the axes";
}

// An old module frame whose 8-bit acknowledgement names a frame that was
// lost must not acknowledge it: the lost frame is repeated and the run ends
// where the program does.
TEST_F(RmrunFaults, AnOldModuleFrameDoesNotAcknowledgeALostFrame)
{
    // Past 256 frames, so that old answers carry every 8-bit number: a
    // faster module and a longer program.
    m_modules.emulator.Stop();
    // Not faster than the axes can move: the host refuses counts that do.
    ASSERT_NO_FATAL_FAILURE(m_modules.Start({"--tick-us", "3000"}));
    ASSERT_NO_FATAL_FAILURE(Estop(false));
    WriteProgram(100);
    ChildProcess rmrun;
    FaultRelay::Faults stale;
    stale.staleAckOnce = true;
    std::vector<std::string> lines;
    ASSERT_TRUE(RunIntoFault(rmrun, stale, lines, 60000, 44.5)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 0);
    EXPECT_EQ(m_modules.relay.Replayed(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"result\":\"completed\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"position\":[0.0,100.0,"), std::string::npos) << lines.back();
}

// A lost frame whose loss a forged acknowledgement hides can never be sent
// again: the run ends at once with the link's error instead of starving.
TEST_F(RmrunFaults, ALostFrameAcknowledgedFalselyEndsTheRun)
{
    // A frame among those that fill the module's queue at the start (the
    // first with positions sets them on opening): the frames after it follow
    // at once and the module answers them with the loss, however slow the
    // host or the module is. A frame sent alone, its answer awaited, leaves
    // the module nothing to report the loss in.
    FaultRelay::Faults forge;
    forge.forgeOnce = true;
    forge.positionsFrame = 5;
    m_modules.relay.Set(forge);
    ChildProcess rmrun;
    Start(rmrun, m_modules.controllerMac.ToString(), m_program, true);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 1);
    EXPECT_EQ(m_modules.relay.Forged(), 1u);
    const std::string summary = SummaryOf(lines);
    ExpectLinkFailure({summary});
    // It answered: the operator reads what it answered, not that it fell silent.
    const std::string missed = FormatString("the module misses frame %04X", m_modules.relay.DroppedForForgery());
    EXPECT_NE(summary.find("Module link fault: " + missed +
                           ", which an earlier answer acknowledged: it can never be "
                           "sent again."),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("did not answer"), std::string::npos) << summary;
    EXPECT_EQ(ToldOnErrorOutput(lines, missed), 1);
    EXPECT_NE(summary.find("\"position_is\":\"the last position the module confirmed"), std::string::npos) << summary;
}

// Cut for longer than the module's queue lasts: the run ends while the link is
// still down, by the limit of the module's queue, not waiting for the link.
// The cut lasts until the run ends, however late a loaded machine runs it.
TEST_F(RmrunFaults, ALinkSilentLongerThanTheQueueLastsEndsTheRun)
{
    ChildProcess rmrun;
    FaultRelay::Faults cut;
    cut.cut = true;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 200));
    m_modules.relay.Set(cut);
    const bool endedWhileCut = ReadToEnd(rmrun, lines, 60000);
    m_modules.relay.Set(FaultRelay::Faults{});
    EXPECT_TRUE(endedWhileCut) << "the run waited for the link";
    EXPECT_EQ(rmrun.Stop(), 1);
    ExpectLinkFailure(lines);
    const std::string summary = SummaryOf(lines);
    EXPECT_NE(summary.find("longer than the module's queue lasted"), std::string::npos) << summary;
}

// A module that restarts knows none of the frames in flight: the run ends
// with the link's error and nothing is streamed into the new module.
TEST_F(RmrunFaults, AModuleRestartEndsTheRun)
{
    ChildProcess rmrun;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 200));
    m_modules.emulator.Stop();
    ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 1);
    ExpectLinkFailure(lines);
    EXPECT_EQ(m_modules.Stat("executed"), 0);
}

// A link that fails mid-run, however it fails, ends the run with the link's
// error and its text, never completed: the operator reads why, where the
// module last confirmed the axes (or that this is unknown) and to home. A
// link that comes back does not let the run go on.
TEST_F(RmrunFaults, ALinkFailingMidRunEndsTheRunWithWhereTheModuleStood)
{
    WriteProgram(120); // the worker waits for room in the module's queue for a long time
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* why;
        bool positionKnown;
    };
    const Case cases[] = {
        {"a cut of five seconds while the module's queue is full",
         [&] {
             // The module's time stands still at Y 10 mm: its queue stays full
             // and the worker waits for room in it when the link goes.
             ASSERT_NO_FATAL_FAILURE(m_modules.Command("hold-at 1 4000"));
             ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("held") == 1; }));
             FaultRelay::Faults cut;
             cut.cut = true;
             m_modules.relay.Set(cut);
         },
         "the link is down or the module restarted", true},
        {"a module restart",
         [&] {
             m_modules.emulator.Stop();
             ASSERT_NO_FATAL_FAILURE(m_modules.Start());
             ASSERT_NO_FATAL_FAILURE(Estop(false));
         },
         "the link is down or the module restarted", true},
        {"a position the module reports faster than the axis moves",
         [&] { ASSERT_NO_FATAL_FAILURE(m_modules.Command("jump 1 40000")); }, "faster than the axis can", false},
        {"an acknowledgement of a frame never sent",
         [&] {
             auto once = std::make_shared<std::atomic<int>>(0); // shared with the relay's thread
             m_modules.relay.EditToHost([once](FaultRelay::Frame& f) {
                 if (f.size() >= 42 && f[21] != 255 && (*once)++ == 0)
                     f[18] = static_cast<uint8_t>(f[18] + 100);
                 return true;
             });
         },
         "acknowledgement of a frame never sent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess rmrun;
        const long long before = m_modules.Stat("executed"); // of the cases before
        ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, before + 300, true));
        ASSERT_NO_FATAL_FAILURE(c.fault());
        std::vector<std::string> lines;
        // The cut lasts longer than the queue plus the margin; then the link returns.
        const bool endedWhileCut = ReadToEnd(rmrun, lines, 5000);
        m_modules.relay.Set(FaultRelay::Faults{});
        m_modules.relay.EditToHost(nullptr);
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("release"));
        ASSERT_TRUE(endedWhileCut || ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
        EXPECT_EQ(rmrun.Stop(), 1);
        const std::string summary = SummaryOf(lines);
        ASSERT_FALSE(summary.empty());
        EXPECT_NE(summary.find("\"result\":\"error\""), std::string::npos) << summary;
        EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::NetworkError)) + ","),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("\"message\":\"network communication error"), std::string::npos) << summary;
        EXPECT_NE(summary.find(c.why), std::string::npos) << summary;
        EXPECT_NE(summary.find("home the machine"), std::string::npos) << summary;
        double x = 0, y = 0;
        ASSERT_TRUE(XyOf(summary, "position", x, y)) << summary;
        if (c.positionKnown) {
            EXPECT_NE(summary.find(FormatString("confirmed (machine coordinates): X %.3f Y %.3f", x, y)),
                      std::string::npos)
                << summary;
            EXPECT_NE(summary.find("\"position_is\":\"the last position the module confirmed before the link was "
                                   "lost; the axes may have moved on since\""),
                      std::string::npos)
                << summary;
        } else {
            EXPECT_NE(summary.find("Where the axes stand is not known"), std::string::npos) << summary;
            EXPECT_NE(summary.find("\"position_is\":\"the last position taken from the module, whose later "
                                   "reports could not be trusted: where the axes stand is not known\""),
                      std::string::npos)
                << summary;
        }
        EXPECT_NE(summary.find(OriginNote), std::string::npos) << summary;
        // The same on the error output, for a reader of the terminal.
        EXPECT_EQ(ToldOnErrorOutput(lines, "home the machine"), 1);
    }
}

// A module that restarted after rmrun opened it knows nothing of where the
// axes stand: the program goes on on it no further, even where the machine
// stands at rest in a dwell, and rmrun says why.
TEST_F(RmrunFaults, AModuleThatRestartedSinceItWasOpenedIsRefused)
{
    {
        std::ofstream out(m_program);
        out << "%\nG90 G1 X1 F3000\nG4 P3\nG1 X10 Y10\nM30\n";
    }
    // The module's time stands still once X reaches 1 mm: the run is in its dwell.
    ASSERT_NO_FATAL_FAILURE(m_modules.Command("hold-at 0 " + std::to_string(std::lround(CountsPerMm))));
    ChildProcess rmrun;
    Start(rmrun, m_modules.controllerMac.ToString(), m_program, true);
    ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("held") == 1; }));
    m_modules.emulator.Stop();
    ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    ASSERT_NO_FATAL_FAILURE(Estop(false));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 1);
    const std::string summary = SummaryOf(lines);
    EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::NetworkError)) + ","), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("the module restarted"), std::string::npos) << summary;
    EXPECT_NE(summary.find("home the machine"), std::string::npos) << summary;
    EXPECT_EQ(m_modules.Stat("executed"), 0) << "records streamed into the restarted module";
}

// Connecting: search frames lost on the way are sent again within the
// search's time, and the run goes on; with the link down the search gives up
// in bounded time and says that no module answers.
TEST_F(RmrunFaults, LostSearchFramesAreSentAgainAndALinkThatIsDownEndsTheStart)
{
    auto scans = std::make_shared<std::atomic<int>>(0); // shared with the relay's thread
    m_modules.relay.EditToModule([scans](FaultRelay::Frame& f) {
        const bool scan = f.size() >= 20 && f[14] == 0xFE && f[15] == 0xFF;
        return !scan || ++*scans > 5; // the first five never arrive
    });
    std::vector<std::string> lines;
    EXPECT_EQ(Run(m_modules.controllerMac.ToString(), lines), 0);
    EXPECT_GT(*scans, 5);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"result\":\"completed\""), std::string::npos) << lines.back();

    FaultRelay::Faults cut;
    cut.cut = true;
    m_modules.relay.Set(cut);
    ChildProcess rmrun;
    Start(rmrun, m_modules.controllerMac.ToString(), m_program, true);
    lines.clear();
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 60000)) << "the start waits for the link";
    EXPECT_EQ(rmrun.Stop(), 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("rmrun: no module answers on " + m_modules.net.HostIf()), std::string::npos)
        << lines.back();
}

namespace {

// The first record of this type (with at least minLength data bytes) in a
// host data frame: offset of its data, or 0.
size_t FirstRecord(const FaultRelay::Frame& f, uint8_t type, uint8_t minLength)
{
    const size_t length = f.size() >= 20 ? static_cast<size_t>(f[14] | f[15] << 8) : 0;
    if (length < 1 || length > 256 || f.size() < 20 + length)
        return 0;
    for (size_t at = 20; at + 2 <= 20 + length;) {
        if (f[at] == type && f[at + 1] >= minLength)
            return at + 2;
        at += 2u + f[at + 1];
    }
    return 0;
}

// The axis counts of each target the module reached, from its trace.
std::vector<std::array<long, 3>> ReachedTargets(const std::string& tracePath)
{
    std::vector<std::array<long, 3>> out;
    std::ifstream trace(tracePath);
    std::string line;
    while (std::getline(trace, line)) {
        const size_t at = line.find("\"event\":\"target\"");
        const size_t counts = line.find("\"counts\":[");
        if (at == std::string::npos || counts == std::string::npos)
            continue;
        std::array<long, 3> c{};
        if (std::sscanf(line.c_str() + counts + 10, "%ld,%ld,%ld", &c[0], &c[1], &c[2]) == 3)
            out.push_back(c);
    }
    return out;
}

} // namespace

// Host frames changed on their way to the module: a position step far
// beyond what an axis moves in a tick, an unknown record type, acknowledge
// bits the host never sends. The module runs none of them; the host sends
// them again and the run ends where the program does, without a jump.
TEST_F(RmrunFaults, AHostFrameChangedOnTheWayIsNotRun)
{
    auto positions = std::make_shared<std::atomic<int>>(0), changed = std::make_shared<std::atomic<int>>(0);
    auto newest = std::make_shared<int>(-1); // the relay's thread only
    m_modules.relay.EditToModule([positions, changed, newest](FaultRelay::Frame& f) {
        const size_t data = FaultRelay::FirstPositions(f);
        const int sn = f[16] | f[17] << 8;
        // New frames only: one sent again, its answer late on a loaded
        // machine, may be one the module already ran and takes as a duplicate.
        if (data == 0 || (*newest >= 0 && static_cast<int16_t>(static_cast<uint16_t>(sn - *newest)) <= 0))
            return true;
        *newest = sn;
        const int n = ++*positions;
        if (n == 30)
            f[data + 3] ^= 0x40; // axis 0 by 16384 counts
        else if (n == 50)
            f[data - 2] = 18; // a record type never sent
        else if (n == 70)
            f[19] = 0x7F;
        else
            return true;
        ++*changed;
        return true;
    });
    std::vector<std::string> lines;
    EXPECT_EQ(Run(m_modules.controllerMac.ToString(), lines, m_program), 0);
    EXPECT_EQ(*changed, 3);
    EXPECT_EQ(m_modules.Stat("refused"), 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"result\":\"completed\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"position\":[0.0,40.0,"), std::string::npos) << lines.back();
    // At F3000 an axis moves 400 counts a tick.
    m_modules.emulator.Stop();
    const auto targets = ReachedTargets(m_modules.tracePath);
    ASSERT_GT(targets.size(), 100u);
    for (size_t i = 1; i < targets.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_LE(std::abs(targets[i][axis] - targets[i - 1][axis]), 0.5 * CountsPerMm) << "a jump at target " << i;
}

// Module frames changed on their way and staying wrong (an axis count
// further off than the axis can move): the host takes none of them, ends the
// run with the link's error and keeps the position it had.
TEST_F(RmrunFaults, ModuleFramesThatStayWrongEndTheRun)
{
    ChildProcess rmrun;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 200));
    m_modules.relay.EditToHost([](FaultRelay::Frame& f) {
        if (f.size() >= 42 && f[21] != 255)
            f[32] ^= 0x10; // axis 0 by 2^20 counts
        return true;
    });
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadToEnd(rmrun, lines, 30000)) << "the run hangs";
    EXPECT_EQ(rmrun.Stop(), 1);
    ExpectLinkFailure(lines);
    ASSERT_FALSE(lines.empty());
    const size_t at = lines.back().find("\"position\":[");
    ASSERT_NE(at, std::string::npos) << lines.back();
    const double x = std::atof(lines.back().c_str() + at + 12);
    EXPECT_GE(x, -0.5) << lines.back();
    EXPECT_LE(x, 10.5) << lines.back();
}

// Stopped mid-run, the host clears the module's queue and waits until the
// module has answered everything up to a parameter read. A link cut just as
// that read goes out ends the run with the link's error and its text within
// the margin the link is given, not at the driver's own limits.
TEST_F(RmrunFaults, ALinkCutWhileTheStopWaitsForTheModuleEndsTheRun)
{
    WriteProgram(120);
    ChildProcess rmrun;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 300, true));
    // From the first frame with a parameter read on, nothing passes either way.
    auto cutAt = std::make_shared<std::atomic<int64_t>>(0); // shared with the relay's thread
    m_modules.relay.EditToModule([cutAt](FaultRelay::Frame& f) {
        if (*cutAt == 0 && FirstRecord(f, CMD_GET_PARAMETER, 0) != 0)
            *cutAt = FaultRelay::NowMicros();
        return *cutAt == 0;
    });
    m_modules.relay.EditToHost([cutAt](FaultRelay::Frame&) { return *cutAt == 0; });
    ASSERT_EQ(kill(rmrun.Pid(), SIGINT), 0);
    // The module's queue, as rmrun fills it, lasts 400 ticks of 5 ms at most;
    // the link is given one second beyond it, the rest is room for the load.
    const int64_t limitMicros = 400 * 5000 + 4000000;
    std::vector<std::string> lines;
    std::string line;
    int64_t endedAt = 0;
    while (endedAt == 0 && rmrun.ReadLine(line, 30000)) {
        lines.push_back(line);
        if (line.find("\"sim_time_s\":") != std::string::npos)
            endedAt = FaultRelay::NowMicros();
    }
    ASSERT_NE(cutAt->load(), 0) << "the stop read no parameter";
    ASSERT_NE(endedAt, 0) << "the run hangs";
    EXPECT_LT(endedAt - cutAt->load(), limitMicros)
        << "the run ended " << (endedAt - cutAt->load()) / 1000 << " ms after the cut";
    ReadToEnd(rmrun, lines, 30000);
    EXPECT_EQ(rmrun.Stop(), 1);
    const std::string summary = SummaryOf(lines);
    EXPECT_NE(summary.find("\"code\":" + std::to_string(CodeNumber(ErrorCode::NetworkError)) + ","), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\"message\":\"network communication error"), std::string::npos) << summary;
    EXPECT_NE(summary.find("the link is down or the module restarted"), std::string::npos) << summary;
    EXPECT_NE(summary.find("home the machine"), std::string::npos) << summary;
}

// An emergency stop while the end macro moves or dwells ends the run with
// the stop's code and text, where the module halted: the run is not
// completed. The module's time stands still at the chosen point of the
// macro while the input is set and the host answers it, so the press lands
// there.
TEST_F(RmrunFaults, AnEmergencyStopWhileTheEndMacroRunsEndsTheRunWithIt)
{
    std::filesystem::create_directories(m_params.Path() + "/macros");
    // From the program's end at Y3: 20 mm up at 10 mm/s, then a dwell.
    std::ofstream(m_params.Path() + "/macros/PrgEnd.txt") << "%\nG91 G1 Y20 F600\nG4 P5\n";
    struct Case {
        const char* name;
        double y; // where the module's time stands still while the stop is pressed
        bool moving;
    };
    for (const Case& c :
         {Case{"during the move", 13.0, true}, Case{"at its end, before the dwell ends", 23.0, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Estop(false));
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("hold-at 1 " + std::to_string(std::lround(c.y * CountsPerMm))));
        ChildProcess rmrun;
        Start(rmrun, m_modules.controllerMac.ToString(), Program, true);
        ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("held") == 1; })) << "the macro's move reached Y" << c.y;
        ASSERT_NO_FATAL_FAILURE(Estop(true));
        // The host's answer, its feed override of 0, reaches the module while
        // its time still stands, however late the host runs.
        ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("override") == 0; })) << "the host did not stop the move";
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("release"));
        double x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectEmergencyStopEnd(rmrun, x, y));
        EXPECT_NEAR(y, c.y, 0.5) << "halted where the stop came";
    }
}

namespace {

// The emulator's trace as ticks: each target reached, each queue clear executed.
struct TraceTicks {
    std::vector<long long> targets;
    std::vector<long long> clears;
};

TraceTicks ReadTraceTicks(const std::string& tracePath)
{
    TraceTicks out;
    std::ifstream trace(tracePath);
    std::string line;
    while (std::getline(trace, line)) {
        const size_t tick = line.find("\"tick\":");
        if (tick == std::string::npos)
            continue;
        const long long t = std::atoll(line.c_str() + tick + 7);
        if (line.find("\"event\":\"target\"") != std::string::npos)
            out.targets.push_back(t);
        else if (line.find("\"type\":10,") != std::string::npos)
            out.clears.push_back(t);
    }
    return out;
}

} // namespace

// An emergency stop pressed mid-run while a tenth of the frames each way are
// lost: the module halts, its queue is cleared, and nothing moves the axes
// after that; the run ends with the stop's code and text where the module
// stands.
TEST_F(RmrunFaults, AnEmergencyStopUnderLossHaltsTheModuleForGood)
{
    ChildProcess rmrun;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForRecords(rmrun, 200, true));
    FaultRelay::Faults loss;
    loss.lossToModule = 10;
    loss.lossToHost = 10;
    m_modules.relay.Set(loss);
    const long long before = m_modules.Stat("executed");
    ASSERT_TRUE(WaitUntil([&] { return m_modules.Stat("executed") >= before + 100; })) << "the run goes on under loss";
    const long long pressed = m_modules.Stat("tick");
    ASSERT_NO_FATAL_FAILURE(Estop(true));
    double x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectEmergencyStopEnd(rmrun, x, y));
    EXPECT_LT(y, 39.0) << "stopped before the program's end";

    m_modules.relay.Set(FaultRelay::Faults{});
    m_modules.emulator.Stop(); // its trace is complete
    const TraceTicks ticks = ReadTraceTicks(m_modules.tracePath);
    const auto clear =
        std::find_if(ticks.clears.begin(), ticks.clears.end(), [&](long long t) { return t >= pressed; });
    ASSERT_NE(clear, ticks.clears.end()) << "the halted module's queue was cleared";
    const long long later =
        std::count_if(ticks.targets.begin(), ticks.targets.end(), [&](long long t) { return t > *clear; });
    EXPECT_EQ(later, 0) << "targets reached after the halt was taken at tick " << *clear;
}
