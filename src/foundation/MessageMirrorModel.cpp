/*
 * Joins a store's list of views while attached and leaves it in Detach, which both the destructor
 * and AttachTo call, so the store is not left with a pointer to a destroyed mirror.
 */
#include "foundation/MessageMirrorModel.h"

#include "foundation/MessageListStore.h"

MessageMirrorModel::~MessageMirrorModel()
{
    Detach();
}

void MessageMirrorModel::AttachTo(MessageListStore* store)
{
    Detach();
    m_source = store;
    if (m_source)
        m_source->AttachView(this);
}

void MessageMirrorModel::Detach()
{
    if (m_source)
        m_source->DetachView(this);
    m_source = nullptr;
}

int MessageMirrorModel::ItemCount() const
{
    return m_source ? m_source->Count() : 0;
}

std::string MessageMirrorModel::ItemText(int item) const
{
    return m_source ? m_source->ItemText(item) : std::string();
}

void MessageMirrorModel::UpdateView()
{
    if (OnUpdate)
        OnUpdate();
}
