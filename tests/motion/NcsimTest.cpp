#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const std::string Params = std::string(DZ_TEST_DATA_DIR) + "/ncsim-params";
const std::string Programs = std::string(DZ_TEST_DATA_DIR) + "/programs/";

struct RunResult {
    int exitCode = -1;
    std::vector<std::string> lines; // standard output
    std::string errors;             // standard error
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RunResult RunNcsim(const std::string& args)
{
    const fs::path errFile = fs::temp_directory_path() / ("ncsim-test-" + std::to_string(::getpid()) + ".err");
    const std::string cmd = Quote(DZ_NCSIM) + " " + args + " 2>" + Quote(errFile.string());
    RunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    std::string current;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        current.append(buf, n);
    const int status = ::pclose(p);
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

json Summary(const RunResult& r)
{
    if (r.lines.empty())
        return json();
    return json::parse(r.lines.back(), nullptr, false);
}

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
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object()) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(s["result"], "completed");
    EXPECT_EQ(s["code"], 0);
    ExpectXyz(s["position"], 50, 20, -1);
    ExpectXyz(s["work_position"], 50, 20, -1);
    // Rapids at 50 mm/s on the slowest axis, 160 mm of lines and two half
    // circles of radius 10 at 10 mm/s.
    const double expected = 0.4 + 16.0 + 2 * 10 * M_PI / 10.0 + 0.02;
    EXPECT_NEAR(s["sim_time_s"].get<double>(), expected, 0.02);

    // The trace: the moves in order, each with its line, kind and end.
    std::vector<json> moves;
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
    EXPECT_NEAR(moves[1]["feed"].get<double>(), 600, 1e-9);
    ASSERT_TRUE(moves[5].contains("center"));
    EXPECT_NEAR(moves[5]["center"][0].get<double>(), 20, 1e-9);
    EXPECT_NEAR(moves[5]["center"][1].get<double>(), 20, 1e-9);
}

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
    const json s = Summary(r);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["result"], "completed");
    ExpectXyz(s["position"], c.machine[0], c.machine[1], c.machine[2]);
    ExpectXyz(s["work_position"], c.work[0], c.work[1], c.work[2]);
    EXPECT_NEAR(s["sim_time_s"].get<double>(), c.seconds, 0.02);
    EXPECT_EQ(s["moves"].get<int>(), c.moves);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NcsimPrograms,
                         ::testing::Values(
                             // Rapid 0.1 s, dwell 0.5 s, 10 mm at 5 mm/s.
                             ProgramCase{"dwell.nc", {15, 5, 0}, {15, 5, 0}, 0.1 + 0.5 + 2.0, 2},
                             // IF, REPEAT and EXIT: X1, X3 twice, X4 and no X5; rapids of 1, 2, 0 and 1 mm at 50 mm/s.
                             ProgramCase{"flow.nc", {4, 0, 0}, {4, 0, 0}, 0.08, 4},
                             // G10 L2 moves G54 by (40, 10): the work point (60, 5) is (100, 15) on the machine;
                             // the rapid takes 100 mm / 50 mm/s, the plunge 3 mm at 5 mm/s.
                             ProgramCase{"work_offset.nc", {100, 15, -3}, {60, 5, -3}, 2.0 + 0.6, 2}),
                         [](const ::testing::TestParamInfo<ProgramCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

// The interpreter's fixture macros: M6 runs the tool-change macro M66, whose variable
// steers an IF; CALL runs a subprogram; REPEAT counts; the program ends on two arcs.
TEST(Ncsim, ProgramWithMacrosSubprogramsAndFlowEndsWhereExpected)
{
    const RunResult r = RunNcsim("--params " + Quote(Params) + " --program " + Quote(Programs + "macros_flow.nc") +
                                 " --macros " + Quote(DZ_INTERPRETER_MACROS) + " --trace -");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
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
            toolSelected = toolSelected || e["value"] == 2;
        }
    }
    EXPECT_TRUE(toolSelected);
    // Y10 only when the macro set its variable, X7 from the subprogram, X20 from the
    // IF branch that REPEAT made true, then the arcs.
    EXPECT_EQ(kinds, (std::vector<std::string>{"G0", "G0", "G1", "G2", "G3"}));
    ASSERT_EQ(ends.size(), 5u);
    ExpectXyz(ends[0], 0, 10, 0);
    ExpectXyz(ends[1], 7, 10, 0);
    ExpectXyz(ends[2], 20, 10, 0);
    ExpectXyz(ends[3], 30, 20, 0);
    EXPECT_EQ(s["moves"].get<int>(), 5);
    // The arcs take their length over the feed: a quarter and three quarters of r = 10 at 10 mm/s.
    const double arcs = 2 * M_PI * 10 / 10.0;
    const double rapids = (10 + 7) / 50.0, line = 13 / 10.0;
    EXPECT_NEAR(s["sim_time_s"].get<double>(), rapids + line + arcs, 0.05);
}

TEST(Ncsim, ProgramErrorExitsOneWithItsTextAndLine)
{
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
    EXPECT_NE(r.errors.find(s["message"].get<std::string>()), std::string::npos);
    // The machine stopped where the last good move ended.
    ExpectXyz(s["position"], 20, 10, -1);
    // The trace file ends with the same summary.
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    EXPECT_EQ(json::parse(last, nullptr, false), s);
    fs::remove(trace);
}

TEST(Ncsim, InterruptStopsARealTimeRunWithASummary)
{
    // Five minutes of real time unless stopped: the interrupt comes as soon as
    // the first move has been reported.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string program = Programs + "long_move.nc";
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
    ASSERT_TRUE(interrupted);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const json s = json::parse(lines.back(), nullptr, false);
    ASSERT_TRUE(s.is_object()) << lines.back();
    EXPECT_EQ(s["result"], "stopped");
    EXPECT_EQ(s["code"], -100);
    EXPECT_EQ(s["line"], 4);
    EXPECT_LT(s["position"][0].get<double>(), 300.0);
}

struct UsageCase {
    const char* name;
    std::string args;
};

class NcsimUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(NcsimUsage, ExitsTwoWithAMessage)
{
    const RunResult r = RunNcsim(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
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
                                                       Quote(Programs + "dwell.nc") + " --trace /nonexistent/t"}),
    [](const ::testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });
