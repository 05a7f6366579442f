#pragma once

#include "foundation/XyzVector.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <variant>

// What worker threads tell the GUI, as plain values posted into the
// UiMessageQueue. Read-outs that change all the time (positions, feeds, the
// back-end state word) are not sent: the GUI polls them.

// The back-end now executes this program line (0 outside a program).
struct LineChanged {
    int line = 0;
};

// The interpreter selected a tool; vector is its orientation, for drawing.
struct ToolOffsetChanged {
    int tool = 0;
    XyzVector vector;
};

// A text for the operator from the parameter store (title of its box).
struct ParameterMessage {
    std::string text;
    std::string title;
};

// A background job has ended. Complete() hands its result or its exception
// to the job's completion callback; call it on the GUI thread.
struct JobFinished {
    uint64_t job = 0;
    std::exception_ptr error; // null when the job returned normally
    std::function<void()> complete;

    void Complete() const
    {
        if (complete)
            complete();
    }
};

using UiMessage = std::variant<LineChanged, ToolOffsetChanged, ParameterMessage, JobFinished>;
