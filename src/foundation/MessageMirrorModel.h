#pragma once

#include "foundation/MessageListView.h"

#include <functional>
#include <string>

class MessageListStore;

// What a mirror of the message list shows: the lines of its source store,
// read through without copying. GUI thread only. The control that displays
// it sets OnUpdate to refresh itself.
class MessageMirrorModel : public MessageListView {
public:
    MessageMirrorModel() = default;
    ~MessageMirrorModel() override;
    MessageMirrorModel(const MessageMirrorModel&) = delete;
    MessageMirrorModel& operator=(const MessageMirrorModel&) = delete;

    // Shows store from now on (detaching from a previous source).
    void AttachTo(MessageListStore* store);
    void Detach();
    MessageListStore* GetSource() const { return m_source; }

    int ItemCount() const;
    // The source's line, or an empty text without a source.
    std::string ItemText(int item) const;

    void UpdateView() override;

    std::function<void()> OnUpdate;

private:
    MessageListStore* m_source = nullptr;
};
