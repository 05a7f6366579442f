// The real program as an operator starts it: an ordinary user, in the group
// that may start the raw-network helper or not, with the helper installed as
// the package installs it (root, the group only, cap_net_raw). The program
// itself holds no capability, so toolkit modules the user has it load (here
// through GTK_MODULES, GTK3_MODULES and GTK_PATH) get no raw socket.

#include <gtest/gtest.h>

#include "InstalledRawHelper.h"
#include "NetNamespace.h"
#include "support/ProgramFolders.h"
#include "support/X11Windows.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// One "Name:\tvalue" line of a process's status, the value only.
std::string StatusField(pid_t pid, const std::string& name)
{
    for (const std::string& line : Lines(ReadText("/proc/" + std::to_string(pid) + "/status")))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    return "";
}

class RawAccessAsOperator : public ::testing::Test {
protected:
    static constexpr uid_t Operator = 65534;
    static constexpr gid_t OperatorGroup = 64991;
    static constexpr const char* NoCapabilities = "0000000000000000";

    void SetUp() override
    {
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "no X display: run the GUI tests under xvfb-run";
        m_dpy = XOpenDisplay(nullptr);
        if (m_dpy == nullptr)
            GTEST_SKIP() << "cannot open X display " << display;
        X11Windows::IgnoreVanishedWindows();
        std::string error;
        ASSERT_TRUE(m_net.Create(&error)) << error;

        // The installed layout: the program, the helper beside it in
        // lib/dodizor2, the build's resources as share/dodizor2.
        m_prefix = fs::temp_directory_path() / ("dz_rawaccess_" + std::to_string(getpid()));
        fs::remove_all(m_prefix);
        fs::create_directories(m_prefix / "bin");
        fs::create_directories(m_prefix / "lib/dodizor2");
        fs::create_directories(m_prefix / "share");
        fs::copy_file(std::string(DZ_BINARY_DIR) + "/bin/dodizor2", m_prefix / "bin/dodizor2");
        fs::create_directory_symlink(DZ_BINARY_DIR, m_prefix / "share/dodizor2");
        const std::string helper = (m_prefix / "lib/dodizor2/dodizor2-netraw").string();
        if (const std::string skip = InstalledRawHelper::Install(DZ_NETRAW_HELPER, helper, OperatorGroup);
            !skip.empty())
            GTEST_SKIP() << skip;

        // The user's toolkit modules, one for each way of naming them.
        for (const char* folder : {"probe/by-path", "probe/by-gtk3-variable", "probe/gtk-path/modules"}) {
            fs::create_directories(m_prefix / folder);
            fs::copy_file(DZ_PROBE_MODULE, m_prefix / folder / "libdzprobe.so");
        }
        m_report = m_prefix / "probe/report.txt";
        std::ofstream(m_report).close();
        ASSERT_EQ(chown(m_report.c_str(), Operator, Operator), 0);
        for (const auto& entry : fs::recursive_directory_iterator(m_prefix))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms(0755));
        fs::permissions(m_prefix, fs::perms(0755));
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_dpy != nullptr)
            XCloseDisplay(m_dpy);
        if (!m_prefix.empty())
            fs::remove_all(m_prefix);
    }

    // The program as the operator, in or out of the group, in a namespace of
    // its own whose only adapter has no device behind it.
    void Start(const ProgramFolders& folders, bool inGroup)
    {
        for (const auto& entry : fs::recursive_directory_iterator(folders.Root()))
            ASSERT_EQ(lchown(entry.path().c_str(), Operator, Operator), 0) << entry.path();
        ASSERT_EQ(chown(folders.Root().c_str(), Operator, Operator), 0);
        m_output = folders.Root().string() + ".output";
        std::vector<std::string> argv = {"ip",
                                         "netns",
                                         "exec",
                                         m_net.HostNs(),
                                         "setpriv",
                                         "--reuid=" + std::to_string(Operator),
                                         "--regid=" + std::to_string(Operator),
                                         inGroup ? "--groups=" + std::to_string(OperatorGroup) : "--clear-groups",
                                         "--inh-caps=-all",
                                         "--",
                                         "env"};
        for (const std::string& variable : folders.Environment())
            for (const char* own : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="})
                if (variable.rfind(own, 0) == 0)
                    argv.push_back(variable);
        const fs::path probe = m_prefix / "probe";
        argv.insert(argv.end(), {"LIBGL_ALWAYS_SOFTWARE=1",
                                 "GTK_MODULES=" + (probe / "by-path/libdzprobe.so").string() + ":dzprobe",
                                 "GTK3_MODULES=" + (probe / "by-gtk3-variable/libdzprobe.so").string(),
                                 "GTK_PATH=" + (probe / "gtk-path").string(), "DZ_PROBE_REPORT=" + m_report.string(),
                                 (m_prefix / "bin/dodizor2").string()});
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int failed = posix_spawnp(&m_pid, "ip", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(failed, 0);
    }

    // Polls until the log holds the line, counting the windows of the given
    // titles the program shows meanwhile; each is closed as the operator's
    // close box closes it.
    bool WaitForLog(const ProgramFolders& folders, const std::string& line, std::set<Window>* shown = nullptr,
                    const char* title = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            if (title != nullptr)
                if (Window w = X11Windows::Find(m_dpy, DefaultRootWindow(m_dpy), title, m_pid)) {
                    shown->insert(w);
                    X11Windows::RequestClose(m_dpy, w);
                }
            if (ReadText(folders.Log()).find(line) != std::string::npos)
                return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // SIGTERM ends the program as Quit does: its exit status, -1 when it did not end.
    int Terminate()
    {
        if (m_pid <= 0 || kill(m_pid, SIGTERM) != 0)
            return -1;
        const auto end = std::chrono::steady_clock::now() + 120s;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    std::string Output() const { return ReadText(m_output); }

    NetNamespacePair m_net;
    Display* m_dpy = nullptr;
    fs::path m_prefix;
    fs::path m_report;
    std::string m_output;
    pid_t m_pid = 0;
};

} // namespace

// A member of the group: the program starts without a word about network
// access and holds no capability, and none of the user's toolkit modules can
// open a raw packet socket in it.
TEST_F(RawAccessAsOperator, AGroupMemberRunsTheProgramWithoutCapabilitiesAndItsModulesGetNoRawSocket)
{
    ProgramFolders folders("rawaccess_member");
    ASSERT_NO_FATAL_FAILURE(Start(folders, true));
    std::set<Window> told;
    ASSERT_TRUE(WaitForLog(folders, "start-up complete", &told, "Network access")) << Output();
    EXPECT_TRUE(told.empty()) << "the program said it has no network access";
    // The advice about the PC is logged before the start counts as complete.
    const std::string log = ReadText(folders.Log());
    EXPECT_EQ(log.find("no raw network access"), std::string::npos) << log;
    EXPECT_EQ(StatusField(m_pid, "CapEff"), NoCapabilities);
    EXPECT_EQ(StatusField(m_pid, "CapPrm"), NoCapabilities);

    const std::vector<std::string> loaded = Lines(ReadText(m_report));
    ASSERT_EQ(loaded.size(), 3u) << ReadText(m_report) << Output();
    for (const char* folder : {"by-path", "by-gtk3-variable", "gtk-path"}) {
        bool found = false;
        for (const std::string& line : loaded)
            if (line.find("/probe/" + std::string(folder) + "/") != std::string::npos) {
                found = true;
                EXPECT_NE(line.find(" socket=0 errno=" + std::to_string(EPERM) + " "), std::string::npos) << line;
                EXPECT_NE(line.find(std::string("CapEff=") + NoCapabilities), std::string::npos) << line;
                EXPECT_NE(line.find(std::string("CapPrm=") + NoCapabilities), std::string::npos) << line;
            }
        EXPECT_TRUE(found) << "the module named " << folder << " was not loaded: " << ReadText(m_report);
    }
    EXPECT_EQ(Terminate(), 0) << Output();
}

// Outside the group the helper may not be started: the program says so once,
// at its start, and its search runs the simulation instead of asking again,
// keeping the hardware chosen for the next start.
TEST_F(RawAccessAsOperator, OutsideTheGroupTheProgramSaysSoOnceAndRunsTheSimulation)
{
    ProgramFolders folders("rawaccess_outsider");
    std::ofstream(folders.Root() / "config/dodizor2/ParameterTable.txt") << "Language=English\r\nDemoMode=2\r\n";
    ASSERT_NO_FATAL_FAILURE(Start(folders, false));
    std::set<Window> told;
    ASSERT_TRUE(WaitForLog(folders, "the simulation runs", &told, "Network access")) << ReadText(folders.Log());
    EXPECT_EQ(told.size(), 1u) << "times the program said it has no network access";
    const std::string log = ReadText(folders.Log());
    EXPECT_NE(log.find("not a member of group dodizor2"), std::string::npos) << log;
    std::set<Window> asked;
    ASSERT_TRUE(WaitForLog(folders, "start-up complete", &asked, "Network problem")) << log;
    EXPECT_TRUE(asked.empty()) << "the search asked about network access again";
    const std::string advised = ReadText(folders.Log());
    const size_t advice = advised.find("PC advice: no raw network access (");
    ASSERT_NE(advice, std::string::npos) << advised;
    const std::string line = advised.substr(advice, advised.find('\n', advice) - advice);
    EXPECT_NE(line.find("not a member of group dodizor2"), std::string::npos) << line;
    EXPECT_EQ(StatusField(m_pid, "CapEff"), NoCapabilities);
    EXPECT_EQ(Terminate(), 0) << Output();
    EXPECT_NE(ReadText(folders.Root() / "config/dodizor2/ParameterTable.txt").find("DemoMode=2"), std::string::npos)
        << "the hardware choice was changed";
}
