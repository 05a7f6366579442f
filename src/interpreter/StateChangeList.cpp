/*
 * Keeps a first-in, first-out chain of pool records, linked through their own next field, so
 * queueing allocates nothing. A record added here belongs to the list until ExecuteAll() or
 * Clear() disposes of it, or Transfer() hands it to another list. Changes to the chain happen
 * under the pool's lock.
 */
#include "interpreter/StateChangeList.h"

#include "foundation/LogMessage.h"
#include "interpreter/ConsistencyCheck.h"
#include "interpreter/StateChange.h"

#include <mutex>

namespace {
constexpr int LogListPool = 0x24;
}

StateChangeList::StateChangeList(const StateChangeList& other)
{
    ConsistencyCheck(other.IsEmpty(), "StateChangeList", "copy of an empty list");
}

StateChangeList::~StateChangeList()
{
    Clear();
}

void StateChangeList::Add(StateChange* node)
{
    if (node == nullptr) {
        ConsistencyCheck(false, "Add", "node != 0", "StateChangeList add error");
        return;
    }
    LogMessage(LogListPool, "StateChange::Add list=%p t=%d code=%c num=%d arg=%f", static_cast<void*>(this), node->t,
               node->code, node->num, node->arg);
    std::lock_guard<std::recursive_mutex> guard(StateChange::Lock());
    // The tail's next is null too, so the link test alone would let the tail be added again and
    // point to itself.
    if (!ConsistencyCheck(node->next == nullptr && node->isUsed && node != m_tail, "Add",
                          "node->next == 0 && node->isUsed", "StateChangeList add error"))
        return;
    if (m_tail != nullptr)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
}

void StateChangeList::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(StateChange::Lock());
    StateChange* node = m_head;
    m_head = m_tail = nullptr;
    while (node != nullptr) {
        // Read before Dispose(), which reuses next for the free chain.
        StateChange* next = node->next;
        node->next = nullptr;
        node->Dispose();
        node = next;
    }
}

bool StateChangeList::ExecuteAll(MachineState& target)
{
    std::lock_guard<std::recursive_mutex> guard(StateChange::Lock());
    bool hadG = false;
    while (m_head != nullptr) {
        StateChange* node = m_head;
        // The node is unlinked before it runs, and the loop rereads m_head, so a record appended
        // during Execute() is run in this same call.
        m_head = node->next;
        if (m_head == nullptr)
            m_tail = nullptr;
        node->next = nullptr;
        node->Execute(target);
        // Tested before Dispose(), which clears code to 0.
        hadG = hadG || node->code == 'G';
        node->Dispose();
    }
    return hadG;
}

void StateChangeList::Transfer(StateChangeList& other)
{
    std::lock_guard<std::recursive_mutex> guard(StateChange::Lock());
    // Appending a list to itself would link its tail to its own head and then empty it.
    if (&other == this || other.m_head == nullptr)
        return;
    LogMessage(LogListPool, "StateChange::Transfer %d..%d from=%p to=%p", other.m_head->t, other.m_tail->t,
               static_cast<void*>(&other), static_cast<void*>(this));
    // Splices the whole chain without visiting its nodes: 5, 6 here and 7, 8 in other become 5, 6,
    // 7, 8, and other ends up empty.
    if (m_tail != nullptr)
        m_tail->next = other.m_head;
    else
        m_head = other.m_head;
    m_tail = other.m_tail;
    other.m_head = other.m_tail = nullptr;
}
