#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Root may write into read-only folders, so checks of such folders run in a
// child process that drops to an unprivileged user when the test runs as root.
namespace Unprivileged {

// Run's result when the child could not give up root rights.
constexpr int CannotDrop = 125;
// Run's result when the child did not end through _exit.
constexpr int Crashed = -1;

// Runs body() in a child without root rights; the child's exit code is what
// body returns (0 to 124), CannotDrop or Crashed.
template <class Body> int Run(Body body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return Crashed;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(CannotDrop);
        if (geteuid() == 0)
            _exit(CannotDrop);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return Crashed;
    return WEXITSTATUS(status);
}

} // namespace Unprivileged
