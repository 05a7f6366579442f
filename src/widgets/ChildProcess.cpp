/*
 * Starts programs with posix_spawnp, passing on this process's environment, and collects their
 * exit status with waitpid. RunAndRead joins both steps around a pipe, while a pid from Start has
 * to be given to Wait by the caller, or the ended child remains a zombie.
 */
#include "widgets/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> out;
    // The pointers borrow the strings of args, which must stay unchanged until the spawn call has
    // returned.
    for (const std::string& a : args)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv = Argv(args);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

pid_t ChildProcess::Start(const std::vector<std::string>& argv)
{
    return Spawn(argv, nullptr);
}

int ChildProcess::Wait(pid_t pid)
{
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    // A child ended by a signal has no exit status and gives -1.
    if (r != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int ChildProcess::RunAndRead(const std::vector<std::string>& argv, std::string* output)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy made by dup2 as its
    // standard output lacks that flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before reading, or read would never report the end.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (output)
                output->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    return Wait(pid);
}
