#pragma once

#include "foundation/AxisVector.h"
#include "foundation/Message.h"

#include <string>

// A command to a worker thread, built on the caller's stack for one call.
// The meaning of the codes and arguments belongs to the back-end interface.
class WorkCmd : public Message {
public:
    static constexpr int StartCode = 0;     // the start handshake
    static constexpr int TerminateCode = 6; // ends the worker's main loop

    WorkCmd() = default;
    explicit WorkCmd(int c) : code(c) {}

    int code = 0;
    int intParam1 = 0;
    int intParam2 = 0;
    int intParam3 = 0;
    double realParam1 = 0.0;
    double realParam2 = 0.0;
    int intParam4 = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    AxisVector position;
    // A text argument owned by the command (e.g. the MDI line of code 1).
    std::string text;
};
