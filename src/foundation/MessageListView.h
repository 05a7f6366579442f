#pragma once

// A display of a MessageListStore (the message list control and its mirrors).
// UpdateView runs on the GUI thread only.
class MessageListView {
public:
    virtual ~MessageListView() = default;
    virtual void UpdateView() = 0;
};
