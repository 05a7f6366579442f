/*
 * Runs the ncsim executable as a child process on small G-code programs and judges it by its exit
 * status, its JSON lines on standard output and its text on standard error. RunNcsim starts the
 * child and collects all three; Summary parses the last output line, and with "--trace -" the
 * lines before it are the events of the run. Status 0 stands for a completed run, 1 for a program
 * error or a stop, 2 for arguments, folders or outputs that cannot be used. The parameterised
 * suites hold one table row per case, and the later fixtures build damaged folders and tables in
 * temporary folders.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Params has no slash at its end and Programs has one: file names are appended straight to
// Programs, while Params is passed and copied as a folder.
const std::string Params = std::string(DZ_TEST_DATA_DIR) + "/ncsim-params";
const std::string Programs = std::string(DZ_TEST_DATA_DIR) + "/programs/";

// exitCode also keeps its -1 when the pipe or the fork fails, so a run that did not take place
// cannot pass for a status of 0, 1 or 2.
struct RunResult {
    int exitCode = -1;              // -1: killed by a signal
    std::vector<std::string> lines; // standard output
    std::string errors;             // standard error
};

// Makes one shell word of s. A quote inside it closes the string, adds an escaped quote and opens
// the string again: it's becomes 'it'\''s'. RunNcsim hands its arguments to the shell as they are,
// so callers quote each path themselves.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Where the child's standard output goes.
enum class Output { Captured, DevFull, ClosedPipe };

// Exit status 3 of the child: it could not drop root rights.
constexpr int CannotDropRoot = 3;

// Runs ncsim through the shell. asNobody: as user 65534 when the test runs as
// root, who may read any folder whatever its mode.
RunResult RunNcsim(const std::string& args, Output output = Output::Captured, bool asNobody = false)
{
    // Standard error goes to a file, which leaves a single pipe to drain. The process id keeps
    // test processes that run side by side apart, and the file is removed after each run.
    const fs::path errFile = fs::temp_directory_path() / ("ncsim-test-" + std::to_string(::getpid()) + ".err");
    const std::string cmd = Quote(DZ_NCSIM) + " " + args + " 2>" + Quote(errFile.string());
    RunResult r;
    int out[2];
    if (::pipe(out) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        // The group goes first: once the user is no longer root, the change of group would be
        // refused. When the test does not run as root, the condition ends at geteuid and the child
        // keeps its user.
        if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(CannotDropRoot);
        ::close(out[0]);
        // /dev/full can be opened like any file, but each write to it fails for lack of space. The
        // 126 and 127 used below lie outside the statuses the tests expect of ncsim, so a failed
        // setup shows up as a mismatch.
        if (output == Output::DevFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            if (full < 0)
                ::_exit(126);
            ::dup2(full, 1);
        } else if (output == Output::ClosedPipe) {
            // Only the reading end is closed. The child then writes into a pipe that has no
            // reader, which raises SIGPIPE or, where that signal is ignored, fails with EPIPE.
            int closed[2];
            if (::pipe(closed) != 0)
                ::_exit(126);
            ::close(closed[0]);
            ::dup2(closed[1], 1);
        } else {
            ::dup2(out[1], 1);
        }
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The pipe is read to its end before the child is waited for; the other way round, a child
    // with more output than the pipe holds would block for good. The loop ends only because the
    // parent has closed its own writing end.
    std::string current;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        current.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The status is that of the shell, which passes on the status of ncsim. If the shell itself
    // outlives an ncsim killed by a signal, it reports a number above 128, again none of 0, 1 and
    // 2.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(current);
    for (std::string line; std::getline(in, line);)
        r.lines.push_back(line);
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    r.errors = ss.str();
    fs::remove(errFile);
    return r;
}

// Gives null when there was no output and a discarded value when the last line is no JSON, because
// the false turns parse exceptions off. A test for is_object catches both, so it comes before the
// fields are read.
json Summary(const RunResult& r)
{
    if (r.lines.empty())
        return json();
    return json::parse(r.lines.back(), nullptr, false);
}

// Compares the first three of nine axis values. The ASSERT lines leave only this helper, not the
// calling test; they keep the indexing below from reaching into a value of another shape.
void ExpectXyz(const json& v, double x, double y, double z)
{
    ASSERT_TRUE(v.is_array());
    ASSERT_EQ(v.size(), 9u);
    EXPECT_NEAR(v[0].get<double>(), x, 1e-6);
    EXPECT_NEAR(v[1].get<double>(), y, 1e-6);
    EXPECT_NEAR(v[2].get<double>(), z, 1e-6);
}

} // namespace

TEST(Ncsim, SquareAndArcsRunToTheEndWithTheirDuration)
{
    const RunResult r =
        RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "square_arcs.nc") + " --trace -");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "") << "a correct program leaves standard error empty";
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object()) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(s["result"], "completed");
    EXPECT_EQ(s["code"], 0);
    ExpectXyz(s["position"], 50, 20, -1);
    ExpectXyz(s["work_position"], 50, 20, -1);
    // Rapids at 50 mm/s on the slowest axis, 160 mm of lines and two half
    // circles of radius 10 at 10 mm/s.
    const double expected = 0.4 + 16.0 + 2 * 10 * M_PI / 10.0 + 0.02;
    // The sum is 0.4 s of rapids, 160 / 10 = 16 s of lines, 62.83 mm / 10 = 6.28 s of arcs and
    // 0.02 s more, about 22.70 s.
    EXPECT_NEAR(s["sim_time_s"].get<double>(), expected, 0.02);

    // The trace: the moves in order, each with its line, kind and end.
    std::vector<json> moves;
    // Stops before the last line, which is the summary. The bound is written i + 1 < size because
    // size() - 1 would wrap round to a huge number if there were no lines.
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        const json j = json::parse(r.lines[i], nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.lines[i];
        if (j.contains("kind"))
            moves.push_back(j);
    }
    EXPECT_EQ(s["moves"].get<size_t>(), moves.size());
    ASSERT_EQ(moves.size(), 8u);
    const char* kinds[] = {"G0", "G1", "G1", "G1", "G1", "G2", "G3", "G0"};
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i]["kind"], kinds[i]) << i;
        EXPECT_EQ(moves[i]["line"].get<int>(), static_cast<int>(i) + 4) << i;
    }
    ExpectXyz(moves[1]["end"], 60, 20, -2);
    // The feed is reported per minute: 600 mm/min is the 10 mm/s of the duration above.
    EXPECT_NEAR(moves[1]["feed"].get<double>(), 600, 1e-9);
    // Asked first, since a missing center would otherwise end the test with an exception from get
    // instead of a plain failure.
    ASSERT_TRUE(moves[5].contains("center"));
    EXPECT_NEAR(moves[5]["center"][0].get<double>(), 20, 1e-9);
    EXPECT_NEAR(moves[5]["center"][1].get<double>(), 20, 1e-9);
}

// One program and where it must end. The machine and work positions are listed apart because a
// work offset separates them: in work_offset.nc the same point is X100 on the machine and X60 in
// the program.
struct ProgramCase {
    const char* file;
    double machine[3];
    double work[3];
    double seconds; // simulated duration
    int moves;
};

class NcsimPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(NcsimPrograms, EndWhereExpected)
{
    const ProgramCase c = GetParam();
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + c.file));
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "") << "a correct program leaves standard error empty";
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed");
    ExpectXyz(s["position"], c.machine[0], c.machine[1], c.machine[2]);
    ExpectXyz(s["work_position"], c.work[0], c.work[1], c.work[2]);
    EXPECT_NEAR(s["sim_time_s"].get<double>(), c.seconds, 0.02);
    // These runs have no trace, so the count of moves can come only from the summary.
    EXPECT_EQ(s["moves"].get<int>(), c.moves);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NcsimPrograms,
                         ::testing::Values(
                             // Rapid 0.1 s, dwell 0.5 s, 10 mm at 5 mm/s.
                             ProgramCase{"dwell.nc", {15, 5, 0}, {15, 5, 0}, 0.1 + 0.5 + 2.0, 2},
                             // G4 P3 UNTIL a condition that holds at once does not wait.
                             ProgramCase{"dwell_until_met.nc", {15, 5, 0}, {15, 5, 0}, 0.1 + 2.0, 2},
                             // One that never holds waits the dwell's 0.5 s.
                             ProgramCase{"dwell_until_unmet.nc", {15, 5, 0}, {15, 5, 0}, 0.1 + 0.5 + 2.0, 2},
                             // IF, REPEAT and EXIT: X1, X3 twice, X4 and no X5; rapids of 1, 2, 0 and 1 mm at 50 mm/s.
                             ProgramCase{"flow.nc", {4, 0, 0}, {4, 0, 0}, 0.08, 4},
                             // G10 L2 moves G54 by (40, 10): the work point (60, 5) is (100, 15) on the machine;
                             // the rapid takes 100 mm / 50 mm/s, the plunge 3 mm at 5 mm/s.
                             ProgramCase{"work_offset.nc", {100, 15, -3}, {60, 5, -3}, 2.0 + 0.6, 2}),
                         [](const ::testing::TestParamInfo<ProgramCase>& i) {
                             // GoogleTest allows letters, digits and underscores in a case name,
                             // so the ending is cut off: dwell.nc becomes dwell. Two files of one
                             // suite must therefore differ before the dot.
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

// Arcs whose end is a hair or a few micrometres off: the circle about the
// programmed centre is cut whole, and the run takes its rapids plus the arc's
// length over F (100 mm/min) within a tick.
struct CircleCase {
    const char* file;
    double cx, cy;     // programmed centre, machine coordinates
    double ex, ey;     // programmed end
    double rapids;     // seconds, 50 mm/s on the slower axis
    // 360 for a whole circle. In circle_off_end.nc the end lies 9.996 to the right of the centre
    // and 0.087 below it, an angle of 0.4987 degrees, so the counterclockwise arc covers 359.5013
    // degrees.
    double sweep;      // degrees
    // The arc length is computed from this mean. With a start radius of 10 and an end radius of
    // 10.00005 it is 10.000025.
    double meanRadius; // of the start and end radius
};

class NcsimCircles : public ::testing::TestWithParam<CircleCase> {};

TEST_P(NcsimCircles, CutTheCircleAboutTheProgrammedCentre)
{
    const CircleCase c = GetParam();
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + c.file) + " --trace -");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed");
    std::vector<json> arcs;
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        const json e = json::parse(r.lines[i], nullptr, false);
        // Events without a kind get the empty default and are passed over. The is_object test has
        // to come first, as value throws on anything else.
        if (e.is_object() && e.value("kind", "") == "G3")
            arcs.push_back(e);
    }
    // Exactly one arc: this fails both when the circle is dropped because its end nearly meets its
    // start and when it is cut in several pieces.
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0]["center"][0].get<double>(), c.cx, 1e-9);
    EXPECT_NEAR(arcs[0]["center"][1].get<double>(), c.cy, 1e-9);
    ExpectXyz(arcs[0]["end"], c.ex, c.ey, 0);
    // 100 mm/min is 1.667 mm/s, so a full circle of radius 10, 62.83 mm long, takes 37.70 s. A
    // circle mistaken for a tiny arc would take almost no time and miss the expected duration by
    // far.
    const double arc = c.sweep * M_PI / 180 * c.meanRadius / (100.0 / 60.0);
    EXPECT_NEAR(s["sim_time_s"].get<double>(), c.rapids + arc, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Programs, NcsimCircles,
                         ::testing::Values(
                             // X50.1 plus an incremental X0.2 is 50.300000000000004, 7e-15 off the end X50.3.
                             CircleCase{"circle_rounded_end.nc", 40.3, 50, 50.3, 50, 50.1 / 50 + 0.2 / 50, 360, 10},
                             CircleCase{"circle_50nm_end.nc", 40, 50, 50.00005, 50, 1.0, 360, 10.000025},
                             // Radii 10 and 9.99637: 3.6 um apart, within the centre tolerance.
                             CircleCase{"circle_off_end.nc", 40, 50, 49.996, 49.913, 1.0,
                                        360 - std::atan2(0.087, 9.996) * 180 / M_PI,
                                        0.5 * (10 + std::hypot(9.996, 0.087))}),
                         [](const ::testing::TestParamInfo<CircleCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

// G92 gives the point where it is programmed new coordinates: the machine stays there, the
// following moves are measured from it, and the summary reads the G92 coordinates.
struct G92Case {
    const char* file;
    // The number of entries is also the number of moves expected, so a G92 that was reported as a
    // move would fail the case. The list must not be empty, since its last entry serves as the
    // final machine position.
    std::vector<std::vector<double>> ends; // machine X, Y, Z of each move
    double work[3];                        // work position of the summary
};

class NcsimG92 : public ::testing::TestWithParam<G92Case> {};

TEST_P(NcsimG92, MovesContinueFromTheRenamedPoint)
{
    const G92Case c = GetParam();
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + c.file) + " --trace -");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::vector<json> moves;
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        const json e = json::parse(r.lines[i], nullptr, false);
        if (e.is_object() && e.contains("kind"))
            moves.push_back(e);
    }
    // An ASSERT, because the loop below uses the index of a move to look into the expected ends.
    ASSERT_EQ(moves.size(), c.ends.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i + 1));
        ExpectXyz(moves[i]["end"], c.ends[i][0], c.ends[i][1], c.ends[i][2]);
    }
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed");
    ExpectXyz(s["position"], c.ends.back()[0], c.ends.back()[1], c.ends.back()[2]);
    // Only here does the renaming itself show. In g92_at_end.nc the machine stays at (50, 40, -5)
    // while the work position reads (1, 2, 3).
    ExpectXyz(s["work_position"], c.work[0], c.work[1], c.work[2]);
}

INSTANTIATE_TEST_SUITE_P(Programs, NcsimG92,
                         ::testing::Values(
                             // G92 X0 Y0 at machine (50, 40): G91 X10 ends 10 mm further on.
                             G92Case{"g92_incremental.nc", {{50, 40, -5}, {60, 40, -5}}, {10, 0, -5}},
                             // G55 at (30, 5): work (40, 40) is machine (70, 45), renamed (0, 0).
                             G92Case{"g92_on_g55.nc", {{70, 45, 0}, {80, 55, 0}}, {10, 10, 0}},
                             // G54 at (10, 20); the second G92 renames X again at machine X60.
                             G92Case{"g92_twice.nc", {{50, 60, 0}, {60, 60, 0}, {65, 65, 0}}, {5, 5, 0}},
                             // The program ends on the G92 line.
                             G92Case{"g92_at_end.nc", {{50, 40, -5}}, {1, 2, 3}}),
                         [](const ::testing::TestParamInfo<G92Case>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

// The interpreter's fixture macros: M6 runs the tool-change macro M66, whose variable
// steers an IF; CALL runs a subprogram; REPEAT counts; the program ends on two arcs.
TEST(Ncsim, ProgramWithMacrosSubprogramsAndFlowEndsWhereExpected)
{
    // The macros come from the folder given by --macros, not from the parameter folder.
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "macros_flow.nc") +
                                 " --macros " + Quote(DZ_INTERPRETER_MACROS) + " --trace -");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "") << "a correct program leaves standard error empty";
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed") << s.dump();
    ExpectXyz(s["position"], 40, 10, 0);
    std::vector<std::string> kinds;
    std::vector<json> ends;
    bool toolSelected = false;
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
        const json e = json::parse(r.lines[i], nullptr, false);
        ASSERT_TRUE(e.is_object()) << r.lines[i];
        if (e.contains("kind")) {
            kinds.push_back(e["kind"]);
            ends.push_back(e["end"]);
        } else if (e.value("state", "") == "T") {
            // Once seen, the selection of tool 2 is kept, so a later T event with another value
            // does not undo it.
            toolSelected = toolSelected || e["value"] == 2;
        }
    }
    EXPECT_TRUE(toolSelected);
    // Y10 only when the macro set its variable, X7 from the subprogram, X20 from the
    // IF branch that REPEAT made true, then the arcs.
    EXPECT_EQ(kinds, (std::vector<std::string>{"G0", "G0", "G1", "G2", "G3"}));
    // Guards the indexing below. The fifth end is not compared here; the summary's position, (40,
    // 10, 0), stands for it.
    ASSERT_EQ(ends.size(), 5u);
    ExpectXyz(ends[0], 0, 10, 0);
    ExpectXyz(ends[1], 7, 10, 0);
    ExpectXyz(ends[2], 20, 10, 0);
    ExpectXyz(ends[3], 30, 20, 0);
    EXPECT_EQ(s["moves"].get<int>(), 5);
    // The arcs take their length over the feed: a quarter and three quarters of r = 10 at 10 mm/s.
    const double arcs = 2 * M_PI * 10 / 10.0;
    // 17 mm of rapids at 50 mm/s take 0.34 s and the line from X7 to X20 at 10 mm/s takes 1.3 s.
    // With 6.28 s of arcs the run lasts about 7.92 s.
    const double rapids = (10 + 7) / 50.0, line = 13 / 10.0;
    EXPECT_NEAR(s["sim_time_s"].get<double>(), rapids + line + arcs, 0.05);
}

// The program probes a surface map and switches it on: the move over the low
// centre node ends that much lower on the machine, where the program's Z is
// unchanged. The spline comes from the module opened at L49.
TEST(Ncsim, SurfaceMapSwitchedOnByTheProgramLowersTheMoveOverTheLowNode)
{
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "surface_map.nc"));
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed") << s.dump();
    // Both positions are of the same point. The program still reads Z-5 while the machine stands
    // at Z-6, so the map takes off 1 mm here; comparing only one of them would not tell a map that
    // is off from one that also shifts the program's Z.
    ExpectXyz(s["work_position"], 10, 10, -5);
    ExpectXyz(s["position"], 10, 10, -6);
}

TEST(Ncsim, ProgramErrorExitsOneWithItsTextAndLine)
{
    // The trace goes to a file here, so its last line can be compared with the summary that
    // standard output receives as well.
    const fs::path trace = fs::temp_directory_path() / ("ncsim-trace-" + std::to_string(::getpid()) + ".jsonl");
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "beyond_limit.nc") +
                                 " --trace " + Quote(trace.string()));
    EXPECT_EQ(r.exitCode, 1);
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "error");
    EXPECT_LT(s["code"].get<int>(), 0);
    EXPECT_EQ(s["line"].get<int>(), 5);
    EXPECT_FALSE(s["message"].get<std::string>().empty());
    // The operator reads on standard error the same text that the summary carries as its message.
    EXPECT_NE(r.errors.find(s["message"].get<std::string>()), std::string::npos);
    // The machine stopped where the last good move ended.
    ExpectXyz(s["position"], 20, 10, -1);
    // The trace file ends with the same summary.
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    // Compares the parsed values, so spacing and the order of the keys do not matter.
    EXPECT_EQ(json::parse(last, nullptr, false), s);
    fs::remove(trace);
}

// A program whose only start mark is its last line has nothing to run: an
// error the operator reads, not a completed run of no moves.
TEST(Ncsim, AStartMarkOnTheLastLineIsAnErrorNotACompletedRun)
{
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "start_mark_last.nc"));
    EXPECT_EQ(r.exitCode, 1);
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "error");
    EXPECT_EQ(s["code"].get<int>(), -1057);
    EXPECT_EQ(s["line"].get<int>(), 4);
    EXPECT_NE(r.errors.find(s["message"].get<std::string>()), std::string::npos);
}

TEST(Ncsim, AnswersGoToTheProgramsPromptsInOrder)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("ncsim-ask"));
    const std::string program = folder.Path() + "/ask.nc";
    // The stream is a temporary that closes at the end of the statement, so the whole program is
    // on disk before ncsim opens it. A full run uses four answers: for ASKINT, ASKMULTI, ASKBOOL
    // and M0. The two ASKVAL lines use none.
    std::ofstream(program) << "%\nASKINT \"X?\" I0 J50\nG0 X=#0\nASKMULTI \"\";\"\";\"\";\"YZ\" I2\n"
                              "ASKVAL \"Y\"\nASKVAL \"Z\"\nG0 Y=P0 Z=P1\nASKBOOL \"More?\" I2\n"
                              "IF #0=0 THEN\nG0 X1\nENDIF\nM0\nM2\n";
    struct Case {
        const char* name;
        std::string answers;
        int exitCode;
        const char* result;
        double x, y, z;
        const char* error; // on standard error; "" none
    };
    // The end position shows how far each run came. With 12, then 3,-4, the machine is at (12, 3,
    // -4); "no" makes #0 zero, so the IF branch moves X to 1, while "1" counts as yes and leaves X
    // at 12. A cancelled second prompt stops the run after the first move, at X12. The answer 51
    // lies beyond J50, so not even that move is made.
    const Case cases[] = {
        {"AllAnswered", "--answer 12 --answer 3,-4 --answer no --answer ok", 0, "completed", 1, 3, -4, ""},
        {"YesSkipsTheMove", "--answer 12 --answer 3,-4 --answer 1 --answer yes", 0, "completed", 12, 3, -4, ""},
        {"CancelStops", "--answer 12 --answer cancel", 1, "stopped", 12, 0, 0, "user break"},
        {"OutOfRange", "--answer 51", 1, "stopped", 0, 0, 0, "does not fit field 1"},
        {"TooFewValues", "--answer 2 --answer 3", 1, "stopped", 2, 0, 0, "has 2 fields"},
        {"NoneLeft", "--answer 2", 1, "stopped", 2, 0, 0, "no --answer left for the prompt \"YZ\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(program) + " " + c.answers);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        const json s = Summary(r);
        ASSERT_TRUE(s.is_object());
        EXPECT_EQ(s["result"], c.result);
        ExpectXyz(s["work_position"], c.x, c.y, c.z);
        if (*c.error != '\0') {
            EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
        }
    }
    // A word that is no answer at all is an error in the arguments and gives 2, unlike an answer
    // that merely does not fit its prompt, which stops the run with 1.
    const RunResult bad = RunNcsim("--params " + Quote(Params) + " --program " + Quote(program) + " --answer maybe");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.errors.find("not an answer: maybe"), std::string::npos) << bad.errors;
}

TEST(Ncsim, InterruptStopsARealTimeRunWithASummary)
{
    // Five minutes of real time unless stopped: the interrupt comes as soon as
    // the first move has been reported.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string program = Programs + "long_move.nc";
    // RunNcsim will not do here: it returns only after the child has ended. The child is also
    // started without a shell, so that pid is ncsim itself and the signal reaches it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(DZ_NCSIM, "ncsim", "--params", Params.c_str(), "--program", program.c_str(), "--trace", "-",
                "--realtime", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    ASSERT_NE(in, nullptr);
    std::vector<std::string> lines;
    char buf[4096];
    bool interrupted = false;
    // Reading goes on after the interrupt until the pipe closes, because the summary is written
    // only then. The search text has no spaces, so it relies on the trace being compact JSON.
    while (std::fgets(buf, sizeof buf, in) != nullptr) {
        lines.emplace_back(buf);
        if (!interrupted && lines.back().find("\"kind\":\"G0\"") != std::string::npos) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
    }
    std::fclose(in);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Also proves that at least one line was read, which lines.back() below needs.
    ASSERT_TRUE(interrupted);
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupt ends the run in an orderly way with status 1; death by the signal would already
    // have failed the WIFEXITED check.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const json s = json::parse(lines.back(), nullptr, false);
    ASSERT_TRUE(s.is_object()) << lines.back();
    EXPECT_EQ(s["result"], "stopped");
    EXPECT_EQ(s["code"], -100);
    EXPECT_EQ(s["line"], 4);
    // X has not reached 300, so the move was cut short and not merely reported as stopped after it
    // had ended.
    EXPECT_LT(s["position"][0].get<double>(), 300.0);
}

struct UsageCase {
    const char* name;
    // Goes into the shell command as it stands, so paths in it are quoted where the case is built.
    std::string args;
};

class NcsimUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(NcsimUsage, ExitsTwoWithAMessage)
{
    const RunResult r = RunNcsim(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    // No summary either: the run is refused before it starts, and only the message on standard
    // error tells why.
    EXPECT_TRUE(r.lines.empty());
    EXPECT_NE(r.errors.find("ncsim: "), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NcsimUsage,
    ::testing::Values(UsageCase{"NoArguments", ""},
                      UsageCase{"UnknownOption", "--params " + Quote(Params) + " --program x --fast"},
                      UsageCase{"MissingValue", "--params " + Quote(Params) + " --program"},
                      UsageCase{"MissingProgram", "--params " + Quote(Params) + " --program /nonexistent/a.nc"},
                      UsageCase{"ProgramIsAFolder", "--params " + Quote(Params) + " --program " + Quote(Params)},
                      UsageCase{"MissingParams", "--params /nonexistent --program " + Quote(Programs + "dwell.nc")},
                      UsageCase{"ParamsWithoutTable",
                                "--params " + Quote(Programs) + " --program " + Quote(Programs + "dwell.nc")},
                      UsageCase{"UnwritableTrace", "--params " + Quote(Params) + " --program " +
                                                       Quote(Programs + "dwell.nc") + " --trace /nonexistent/t"},
                      UsageCase{"UnwritableLog", "--params " + Quote(Params) + " --program " +
                                                     Quote(Programs + "dwell.nc") + " --log /nonexistent/l"},
                      UsageCase{"MissingMacros", "--params " + Quote(Params) + " --program " +
                                                     Quote(Programs + "dwell.nc") + " --macros /nonexistent"}),
    [](const ::testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

// The log stays out of the way unless asked for.
TEST(Ncsim, LogGoesToStandardErrorOnlyWhenVerboseAndToTheLogFile)
{
    const std::string run = "--params " + Quote(Params) + " --program " + Quote(Programs + "dwell.nc");
    // A log line starts with a time to the millisecond, one space and then text, such as
    // 12:34:56.789 and a message.
    const std::regex logLine(R"(\d\d:\d\d:\d\d\.\d\d\d \S.*)");

    const RunResult verbose = RunNcsim(run + " --verbose");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.errors;
    // Standard output still holds nothing but the summary, so verbose logging does not disturb a
    // reader of the JSON.
    ASSERT_EQ(verbose.lines.size(), 1u);
    EXPECT_EQ(Summary(verbose)["result"], "completed");
    std::istringstream errors(verbose.errors);
    int logLines = 0;
    for (std::string line; std::getline(errors, line);)
        logLines += std::regex_match(line, logLine) ? 1 : 0;
    // Only a lower bound, so that log messages can be added or dropped without touching this test.
    EXPECT_GT(logLines, 5) << verbose.errors;

    TempFolder folder;
    ASSERT_TRUE(folder.Create("ncsim-log-"));
    const std::string logFile = folder.Path() + "/log.txt";
    const RunResult logged = RunNcsim(run + " --log " + Quote(logFile));
    ASSERT_EQ(logged.exitCode, 0) << logged.errors;
    EXPECT_EQ(logged.errors, "");
    std::ifstream in(logFile);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_TRUE(std::regex_match(first, logLine)) << first;
}

// Folders and files that exist but cannot be used end the run before it starts.
class NcsimHostileFolders;
// The case and the fixture name each other: the fixture takes the case as its parameter, and the
// function of the case takes the fixture. That is why the class is declared ahead.
struct HostileCase {
    const char* name;
    bool asNobody; // for the cases a run as root would read anyway
    // Makes the fault, sets `expected` and returns further arguments.
    std::function<std::string(NcsimHostileFolders&)> prepare;
};

class NcsimHostileFolders : public ::testing::TestWithParam<HostileCase> {
public:
    // Every case works on its own copy of the parameters and of a program that runs well, so the
    // one fault that prepare adds is what ncsim must report, and the shared test data stays whole.
    void SetUp() override
    {
        ASSERT_TRUE(folder.Create("ncsim-hostile-"));
        root = folder.Path();
        // Searchable by the unprivileged user the run may drop to.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        params = root + "/params";
        fs::create_directory(params);
        fs::copy(Params, params, fs::copy_options::recursive);
        program = root + "/dwell.nc";
        fs::copy_file(Programs + "dwell.nc", program);
    }
    void TearDown() override
    {
        // Rights back, so that a user who is not root can remove the folder.
        for (const std::string& p : locked)
            fs::permissions(p, fs::perms::owner_all);
    }
    // Each path locked is remembered, so that TearDown can give its rights back.
    void Lock(const std::string& path, fs::perms perms)
    {
        fs::permissions(path, perms);
        locked.push_back(path);
    }
    // Makes two links that point at each other: loop leads to loop.other, which leads back to
    // loop, so opening either fails. A file already at the path is removed first, which lets a
    // case replace a table of the copied folder; a path that does not exist yet is no error.
    std::string Loop(const std::string& path)
    {
        fs::remove(path);
        fs::create_symlink(path + ".other", path);
        fs::create_symlink(path, path + ".other");
        return path;
    }
    std::string Folder(const std::string& path)
    {
        fs::create_directory(path);
        return path;
    }

    TempFolder folder;
    std::string root, params, program, expected;
    std::vector<std::string> locked;
};

TEST_P(NcsimHostileFolders, ExitTwoWithAMessageNeverBySignal)
{
    // Must run before the command is put together, since it may change params and program. What it
    // returns is appended directly after the quoted program, so it is either empty or starts with
    // a space.
    const std::string more = GetParam().prepare(*this);
    const RunResult r = RunNcsim("--params " + Quote(params) + " --program " + Quote(program) + more, Output::Captured,
                                 GetParam().asNobody);
    if (r.exitCode == CannotDropRoot)
        GTEST_SKIP() << "cannot drop root rights to make a folder unreadable";
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.lines.empty());
    // The whole of standard error is compared: one message naming the path and the reason, and
    // nothing besides.
    EXPECT_EQ(r.errors, "ncsim: " + expected + "\n");
}

// These are the system's texts for ELOOP and EACCES. ncsim appends them to its own message, so
// they must match to the letter.
const std::string LinkLoop = ": Too many levels of symbolic links";
const std::string Denied = ": Permission denied";
INSTANTIATE_TEST_SUITE_P(
    Faults, NcsimHostileFolders,
    ::testing::Values(HostileCase{"ParameterFolderLoop", false,
                                  [](NcsimHostileFolders& f) {
                                      f.params = f.Loop(f.root + "/loop");
                                      f.expected = "cannot use parameter folder " + f.params + LinkLoop;
                                      return "";
                                  }},
                      HostileCase{"MacroFolderLoop", false,
                                  [](NcsimHostileFolders& f) {
                                      const std::string loop = f.Loop(f.root + "/loop");
                                      f.expected = "cannot use macro folder " + loop + LinkLoop;
                                      return " --macros " + Quote(loop);
                                  }},
                      HostileCase{"ProgramLoop", false,
                                  [](NcsimHostileFolders& f) {
                                      f.program = f.Loop(f.root + "/loop");
                                      f.expected = "cannot read program " + f.program + LinkLoop;
                                      return "";
                                  }},
                      HostileCase{"ParameterTableLoop", false,
                                  [](NcsimHostileFolders& f) {
                                      // Loop replaces the copied table, so the folder itself can
                                      // still be used and the message names the file instead.
                                      f.expected = "cannot read " + f.Loop(f.params + "/ParameterTable.txt") + LinkLoop;
                                      return "";
                                  }},
                      HostileCase{"ToolTableLoop", false,
                                  [](NcsimHostileFolders& f) {
                                      f.expected = "cannot read " + f.Loop(f.params + "/ToolTable.txt") + LinkLoop;
                                      return "";
                                  }},
                      HostileCase{"UnreadableParameterFolder", true,
                                  [](NcsimHostileFolders& f) {
                                      f.Lock(f.params, fs::perms::none);
                                      f.expected = "cannot use parameter folder " + f.params + Denied;
                                      return "";
                                  }},
                      HostileCase{"ParameterFolderNotSearchable", true,
                                  [](NcsimHostileFolders& f) {
                                      // Reading without the right to search lists the names in a
                                      // folder but does not let the files be opened. The right is
                                      // given to the owner and to others because the run is made
                                      // either by the owner or, after root has been dropped, by
                                      // user 65534.
                                      f.Lock(f.params, fs::perms::owner_read | fs::perms::others_read);
                                      f.expected = "cannot use parameter folder " + f.params + Denied;
                                      return "";
                                  }},
                      HostileCase{"UnreadableMacroFolder", true,
                                  [](NcsimHostileFolders& f) {
                                      const std::string macros = f.Folder(f.root + "/macros");
                                      f.Lock(macros, fs::perms::none);
                                      f.expected = "cannot use macro folder " + macros + Denied;
                                      return " --macros " + Quote(macros);
                                  }},
                      HostileCase{"UnreadableDefaultMacroFolder", true,
                                  [](NcsimHostileFolders& f) {
                                      // No --macros is passed. Without it ncsim takes the macros
                                      // folder inside the parameter folder, and a fault there ends
                                      // the run just as one in a named folder does.
                                      const std::string macros = f.Folder(f.params + "/macros");
                                      f.Lock(macros, fs::perms::none);
                                      f.expected = "cannot use macro folder " + macros + Denied;
                                      return "";
                                  }}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

struct TraceCase {
    const char* name;
    std::string trace; // --trace argument, "" for none
    // A "-" sends the trace to standard output, so there Output decides what fails. Without a
    // trace only the summary is written, and that write is the one that must fail.
    Output output;
    std::string message;
};

class NcsimTraceFailure : public ::testing::TestWithParam<TraceCase> {};

// A trace or summary that did not reach its reader whole fails the run.
TEST_P(NcsimTraceFailure, ExitsTwoWithAMessage)
{
    const TraceCase& c = GetParam();
    const std::string trace = c.trace.empty() ? "" : " --trace " + Quote(c.trace);
    const RunResult r =
        RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "square_arcs.nc") + trace, c.output);
    // The same program completes with status 0 when its output can be written, so the 2 comes from
    // the output alone. For the closed pipe it also shows that ncsim outlives the broken pipe and
    // reports it.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "ncsim: " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, NcsimTraceFailure,
    ::testing::Values(TraceCase{"FileOnAFullDevice", "/dev/full", Output::Captured,
                                "trace not written completely: /dev/full (No space left on device)"},
                      TraceCase{"StandardOutputOnAFullDevice", "-", Output::DevFull,
                                "trace not written completely: standard output (No space left on device)"},
                      TraceCase{"StandardOutputReaderGone", "-", Output::ClosedPipe,
                                "trace not written completely: standard output (Broken pipe)"},
                      TraceCase{"SummaryReaderGone", "", Output::ClosedPipe,
                                "cannot write standard output (Broken pipe)"}),
    [](const ::testing::TestParamInfo<TraceCase>& i) { return std::string(i.param.name); });

// A parameter folder whose table is the fixture's with `head` put first.
class NcsimTable : public ::testing::Test {
protected:
    // Writes the table anew on each call but creates the temporary folder only on the first, so a
    // test can try several tables in turn. With keepFixture false, head is the whole table.
    // Returns an empty path if the folder cannot be created.
    std::string Folder(const std::string& head, bool keepFixture = true)
    {
        if (m_folder.Path().empty() && !m_folder.Create("ncsim-table-"))
            return "";
        const std::string dir = m_folder.Path();
        std::ifstream in(Params + "/ParameterTable.txt", std::ios::binary);
        std::stringstream fixture;
        fixture << in.rdbuf();
        std::ofstream(dir + "/ParameterTable.txt", std::ios::binary | std::ios::trunc)
            << head << (keepFixture ? fixture.str() : "");
        return dir;
    }
    // As with the hostile folders, more is appended without a separator and has to start with a
    // space.
    RunResult Run(const std::string& dir, const std::string& more = "")
    {
        return RunNcsim("--params " + Quote(dir) + " --program " + Quote(Programs + "dwell.nc") + more);
    }

    TempFolder m_folder;
};

TEST_F(NcsimTable, WithoutAxisDataIsRefusedBeforeTheRun)
{
    // The fixed seed gives the same 4000 bytes in each run, so the expected ending holds every
    // time.
    std::mt19937 gen(7);
    std::string random(4000, '\0');
    for (char& ch : random)
        ch = static_cast<char>(gen() & 0xFF);
    // What the check found beyond the missing axes ends the message.
    const struct {
        const char* name;
        std::string text;
        // Only the start and the end of the message are fixed. For the random bytes other findings
        // may stand between them, so the closing bracket is not part of the end. The 2,000,000
        // letters form one line that cannot be read and has no newline after it, hence both
        // findings.
        std::string end;
    } tables[] = {{"empty", "", ")\n"},
                  {"random bytes", random, "; the last line has no end (the file was cut)\n"},
                  {"one huge line", std::string(2'000'000, 'k'),
                   "); lines that cannot be read: 1; the last line has no end (the file was cut)\n"}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const std::string dir = Folder(table.text, false);
        const RunResult r = Run(dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.lines.empty());
        const std::string head =
            "ncsim: " + dir +
            "/ParameterTable.txt is unusable: no axis parameters found (Axis#0 to Axis#8 name no axis";
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with head.
        EXPECT_EQ(r.errors.rfind(head, 0), 0u) << r.errors;
        // The size is compared first: for a message shorter than the ending the subtraction would
        // wrap round, and compare would throw.
        EXPECT_TRUE(r.errors.size() >= table.end.size() &&
                    r.errors.compare(r.errors.size() - table.end.size(), table.end.size(), table.end) == 0)
            << r.errors;
    }
}

TEST_F(NcsimTable, UnreadableValuesAreAWarningBeforeTheRun)
{
    // The fixture's table follows this line, so the axis data is there and the run can complete.
    // The one bad value costs a warning, not the exit status.
    const std::string dir = Folder("MaxVelocity_00=fast\n");
    const RunResult r = Run(dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Summary(r)["result"], "completed");
    EXPECT_EQ(r.errors, "ncsim: warning: " + dir + "/ParameterTable.txt: values that cannot be read: MaxVelocity_00\n");
}

TEST_F(NcsimTable, AHugeValueIsCutInTheLog)
{
    const std::string dir = Folder("MaxVelocity_00=" + std::string(3'000'000, '7') + "x\n");
    const RunResult r = Run(dir, " --verbose");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.errors.find("\u2026[cut]"), std::string::npos);
    // The marker alone would not prove the cut, as another line could still hold the value in
    // full. With 3,000,000 digits in the table and less than 200,000 characters on standard error,
    // none can.
    EXPECT_LT(r.errors.size(), 200'000u);
}
