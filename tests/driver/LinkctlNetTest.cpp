// linkctl against the module emulator across a veth pair joining two network
// namespaces made by the test: the whole facade road from scan to close, and
// a module that falls silent.
#include "NetNamespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kLineTimeoutMs = 30000;

class LinkctlNetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A child that closed its input must not take the test down with it.
        std::signal(SIGPIPE, SIG_IGN);
        // Under a test runner the standard descriptors may be closed; the pipes
        // to the children must not take their numbers.
        for (int fd = 0; fd <= 2; ++fd) {
            if (fcntl(fd, F_GETFD) == -1)
                open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        }
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(m_net.Create(&error)) << error;
        m_trace = testing::TempDir() + "linkctl_trace_" + std::to_string(getpid()) + ".jsonl";
        // The emulator dies with the test, so a failed test leaves no peer behind.
        ASSERT_TRUE(m_emulator.Start({"ip", "netns", "exec", m_net.ModuleNs(), "setpriv", "--pdeathsig", "KILL",
                                      DZ_EMULATOR, "--if", m_net.ModuleIf(), "--name", "Corvane Dodizor", "--hw",
                                      "Hw V1.10", "--sw", "Sw V1.42", "--trace", m_trace}));
        std::string line;
        ASSERT_TRUE(m_emulator.ReadLine(line, kLineTimeoutMs)) << "the emulator did not start";
        ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
        m_mac = line.substr(6);
    }

    void TearDown() override
    {
        m_emulator.WriteLine("quit");
        m_emulator.Stop();
        if (!m_trace.empty())
            unlink(m_trace.c_str());
    }

    std::vector<std::string> LinkctlArgs(std::initializer_list<std::string> commands)
    {
        std::vector<std::string> args = {"ip",   "netns",    "exec", m_net.HostNs(), "setpriv",        "--pdeathsig",
                                         "KILL", DZ_LINKCTL, "--if", m_net.HostIf(), "--scan-pass-ms", "100"};
        args.insert(args.end(), commands);
        return args;
    }

    // Runs linkctl to its end; its output lines and exit status.
    int RunLinkctl(std::initializer_list<std::string> commands, std::vector<std::string>& out)
    {
        ChildProcess p;
        if (!p.Start(LinkctlArgs(commands)))
            return -1;
        std::string line;
        while (p.ReadLine(line, kLineTimeoutMs))
            out.push_back(line);
        return p.Stop();
    }

    // Sends a command to the emulator and waits for its answer, which comes
    // only after every frame the emulator received before the command.
    bool EmulatorCommand(const std::string& command)
    {
        if (!m_emulator.WriteLine(command))
            return false;
        const std::string word = command.substr(0, command.find(' '));
        std::string line;
        while (m_emulator.ReadLine(line, kLineTimeoutMs))
            if (line.rfind("ok " + word + " ", 0) == 0)
                return true;
        return false;
    }

    std::vector<std::string> TraceLines()
    {
        // The trace is complete only once the emulator took every frame sent.
        EXPECT_TRUE(EmulatorCommand("stats")) << "the emulator did not answer";
        std::ifstream in(m_trace);
        std::vector<std::string> lines;
        // Event lines (targets reached, queued records taken) repeat what the record lines say.
        for (std::string l; std::getline(in, l);)
            if (l.find("\"event\":") == std::string::npos)
                lines.push_back(l);
        return lines;
    }

    NetNamespacePair m_net;
    ChildProcess m_emulator;
    std::string m_trace;
    std::string m_mac;
};

bool HasLine(const std::vector<std::string>& lines, const std::string& start)
{
    for (const auto& l : lines)
        if (l.rfind(start, 0) == 0)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::ostringstream s;
    for (const auto& l : lines)
        s << l << "\n";
    return s.str();
}

TEST_F(LinkctlNetTest, ScanOpenOutputsParameterDisplayClose)
{
    std::vector<std::string> out;
    const int rc = RunLinkctl({"scan", "open", m_mac, "status", "outputs", "A5", "param-set", "5", "11", "-22",
                               "param-get", "5", "--count", "2", "param-get", "5", "display", "Hello", "close"},
                              out);
    const std::string all = Joined(out);
    ASSERT_EQ(rc, 0) << all;
    EXPECT_TRUE(HasLine(out, "scan: 1 module(s)")) << all;
    EXPECT_NE(all.find("name=\"Corvane Dodizor #"), std::string::npos) << all;
    EXPECT_NE(all.find("kind=2"), std::string::npos) << all;
    EXPECT_TRUE(HasLine(out, "open: connected")) << all;
    EXPECT_TRUE(HasLine(out, "status: level=")) << all;
    EXPECT_TRUE(HasLine(out, "outputs: 00A5 ref=1")) << all;
    // The second param-get is a command of its own, not the first one's count.
    EXPECT_NE(std::find(out.begin(), out.end(), "param-get: 5 = 11 -22"), out.end()) << all;
    EXPECT_NE(std::find(out.begin(), out.end(), "param-get: 5 = 11"), out.end()) << all;
    EXPECT_TRUE(HasLine(out, "display: 5 bytes")) << all;
    EXPECT_TRUE(HasLine(out, "close: closed")) << all;

    // The emulator executed the records once each, in order.
    const std::vector<std::string> trace = TraceLines();
    std::vector<int> types;
    for (const auto& l : trace) {
        const size_t at = l.find("\"type\":");
        ASSERT_NE(at, std::string::npos) << l;
        types.push_back(std::stoi(l.substr(at + 7)));
    }
    const std::string traceText = Joined(trace);
    auto position = [&](int type) {
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i] == type)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(position(9), 0) << traceText;
    EXPECT_NE(trace[position(9)].find("\"ref\":1"), std::string::npos) << traceText;
    EXPECT_GT(position(4), position(9)) << "a standstill velocity follows the outputs\n" << traceText;
    EXPECT_GT(position(22), position(9)) << traceText;
    EXPECT_GT(position(23), position(22)) << traceText;
    EXPECT_GT(position(27), position(23)) << traceText;
    EXPECT_NE(trace[position(27)].find("\"len\":7"), std::string::npos) << traceText;
    EXPECT_EQ(types.back(), -1) << "the connection ends with ENDCOM\n" << traceText;
}

TEST_F(LinkctlNetTest, SilentModuleEndsInAnErrorNotAHang)
{
    ChildProcess p;
    ASSERT_TRUE(p.Start(LinkctlArgs({"open", m_mac, "wait", "keepalive", "outputs", "1"})));
    std::vector<std::string> out;
    std::string line;
    while (p.ReadLine(line, kLineTimeoutMs)) {
        out.push_back(line);
        if (line.rfind("wait:", 0) == 0)
            break;
    }
    ASSERT_TRUE(HasLine(out, "open: connected")) << Joined(out);
    // The module must be silent before linkctl goes on, or its keepalive
    // could still be acknowledged.
    ASSERT_TRUE(EmulatorCommand("silent 1"));
    ASSERT_TRUE(p.WriteLine(""));
    while (p.ReadLine(line, kLineTimeoutMs))
        out.push_back(line);
    const int rc = p.Stop();
    const std::string all = Joined(out);
    EXPECT_EQ(rc, 2) << all;
    EXPECT_TRUE(HasLine(out, "keepalive: error 2: unknown error number: not acknowledged")) << all;
    EXPECT_FALSE(HasLine(out, "outputs:")) << all;
}
} // namespace
