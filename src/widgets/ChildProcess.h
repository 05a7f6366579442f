#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Runs a program found on PATH with an argument list, never through a shell.
class ChildProcess {
public:
    // Starts the program with its standard output on a pipe that is read to
    // the end; waits for it. Returns the exit status, -1 when it could not be
    // started or did not exit normally.
    static int RunAndRead(const std::vector<std::string>& argv, std::string* output);
    // Starts the program; its pid, or -1 when it could not be started.
    static pid_t Start(const std::vector<std::string>& argv);
    // Waits for a started program: its exit status, -1 when it did not exit
    // normally.
    static int Wait(pid_t pid);
};
