/*
 * Passes one prompt and its reply between two threads, with m_lock held around each access. Answer
 * clears the prompt as it stores the reply, so a second answer is ignored.
 */
#include "interpreter/PromptExchange.h"

void PromptExchange::Post(const OperatorPrompt& prompt)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending = prompt;
    m_reply.reset();
}

std::optional<OperatorPrompt::Reply> PromptExchange::TakeReply()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::optional<OperatorPrompt::Reply> reply = std::move(m_reply);
    // Moving from an optional leaves it engaged, so it is emptied explicitly.
    m_reply.reset();
    m_pending.reset();
    return reply;
}

void PromptExchange::Withdraw()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.reset();
    m_reply.reset();
}

std::optional<OperatorPrompt> PromptExchange::Pending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pending;
}

void PromptExchange::Answer(const OperatorPrompt::Reply& reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pending)
        return;
    m_pending.reset();
    m_reply = reply;
}
