// The test network namespaces go away with the test process, also when it
// dies from a signal, and a later process removes those of a killed one.

#include "NetNamespace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool NamespaceExists(const std::string& name)
{
    struct stat st {};
    return stat(("/var/run/netns/" + name).c_str(), &st) == 0;
}

// Runs body in a child process; its wait status.
template <class Body> int InChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class NetNamespaceCleanup : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_P(NetNamespaceCleanup, ProcessDyingFromASignalLeavesNoNamespace)
{
    const int sig = GetParam();
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const int status = InChild([&] {
        close(pipeFd[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore); // the crash is on purpose
        NetNamespacePair net;
        std::string error;
        const std::string names = net.Create(&error) ? net.HostNs() + " " + net.ModuleNs() : "-";
        (void)!write(pipeFd[1], names.data(), names.size());
        close(pipeFd[1]);
        raise(sig);
    });
    close(pipeFd[1]);
    char buf[128] = {};
    const ssize_t n = read(pipeFd[0], buf, sizeof buf - 1);
    close(pipeFd[0]);
    ASSERT_GT(n, 1) << "the child could not create its namespaces";
    const std::string names(buf, static_cast<size_t>(n));
    const size_t space = names.find(' ');
    ASSERT_NE(space, std::string::npos) << names;
    const std::string host = names.substr(0, space), module = names.substr(space + 1);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal must still end the process";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(NamespaceExists(host)) << host;
    EXPECT_FALSE(NamespaceExists(module)) << module;
    // Whatever the handler missed must not stay behind for the next run.
    RunCommand({"ip", "netns", "del", host}, true);
    RunCommand({"ip", "netns", "del", module}, true);
}

INSTANTIATE_TEST_SUITE_P(Signals, NetNamespaceCleanup, ::testing::Values(SIGABRT, SIGSEGV, SIGTERM, SIGINT));

TEST(NetNamespaceSweep, NamespacesOfADeadProcessAreRemovedByTheNextOne)
{
    const std::string why = NetNamespacePair::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    // The other test processes sweep too: the orphan is this test's to find.
    const NetNamespaceSweepLock hold;
    ASSERT_TRUE(hold.Held());
    // A process id that is certainly dead: a child that ended and was reaped.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string orphan = "dzlh" + std::to_string(dead) + "_7";
    ASSERT_EQ(RunCommand({"ip", "netns", "add", orphan}), 0);
    // A namespace of a live process (this one) is left alone.
    const std::string alive = "dzlm" + std::to_string(getpid()) + "_99";
    ASSERT_EQ(RunCommand({"ip", "netns", "add", alive}), 0);

    const int status = InChild([] {
        NetNamespacePair net;
        std::string error;
        if (!net.Create(&error))
            _exit(3);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(NamespaceExists(orphan));
    EXPECT_TRUE(NamespaceExists(alive));
    RunCommand({"ip", "netns", "del", orphan}, true);
    RunCommand({"ip", "netns", "del", alive}, true);
}

} // namespace
