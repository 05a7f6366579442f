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
}  // namespace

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
    std::shared_lock<std::shared_mutex> g(storeInUse);
    if (MessageListStore* store = theStore.load(std::memory_order_acquire))
        store->AddLine(text);
}

MessageListStore::MessageListStore() : guiThread(std::this_thread::get_id()) {}

void MessageListStore::SetGuiThread(std::thread::id id)
{
    std::lock_guard<std::mutex> g(lock);
    guiThread = id;
}

bool MessageListStore::OnGuiThread() const
{
    std::lock_guard<std::mutex> g(lock);
    return std::this_thread::get_id() == guiThread;
}

void MessageListStore::AddLine(const std::string& text)
{
    if (!text.empty() && text[0] == '\f') {
        Clear();
        return;
    }
    const bool onGui = OnGuiThread();
    {
        std::lock_guard<std::mutex> g(lock);
        if (count >= Capacity) {
            lines[start] = text;
            start = (start + 1) % Capacity;
        } else {
            lines[(start + count) % Capacity] = text;
            ++count;
        }
        updatePending = !onGui;
    }
    if (onGui)
        NotifyViews();
}

void MessageListStore::Clear()
{
    const bool onGui = OnGuiThread();
    {
        std::lock_guard<std::mutex> g(lock);
        count = 0;
        start = 0;
        for (std::string& l : lines)
            l.clear();
        if (onGui)
            updatePending = false;
        else
            updatePending = true;  // the views follow at the next update
    }
    if (onGui)
        NotifyViews();
}

int MessageListStore::Count() const
{
    std::lock_guard<std::mutex> g(lock);
    return count;
}

std::string MessageListStore::ItemText(int k) const
{
    std::lock_guard<std::mutex> g(lock);
    if (k < 0 || k >= count)
        return {};
    return lines[(start + k) % Capacity];
}

std::vector<std::string> MessageListStore::Lines() const
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        out.push_back(lines[(start + k) % Capacity]);
    return out;
}

bool MessageListStore::IsUpdatePending() const
{
    std::lock_guard<std::mutex> g(lock);
    return updatePending;
}

void MessageListStore::UpdateViews()
{
    {
        std::lock_guard<std::mutex> g(lock);
        updatePending = false;
    }
    NotifyViews();
}

void MessageListStore::NotifyViews()
{
    // Views read lines back through ItemText, so the lock is not held here.
    for (MessageListView* v : std::vector<MessageListView*>(views))
        v->UpdateView();
}

void MessageListStore::AttachView(MessageListView* view)
{
    views.insert(views.begin(), view);
}

void MessageListStore::DetachView(MessageListView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}
