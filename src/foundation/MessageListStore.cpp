/*
 * Keeps the latest operator lines in a ring and tells the attached views when they change.
 * AddToMessageListStore reaches the current store through a process-wide pointer guarded by a
 * shared mutex, while a store guards its lines, counters and update flag with its own lock. A line
 * or a clear from the GUI thread notifies the views at once; from another thread it only sets the
 * flag, and the views follow when UpdateViews is called.
 */
#include "foundation/MessageListStore.h"

#include "foundation/MessageListView.h"

#include <algorithm>
#include <atomic>
#include <shared_mutex>

namespace {
std::atomic<MessageListStore*> theStore{nullptr};
// Held shared while a line is added through the process-wide pointer and
// exclusively while the pointer changes, so the main window can take its
// store away while workers print.
std::shared_mutex storeInUse;
} // namespace

void SetMessageListStore(MessageListStore* store)
{
    std::unique_lock<std::shared_mutex> g(storeInUse);
    theStore.store(store, std::memory_order_release);
}

MessageListStore* GetMessageListStore()
{
    return theStore.load(std::memory_order_acquire);
}

void AddToMessageListStore(const std::string& text)
{
    // On the GUI thread AddLine also runs the views while this shared lock is held, so a view that
    // called SetMessageListStore from UpdateView would wait for itself.
    std::shared_lock<std::shared_mutex> g(storeInUse);
    if (MessageListStore* store = theStore.load(std::memory_order_acquire))
        store->AddLine(text);
}

MessageListStore::MessageListStore() : m_guiThread(std::this_thread::get_id())
{}

void MessageListStore::SetGuiThread(std::thread::id id)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_guiThread = id;
}

bool MessageListStore::OnGuiThread() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return std::this_thread::get_id() == m_guiThread;
}

void MessageListStore::AddLine(const std::string& text)
{
    if (!text.empty() && text[0] == '\f') {
        // Clear locks m_lock itself, so it has to run before the lock is taken here.
        Clear();
        return;
    }
    bool onGui = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Compared directly because OnGuiThread would lock m_lock a second time, and std::mutex is
        // not recursive.
        onGui = std::this_thread::get_id() == m_guiThread;
        if (m_count >= Capacity) {
            // The ring is full: the oldest line is overwritten and the start moves on. With
            // m_start = 99 the text goes to slot 99 and slot 0 becomes the oldest.
            m_lines[m_start] = text;
            m_start = (m_start + 1) % Capacity;
        } else {
            m_lines[(m_start + m_count) % Capacity] = text;
            ++m_count;
        }
        // A line from the GUI thread may clear the flag, since the NotifyViews that follows also
        // shows lines other threads added before it.
        m_updatePending = !onGui;
    }
    if (onGui)
        NotifyViews();
}

void MessageListStore::Clear()
{
    const bool onGui = OnGuiThread();
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_count = 0;
        m_start = 0;
        for (std::string& l : m_lines)
            l.clear();
        if (onGui)
            m_updatePending = false;
        else
            m_updatePending = true; // the views follow at the next update
    }
    if (onGui)
        NotifyViews();
}

int MessageListStore::Count() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_count;
}

std::string MessageListStore::ItemText(int k) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (k < 0 || k >= m_count)
        return {};
    return m_lines[(m_start + k) % Capacity];
}

std::vector<std::string> MessageListStore::Lines() const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(m_count));
    for (int k = 0; k < m_count; ++k)
        out.push_back(m_lines[(m_start + k) % Capacity]);
    return out;
}

bool MessageListStore::IsUpdatePending() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_updatePending;
}

void MessageListStore::UpdateViews()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_updatePending = false;
    }
    NotifyViews();
}

// Walks a copy of m_views, so attaching or detaching inside an UpdateView does not invalidate the
// loop.
void MessageListStore::NotifyViews()
{
    // Views read lines back through ItemText, so the lock is not held here.
    for (MessageListView* v : std::vector<MessageListView*>(m_views))
        v->UpdateView();
}

void MessageListStore::AttachView(MessageListView* view)
{
    m_views.insert(m_views.begin(), view);
}

void MessageListStore::DetachView(MessageListView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}
