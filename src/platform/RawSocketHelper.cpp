/*
 * Obtains raw packet sockets from a separate helper program. Open and Probe pass their request to
 * Ask, which spawns the helper on one end of a socket pair, takes a single reply with an optional
 * descriptor and reaps the child. True from Ask means only that a reply arrived: the callers
 * compare its text with kOk and must close a descriptor they do not pass on. The chosen helper
 * path is shared by all threads under a mutex.
 */
#include "platform/RawSocketHelper.h"

#include "platform/RawSocketProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The helper answers at once; the bound only keeps a stuck one from holding the link.
constexpr int kReplyMillis = 10000;

std::mutex& PathLock()
{
    static std::mutex lock;
    return lock;
}

// Use only while holding PathLock. Empty means that no path was set and DefaultPath applies.
std::string& ChosenPath()
{
    static std::string path;
    return path;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// For /usr/bin/dodizor2 the installed path is /usr/lib/dodizor2/dodizor2-netraw. The helper beside
// the executable is taken only when that one is missing; with neither present the installed path
// is returned, so the error names the expected place.
std::string DefaultPath()
{
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminating zero, so the length comes from its result.
    std::string folder = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("/usr/bin/dodizor2");
    folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    // Named plainly: the path is shown to the operator when the helper fails.
    const std::string installed = std::filesystem::path(folder + "/../lib/dodizor2/" + RawSocketProtocol::kHelperName)
                                      .lexically_normal()
                                      .string();
    const std::string built = folder + "/" + RawSocketProtocol::kHelperName;
    return !IsFile(installed) && IsFile(built) ? built : installed;
}

// Takes the error number as an argument because posix_spawn returns it instead of setting errno.
std::string SpawnError(const std::string& helper, int error)
{
    if (error == EACCES || error == EPERM)
        return "the raw network helper " + helper + " may not be started by this user (not a member of group " +
               RawSocketProtocol::kGroup + "?)";
    if (error == ENOENT)
        return "the raw network helper " + helper + " is not installed";
    return "cannot start the raw network helper " + helper + ": " + std::strerror(error);
}

// Starts the helper with one request; its reply text and the socket it sent (or -1).
bool Ask(const std::vector<std::string>& request, std::string& reply, int& fd, std::string* error)
{
    // Set first, so the callers can test fd whatever happens below.
    fd = -1;
    const std::string helper = RawSocketHelper::Path();
    int channel[2];
    // SOCK_SEQPACKET keeps the reply in one message, so one recvmsg takes it whole. Close-on-exec
    // keeps the original descriptors out of the helper, which gets only the copy made at
    // kChannelFd.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        if (error)
            *error = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], RawSocketProtocol::kChannelFd);
    std::vector<std::string> args = {helper};
    args.insert(args.end(), request.begin(), request.end());
    // These pointers refer to the strings in args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The helper inherits none of this process's environment variables.
    char* noEnvironment[] = {nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    // This process has closed its copy of the helper's end by now. Otherwise a helper that exits
    // silently would not show as end of file, and the wait would run to its limit.
    if (spawned != 0) {
        ::close(channel[0]);
        if (error)
            *error = SpawnError(helper, spawned);
        return false;
    }
    char text[RawSocketProtocol::kMaxReply + 1] = {};
    // Room for exactly one descriptor, aligned for the cmsghdr laid over it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{text, RawSocketProtocol::kMaxReply};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    pollfd wait{channel[0], POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&wait, 1, kReplyMillis);
    } while (ready < 0 && errno == EINTR);
    ssize_t n = -1;
    if (ready > 0) {
        do {
            // The received socket is made close-on-exec at once, so a program started by another
            // thread cannot inherit it.
            n = ::recvmsg(channel[0], &msg, MSG_CMSG_CLOEXEC);
        } while (n < 0 && errno == EINTR);
    }
    ::close(channel[0]);
    // Must precede waitpid, which would otherwise block for as long as a stuck helper lives.
    if (ready == 0)
        ::kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child so no zombie remains. Its exit status is not used; the reply decides.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    for (cmsghdr* c = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (n <= 0) {
        if (error)
            *error = "the raw network helper " + helper + (ready == 0 ? " did not answer" : " ended without an answer");
        return false;
    }
    reply.assign(text, static_cast<size_t>(n));
    return true;
}

} // namespace

namespace RawSocketHelper {

// The lock is released before DefaultPath touches the file system, and the result is a copy.
std::string Path()
{
    {
        std::lock_guard<std::mutex> g(PathLock());
        if (!ChosenPath().empty())
            return ChosenPath();
    }
    return DefaultPath();
}

// An empty path brings back the default.
void SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> g(PathLock());
    ChosenPath() = path;
}

int Open(const std::string& adapter, std::string* error)
{
    std::string reply;
    int fd = -1;
    if (!Ask({"open", adapter}, reply, fd, error))
        return -1;
    // An "ok" without a socket is also a failure.
    if (reply == RawSocketProtocol::kOk && fd >= 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = "raw network helper: " + reply;
    return -1;
}

bool Probe(std::string* error)
{
    std::string reply;
    int fd = -1;
    if (!Ask({"probe"}, reply, fd, error))
        return false;
    if (fd >= 0)
        ::close(fd);
    if (reply == RawSocketProtocol::kOk)
        return true;
    if (error)
        *error = "raw network helper: " + reply;
    return false;
}

} // namespace RawSocketHelper
