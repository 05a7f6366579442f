#pragma once

#include "interpreter/OperatorPrompt.h"

#include <mutex>
#include <optional>

// Hands the prompt of a running program from the interpreter on the back-end's
// worker to the GUI thread and the operator's reply back. One prompt at a
// time; it belongs to the run and is withdrawn when the run breaks off.
class PromptExchange {
public:
    // Worker: the prompt is complete; the machine pauses next.
    void Post(const OperatorPrompt& prompt);
    // Worker, once the machine goes on: the reply, if the operator gave one.
    std::optional<OperatorPrompt::Reply> TakeReply();
    // Worker: the run ended before the prompt was answered.
    void Withdraw();

    // GUI: the prompt waiting for its reply.
    std::optional<OperatorPrompt> Pending() const;
    // GUI: answers the pending prompt (ignored without one).
    void Answer(const OperatorPrompt::Reply& reply);

private:
    mutable std::mutex m_lock;
    std::optional<OperatorPrompt> m_pending;
    std::optional<OperatorPrompt::Reply> m_reply;
};
