#include "foundation/MessageMirrorModel.h"

#include "foundation/MessageListStore.h"

MessageMirrorModel::~MessageMirrorModel()
{
    Detach();
}

void MessageMirrorModel::AttachTo(MessageListStore* store)
{
    Detach();
    source = store;
    if (source)
        source->AttachView(this);
}

void MessageMirrorModel::Detach()
{
    if (source)
        source->DetachView(this);
    source = nullptr;
}

int MessageMirrorModel::ItemCount() const
{
    return source ? source->Count() : 0;
}

std::string MessageMirrorModel::ItemText(int item) const
{
    return source ? source->ItemText(item) : std::string();
}

void MessageMirrorModel::UpdateView()
{
    if (OnUpdate)
        OnUpdate();
}
