#include "NetNamespace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::atomic<int> g_counter{0};

// What a test process holds, kept where a fatal-signal handler can reach it
// without allocating: namespace names and child processes.
constexpr int kSlots = 16;
constexpr size_t kNameSize = 48;
// A slot belongs to the process that filled it: a forked child inherits the
// table but must not remove its parent's namespaces when it dies.
char g_namespaces[kSlots][kNameSize];
std::atomic<pid_t> g_nsOwner[kSlots];
std::atomic<pid_t> g_children[kSlots];
std::atomic<pid_t> g_childOwner[kSlots];

// A slot is free when its owner is not this process (0 or a parent's id).
bool ClaimSlot(std::atomic<pid_t>& owner)
{
    const pid_t self = getpid();
    pid_t seen = owner.load();
    return seen != self && owner.compare_exchange_strong(seen, self);
}

void RegisterNamespace(const std::string& name)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!ClaimSlot(g_nsOwner[i]))
            continue;
        std::snprintf(g_namespaces[i], kNameSize, "/var/run/netns/%s", name.c_str());
        return;
    }
}

void UnregisterNamespace(const std::string& name)
{
    const std::string path = "/var/run/netns/" + name;
    for (int i = 0; i < kSlots; ++i)
        if (g_nsOwner[i] == getpid() && path == g_namespaces[i])
            g_nsOwner[i] = 0;
}

void RegisterChild(pid_t pid)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!ClaimSlot(g_childOwner[i]))
            continue;
        g_children[i] = pid;
        return;
    }
}

void UnregisterChild(pid_t pid)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_childOwner[i] == getpid() && g_children[i] == pid) {
            g_children[i] = 0;
            g_childOwner[i] = 0;
        }
}

// A test that dies from a signal (a crash, an abort, a runner's time-out
// signal) runs no destructors: end its children and drop its namespaces here,
// with async-signal-safe calls only, then die as the signal wants.
void CleanUpAndDie(int sig)
{
    const pid_t self = getpid();
    for (int i = 0; i < kSlots; ++i) {
        const pid_t pid = g_children[i].load();
        if (g_childOwner[i] == self && pid > 0)
            kill(pid, SIGKILL);
    }
    for (int i = 0; i < kSlots; ++i) {
        if (g_nsOwner[i] != self)
            continue;
        umount2(g_namespaces[i], MNT_DETACH);
        unlink(g_namespaces[i]);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void InstallCleanupHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction sa {};
            sa.sa_handler = CleanUpAndDie;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESETHAND;
            sigaction(sig, &sa, nullptr);
        }
    });
}

// The lock a sweep holds, shared by the test processes on this machine; a
// forked child shares its parent's hold (an flock goes with the open file).
constexpr const char* kSweepLockPath = "/run/lock/dz-test-netns-sweep.lock";
std::atomic<int> g_sweepLock{-1}; // held by this process or a parent it was forked from

int TakeSweepLock()
{
    const int fd = open(kSweepLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    return fd;
}

// Namespaces of earlier test processes that were killed outright (nothing
// runs on SIGKILL): their names carry the owner's process id.
void RemoveOrphanedNamespaces()
{
    // One sweep at a time, and none while a test lays out orphans of its own.
    const int lock = g_sweepLock.load() >= 0 ? -1 : TakeSweepLock();
    DIR* dir = opendir("/var/run/netns");
    if (!dir) {
        if (lock >= 0)
            close(lock);
        return;
    }
    std::vector<std::string> orphans;
    while (dirent* e = readdir(dir)) {
        unsigned long pid = 0;
        int n = 0;
        char side = 0;
        if (std::sscanf(e->d_name, "dzl%c%lu_%d", &side, &pid, &n) != 3 ||
            (side != 'h' && side != 'm' && side != 'r' && side != 'a'))
            continue;
        if (pid == 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            orphans.push_back(e->d_name);
    }
    closedir(dir);
    for (const auto& name : orphans)
        RunCommand({"ip", "netns", "del", name}, true);
    if (lock >= 0)
        close(lock);
}

pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}
} // namespace

NetNamespaceSweepLock::NetNamespaceSweepLock() : m_fd(TakeSweepLock())
{
    g_sweepLock = m_fd;
}

NetNamespaceSweepLock::~NetNamespaceSweepLock()
{
    g_sweepLock = -1;
    if (m_fd >= 0)
        close(m_fd); // lets go of the lock
}

int RunCommand(const std::vector<std::string>& argv, bool quiet)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string NetNamespacePair::Unavailable()
{
    if (geteuid() != 0)
        return "needs root to create network namespaces";
    if (RunCommand({"ip", "-V"}) != 0)
        return "the ip tool (iproute2) is missing";
    return "";
}

NetNamespacePair::NetNamespacePair()
{
    const int n = g_counter++;
    // The whole process id, so that a later run can tell whose namespaces are orphaned.
    const unsigned pid = static_cast<unsigned>(getpid());
    const unsigned id = pid % 100000u;
    char buf[64];
    std::snprintf(buf, sizeof buf, "dzlh%u_%d", pid, n);
    m_hostNs = buf;
    std::snprintf(buf, sizeof buf, "dzlm%u_%d", pid, n);
    m_moduleNs = buf;
    std::snprintf(buf, sizeof buf, "dzh%u_%d", pid, n); // at most 15 characters
    m_hostIf = buf;
    std::snprintf(buf, sizeof buf, "dzm%u_%d", pid, n);
    m_moduleIf = buf;
    std::snprintf(buf, sizeof buf, "02:44:5a:%02x:%02x:%02x", (id >> 8) & 0xFF, id & 0xFF, n & 0x7F);
    m_hostMac = buf;
    std::snprintf(buf, sizeof buf, "02:1e:%02x:%02x:%02x:%02x", (id >> 8) & 0xFF, id & 0xFF, n & 0xFF, 0x80);
    m_moduleMac = buf;
}

NetNamespacePair::~NetNamespacePair()
{
    if (!m_created)
        return;
    RunCommand({"ip", "netns", "del", m_hostNs}, true);
    RunCommand({"ip", "netns", "del", m_moduleNs}, true);
    UnregisterNamespace(m_hostNs);
    UnregisterNamespace(m_moduleNs);
    if (!m_relayNs.empty()) {
        RunCommand({"ip", "netns", "del", m_relayNs}, true);
        UnregisterNamespace(m_relayNs);
    }
}

namespace {
// One set-up command; its command line in error when it fails.
bool NetStep(const std::vector<std::string>& argv, std::string* error)
{
    if (RunCommand(argv) == 0)
        return true;
    if (error) {
        *error = "failed:";
        for (const auto& a : argv)
            *error += " " + a;
    }
    return false;
}
} // namespace

bool NetNamespacePair::Create(std::string* error, bool relay)
{
    auto step = [&](const std::vector<std::string>& argv) { return NetStep(argv, error); };
    // Once per process (a forked child counts as a new one).
    static std::atomic<pid_t> sweptBy{0};
    if (sweptBy.exchange(getpid()) != getpid())
        RemoveOrphanedNamespaces();
    InstallCleanupHandlers();
    // Registered before they exist: a signal in between must find them.
    if (relay) {
        const std::string host = m_hostNs;
        m_relayNs = "dzlr" + host.substr(4);
        m_relayHostIf = "dzrh" + m_hostIf.substr(3);
        m_relayModuleIf = "dzrm" + m_hostIf.substr(3);
        RegisterNamespace(m_relayNs);
    }
    RegisterNamespace(m_hostNs);
    RegisterNamespace(m_moduleNs);
    m_created = true;
    if (!step({"ip", "netns", "add", m_hostNs}))
        return false;
    if (!step({"ip", "netns", "add", m_moduleNs}))
        return false;
    if (relay) {
        if (!(step({"ip", "netns", "add", m_relayNs}) &&
              step({"ip", "link", "add", "name", m_hostIf, "netns", m_hostNs, "type", "veth", "peer", "name",
                    m_relayHostIf, "netns", m_relayNs}) &&
              step({"ip", "link", "add", "name", m_relayModuleIf, "netns", m_relayNs, "type", "veth", "peer", "name",
                    m_moduleIf, "netns", m_moduleNs}) &&
              step({"ip", "-n", m_relayNs, "link", "set", m_relayHostIf, "promisc", "on", "up"}) &&
              step({"ip", "-n", m_relayNs, "link", "set", m_relayModuleIf, "promisc", "on", "up"})))
            return false;
    } else if (!step({"ip", "link", "add", "name", m_hostIf, "netns", m_hostNs, "type", "veth", "peer", "name",
                      m_moduleIf, "netns", m_moduleNs})) {
        return false;
    }
    if (!(step({"ip", "-n", m_hostNs, "link", "set", m_hostIf, "address", m_hostMac, "up"}) &&
          step({"ip", "-n", m_moduleNs, "link", "set", m_moduleIf, "address", m_moduleMac, "up"})))
        return false;
    // The kernel starts a link's transmit queue on its own time after "up";
    // until then it drops what is sent.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LinkReady(m_hostNs, m_hostIf) || !LinkReady(m_moduleNs, m_moduleIf) ||
           (relay && (!LinkReady(m_relayNs, m_relayHostIf) || !LinkReady(m_relayNs, m_relayModuleIf)))) {
        if (std::chrono::steady_clock::now() > end) {
            if (error)
                *error = "the veth pair " + m_hostIf + " - " + m_moduleIf + " did not come up";
            return false;
        }
        poll(nullptr, 0, 5); // paces the asking, the wait is for the link
    }
    return true;
}

bool NetNamespacePair::ReplugHostIf(std::string* error)
{
    auto step = [&](const std::vector<std::string>& argv) { return NetStep(argv, error); };
    const int before = IfIndex(m_hostNs, m_hostIf);
    const std::string away = "dzla" + m_hostNs.substr(4);
    const std::string holder = "dzx" + m_hostIf.substr(3), holderPeer = "dzy" + m_hostIf.substr(3);
    RegisterNamespace(away);
    // While the adapter is away a placeholder takes its index, so it comes back under another.
    bool ok = before > 0 && step({"ip", "netns", "add", away}) &&
              step({"ip", "-n", m_hostNs, "link", "set", m_hostIf, "netns", away}) &&
              step({"ip", "-n", m_hostNs, "link", "add", "name", holder, "index", std::to_string(before), "type",
                    "veth", "peer", "name", holderPeer}) &&
              step({"ip", "-n", away, "link", "set", m_hostIf, "netns", m_hostNs}) &&
              step({"ip", "-n", m_hostNs, "link", "del", holder}) &&
              step({"ip", "-n", m_hostNs, "link", "set", m_hostIf, "up"});
    RunCommand({"ip", "netns", "del", away}, true);
    UnregisterNamespace(away);
    if (!ok)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!LinkReady(m_hostNs, m_hostIf)) {
        if (std::chrono::steady_clock::now() > end) {
            if (error)
                *error = m_hostIf + " did not come up again";
            return false;
        }
        poll(nullptr, 0, 5); // paces the asking, the wait is for the link
    }
    if (IfIndex(m_hostNs, m_hostIf) == before) {
        if (error)
            *error = m_hostIf + " came back under its old index";
        return false;
    }
    return true;
}

int NetNamespacePair::IfIndex(const std::string& ns, const std::string& name)
{
    const std::string command = "ip -n " + ns + " -o link show dev " + name + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return 0;
    int index = 0;
    if (std::fscanf(out, "%d:", &index) != 1)
        index = 0;
    pclose(out);
    return index;
}

bool NetNamespacePair::LinkReady(const std::string& ns, const std::string& name)
{
    const std::string command = "ip -n " + ns + " -o link show dev " + name + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return false;
    std::string line;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out) != nullptr)
        line += buf;
    pclose(out);
    return line.find(" state UP ") != std::string::npos && line.find(" qdisc noop ") == std::string::npos;
}

bool NetNamespacePair::RunIn(const std::string& ns, const std::function<void()>& fn)
{
    const std::string path = "/var/run/netns/" + ns;
    bool ok = false;
    std::thread t([&] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // The namespace belongs to this thread only; it ends with the thread.
        if (setns(fd, CLONE_NEWNET) == 0) {
            fn();
            ok = true;
        }
        close(fd);
    });
    t.join();
    return ok;
}

ChildProcess::~ChildProcess()
{
    Stop(2000);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool errors)
{
    // A child that ended must not take the test down with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errors)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    InstallCleanupHandlers();
    m_pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (m_pid > 0)
        RegisterChild(m_pid);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    return m_pid > 0;
}

bool ChildProcess::WriteLine(const std::string& line)
{
    if (m_in < 0)
        return false;
    const std::string s = line + "\n";
    return write(m_in, s.data(), s.size()) == static_cast<ssize_t>(s.size());
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t pos = m_buffer.find('\n');
        if (pos != std::string::npos) {
            line = m_buffer.substr(0, pos);
            m_buffer.erase(0, pos + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_out < 0)
            return false;
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_buffer.append(buf, static_cast<size_t>(n));
    }
}

int ChildProcess::Stop(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    if (m_in >= 0) {
        WriteLine("quit");
        close(m_in);
        m_in = -1;
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pid_t r = 0;
    while ((r = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
        pollfd p{m_out, POLLIN, 0};
        poll(&p, 1, 20); // drains nothing; only paces the wait for the child
        char buf[256];
        if (p.revents & POLLIN)
            (void)read(m_out, buf, sizeof buf);
    }
    if (r == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    UnregisterChild(m_pid);
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
