#include "foundation/Message.h"

#include "foundation/Assert.h"
#include "foundation/MailBox.h"

void Message::Send(MailBox* from, MailBox* to)
{
    Assert(GetState() != Posted, "Message::Send() state error");
    sender = from;
    receiver = to;
    state.store(Posted, std::memory_order_release);
    to->Post(this);
}

void Message::Reply()
{
    Assert(GetState() == Taken, "Message::Reply() state error");
    Send(receiver, sender);
}
