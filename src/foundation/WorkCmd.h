#pragma once

#include "foundation/Message.h"

#include <utility>

// Ends a worker's main loop; every worker's command variant holds it.
struct TerminateCmd {};

// A command to a worker thread, built on the caller's stack for one call.
// Command is the worker's std::variant of one struct per command; the structs
// and what they mean belong to the worker's interface. There is no default
// command: every WorkCmd is built from the struct it carries.
template <typename Command> class WorkCmd : public Message {
public:
    explicit WorkCmd(Command c) : command(std::move(c)) {}

    Command command;
};
