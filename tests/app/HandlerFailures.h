#pragma once

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

// Ways an event handler can fail, each with what the operator must read.
struct HandlerFailure {
    const char* what;
    std::function<void()> fail;
    const char* shown;
};

inline std::vector<HandlerFailure> HandlerFailures()
{
    return {
        {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"library error", [] { throw std::runtime_error("table index 12 out of range"); },
         "table index 12 out of range"},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
}
