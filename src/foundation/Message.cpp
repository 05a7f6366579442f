/*
 * Posts a message to a mailbox, recording both ends and the Posted state before Post, since
 * another thread may take it at once; Reply sends it back with the ends swapped.
 */
#include "foundation/Message.h"

#include "foundation/Assert.h"
#include "foundation/MailBox.h"

void Message::Send(MailBox* from, MailBox* to)
{
    Assert(GetState() != Posted, "Message::Send() state error");
    m_sender = from;
    m_receiver = to;
    m_state.store(Posted, std::memory_order_release);
    to->Post(this);
}

void Message::Reply()
{
    Assert(GetState() == Taken, "Message::Reply() state error");
    Send(m_receiver, m_sender);
}
