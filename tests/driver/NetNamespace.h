#pragma once
// Two network namespaces joined by a veth pair, made for one test and
// removed afterwards; and a child process started inside one of them.
// Frames sent on these interfaces never leave the namespaces.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class NetNamespacePair {
public:
    // Empty when the tests can run here, else the reason to skip.
    static std::string Unavailable();

    NetNamespacePair();
    ~NetNamespacePair();
    NetNamespacePair(const NetNamespacePair&) = delete;
    NetNamespacePair& operator=(const NetNamespacePair&) = delete;

    // With relay, a third namespace sits between the two, joined to each by
    // a veth pair of its own: what passes goes through a program there.
    bool Create(std::string* error, bool relay = false);
    const std::string& HostNs() const { return m_hostNs; }
    const std::string& RelayNs() const { return m_relayNs; }
    // The relay namespace's ends: towards the host and towards the module.
    const std::string& RelayHostIf() const { return m_relayHostIf; }
    const std::string& RelayModuleIf() const { return m_relayModuleIf; }
    const std::string& ModuleNs() const { return m_moduleNs; }
    const std::string& HostIf() const { return m_hostIf; }
    const std::string& ModuleIf() const { return m_moduleIf; }
    const std::string& ModuleMac() const { return m_moduleMac; }

    // The host's end leaves its namespace and comes back under a new
    // interface index, up again: an adapter unplugged and plugged in again.
    // Sockets bound to it before are dead.
    bool ReplugHostIf(std::string* error);
    // The interface's index in the namespace, 0 when it has none.
    static int IfIndex(const std::string& ns, const std::string& name);

    // Runs fn on a thread that has entered the host namespace; sockets it
    // opens stay there.
    bool RunInHostNs(const std::function<void()>& fn) { return RunIn(m_hostNs, fn); }
    bool RunInModuleNs(const std::function<void()>& fn) { return RunIn(m_moduleNs, fn); }
    static bool RunIn(const std::string& ns, const std::function<void()>& fn);

private:
    // Up, with its transmit queue started: what is sent now goes out.
    static bool LinkReady(const std::string& ns, const std::string& name);

    std::string m_hostNs, m_moduleNs, m_hostIf, m_moduleIf, m_hostMac, m_moduleMac;
    std::string m_relayNs, m_relayHostIf, m_relayModuleIf; // empty without a relay
    bool m_created = false;
};

// Holds off the sweeps of other test processes, which remove the namespaces
// of processes that died: for a test that lays out such namespaces itself. A
// child forked meanwhile sweeps under the same hold.
class NetNamespaceSweepLock {
public:
    NetNamespaceSweepLock();
    ~NetNamespaceSweepLock();
    NetNamespaceSweepLock(const NetNamespaceSweepLock&) = delete;
    NetNamespaceSweepLock& operator=(const NetNamespaceSweepLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Runs a command without a shell; returns its exit status (-1 when it could
// not run). Quiet drops its error output too (clean-ups that may find nothing).
int RunCommand(const std::vector<std::string>& argv, bool quiet = false);

// A child process with its stdin and stdout on pipes.
class ChildProcess {
public:
    ~ChildProcess();
    // With errors, its error output comes on the same pipe as its output.
    bool Start(const std::vector<std::string>& argv, bool errors = false);
    bool WriteLine(const std::string& line);
    // Reads one line of its output; false on time-out or end.
    bool ReadLine(std::string& line, int timeoutMs);
    // Closes its input and waits for it; kills it when it does not end.
    int Stop(int timeoutMs = 5000);
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};
