#pragma once

#include "foundation/WorkCmd.h"
#include "foundation/WorkerThreadBase.h"

#include <variant>

// A thread with a mailbox each for its caller and itself, driven by typed
// commands: Command is a std::variant of one struct per command that holds
// TerminateCmd. The caller drives it with synchronous Execute calls; the
// derived class implements the main loop, which takes each command with
// GetCommand and Replies to it exactly once, and returns on TerminateCmd.
//
// A derived class must call Shutdown() in its own destructor, so that the
// main loop has ended before the derived members are destroyed.
template <typename Command> class WorkerThread : public WorkerThreadBase {
public:
    using Cmd = WorkCmd<Command>;

    WorkerThread() = default;
    ~WorkerThread() override { Shutdown(); }

    // Sends cmd to the worker and blocks until the worker replies. Returns at
    // once, with the command not carried out, when the worker is not running
    // or its main loop has ended. Called from the constructing thread.
    void Execute(Cmd* cmd) { ExecuteMessage(cmd); }
    void Execute(Cmd& cmd) { ExecuteMessage(&cmd); }

    // Ends the main loop with the terminate command and joins the thread.
    void Shutdown()
    {
        if (!IsJoinable())
            return;
        if (IsRunning()) {
            Cmd terminate{Command{TerminateCmd{}}};
            Execute(terminate);
        }
        Join();
    }

protected:
    // Worker side: waits for the next command (null for another message kind).
    Cmd* GetCommand() { return dynamic_cast<Cmd*>(WaitForMessage()); }
};
