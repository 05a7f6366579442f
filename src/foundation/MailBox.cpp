#include "foundation/MailBox.h"

#include "foundation/Message.h"

MailBox::MailBox() : m_owner(std::this_thread::get_id())
{}

void MailBox::Post(Message* msg)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_list.AddTail(msg);
    m_maybeMail.store(true, std::memory_order_release);
    m_signal.notify_one();
}

Message* MailBox::WaitForMessage()
{
    Message* msg = nullptr;
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        while (msg == nullptr) {
            m_signal.wait(lk, [this] { return !m_list.IsEmpty(); });
            // Nodes of other kinds are dropped.
            msg = dynamic_cast<Message*>(m_list.RemoveFirst());
        }
    }
    msg->m_state.store(Message::Taken, std::memory_order_release);
    return msg;
}

bool MailBox::IsEmpty()
{
    // A worker asks between every two ticks of a move; without a post since
    // the list was last seen empty there is nothing to lock for.
    if (!m_maybeMail.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> g(m_mutex);
    const bool empty = m_list.IsEmpty();
    if (empty)
        m_maybeMail.store(false, std::memory_order_relaxed);
    return empty;
}

bool MailBox::Withdraw(Message* msg)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (!msg->IsLinked())
        return false;
    msg->Remove();
    msg->m_state.store(Message::Taken, std::memory_order_release);
    return true;
}
