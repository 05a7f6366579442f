#pragma once

#include "foundation/TextMark.h"

#include <functional>
#include <string>
#include <vector>

// The parameter store runs below the GUI; messages for the operator go to a
// handler that the application context installs for its lifetime. The
// handler runs on the caller's thread (an interpreter saving variables, too),
// so it only posts a ParameterMessage into the context's UiMessageQueue.
// Without a handler the messages are only logged by their callers.
using ParameterMessageHandler = std::function<void(const std::string& message, const std::string& title)>;

void SetParameterMessageHandler(ParameterMessageHandler handler);
void ShowParameterMessage(const std::string& message, const std::string& title);

// Title of the operator's message about a file that could not be written.
inline constexpr const char* SaveFailedTitle = TextMark("Save Failed");
// Tells the operator (and the log) that `path` could not be written: the
// file keeps what it held, `consequence` says what became of the change.
// While a handler is installed the failure also waits, once per path, for
// the one box that tells all failures waiting together. `consequence` is a
// marked English text; the box shows it translated.
void ReportWriteFailure(const std::string& path, const std::string& consequence);

struct WriteFailure {
    std::string path;
    std::string consequence;
};
// The failures no box has told yet, oldest first; the list is empty after.
std::vector<WriteFailure> TakeWriteFailures();
