#include "foundation/MailBox.h"

#include "foundation/Message.h"

MailBox::MailBox() : owner(std::this_thread::get_id()) {}

void MailBox::Post(Message* msg)
{
    std::lock_guard<std::mutex> g(mutex);
    list.AddTail(msg);
    signal.notify_one();
}

Message* MailBox::WaitForMessage()
{
    Message* msg = nullptr;
    {
        std::unique_lock<std::mutex> lk(mutex);
        while (msg == nullptr) {
            signal.wait(lk, [this] { return !list.IsEmpty(); });
            // Nodes of other kinds are dropped.
            msg = dynamic_cast<Message*>(list.RemoveFirst());
        }
    }
    msg->state.store(Message::Taken, std::memory_order_release);
    return msg;
}

bool MailBox::IsEmpty()
{
    std::lock_guard<std::mutex> g(mutex);
    return list.IsEmpty();
}

bool MailBox::Withdraw(Message* msg)
{
    std::lock_guard<std::mutex> g(mutex);
    if (!msg->IsLinked())
        return false;
    msg->Remove();
    msg->state.store(Message::Taken, std::memory_order_release);
    return true;
}
