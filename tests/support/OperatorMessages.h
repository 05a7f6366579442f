#pragma once

#include "parameters/ParameterMessageBox.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects what the core tells the operator while it lives (the handler the
// application context would install), titles and texts in order.
class OperatorMessages {
public:
    struct Message {
        std::string title;
        std::string text;
    };

    OperatorMessages()
    {
        SetParameterMessageHandler([this](const std::string& text, const std::string& title) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_messages.push_back({title, text});
        });
    }
    ~OperatorMessages() { SetParameterMessageHandler(nullptr); }
    OperatorMessages(const OperatorMessages&) = delete;
    OperatorMessages& operator=(const OperatorMessages&) = delete;

    std::vector<Message> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_messages, {});
    }
    // Messages titled as a failed save, each text naming `path`.
    int SaveFailures(const std::string& path)
    {
        int count = 0;
        for (const Message& m : Take())
            if (m.title == SaveFailedTitle && m.text.find(path) != std::string::npos)
                ++count;
        return count;
    }

private:
    std::mutex m_lock;
    std::vector<Message> m_messages;
};
