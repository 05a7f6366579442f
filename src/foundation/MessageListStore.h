#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MessageListView;

// The last 100 operator messages, in a ring. Lines may be added from any
// thread; only the GUI thread updates the views. A line added elsewhere sets
// the update flag, which the GUI thread polls (IsUpdatePending) before it
// calls UpdateViews. The store keeps text only: widths are measured by the
// views on the GUI thread.
class MessageListStore {
public:
    static constexpr int Capacity = 100;

    // The constructing thread is taken as the GUI thread.
    MessageListStore();
    MessageListStore(const MessageListStore&) = delete;
    MessageListStore& operator=(const MessageListStore&) = delete;

    // A text starting with a form feed empties the list and is not added.
    void AddLine(const std::string& text);
    void Clear();

    int Count() const;
    // Line k of the view, 0 = oldest; empty when k is out of range.
    std::string ItemText(int k) const;
    std::vector<std::string> Lines() const;

    bool IsUpdatePending() const;
    // GUI thread: every attached view's UpdateView, newest attached first;
    // clears the update flag.
    void UpdateViews();

    // GUI thread. A view stays attached until detached; views detach before
    // they are destroyed.
    void AttachView(MessageListView* view);
    void DetachView(MessageListView* view);

    void SetGuiThread(std::thread::id id);
    bool OnGuiThread() const;

private:
    void NotifyViews();

    mutable std::mutex m_lock;
    int m_count = 0;
    int m_start = 0;
    bool m_updatePending = false;
    std::string m_lines[Capacity];
    std::vector<MessageListView*> m_views; // GUI thread only
    std::thread::id m_guiThread;
};

// The store Print appends to (the application context's), or null. Once
// SetMessageListStore returns, no thread adds to the previous store any more.
// Not to be called from a view's UpdateView.
void SetMessageListStore(MessageListStore* store);
MessageListStore* GetMessageListStore();
// AddLine on the process-wide store, when there is one.
void AddToMessageListStore(const std::string& text);
