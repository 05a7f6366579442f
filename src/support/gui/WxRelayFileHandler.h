#pragma once

#include "support/RelayFileHandler.h"
#include "support/RelayFilePrompts.h"
#include "support/RelayFileTransfer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The viewer's file traffic on the GUI thread: the receive thread's calls are
// queued to the application and run there with the toolkit's file dialogs.
// Calls still queued when their connection ends or the handler goes are
// dropped, so nothing of an ended session asks the operator anything.
class WxRelayFileHandler final : public RelayFileHandler, private RelayFilePrompts {
public:
    // prompts: null for the toolkit's dialogs and message boxes.
    explicit WxRelayFileHandler(RelayFilePrompts* prompts = nullptr);
    ~WxRelayFileHandler() override;
    WxRelayFileHandler(const WxRelayFileHandler&) = delete;
    WxRelayFileHandler& operator=(const WxRelayFileHandler&) = delete;

    void FileReceived(RelayProtocol::File file) override;
    // Told on the GUI thread, in the operator's language: in the message
    // list and to the session's own message window.
    void FileRefused(const std::string& name, size_t waiting) override;
    void FileRequested() override;
    void SetConnection(RelayConnection* connection) override;

    // The session's message window, for each line about refused files. GUI thread.
    void SetSessionMessages(std::function<void(const std::string&)> show) { m_sessionMessages = std::move(show); }
    // Refused files named one by one in a batch; the rest of a flood is counted.
    static constexpr size_t MaxRefusedNamed = 5;

    // The operator sends a file of their choice to the viewer. GUI thread.
    void SendFileToViewer();

private:
    std::optional<std::string> ChooseSaveTarget(const std::string& suggestedName) override;
    bool ConfirmReplace(const std::string& path) override;
    std::optional<std::string> ChooseFileToSend() override;
    void Notify(const std::string& text) override;
    std::weak_ptr<bool> CurrentConnection();
    void TellRefused();

    RelayFileTransfer m_transfer;
    std::mutex m_lock; // guards the connection and its token against the stream's end
    RelayConnection* m_connection = nullptr;
    // Lives as long as m_connection; queued calls hold it weakly.
    std::shared_ptr<bool> m_connectionAlive;
    // Refusals not yet told (under m_lock): one queued call tells them all.
    std::vector<std::string> m_refused;
    size_t m_refusedUnnamed = 0;
    size_t m_refusedWaiting = 0;
    std::function<void(const std::string&)> m_sessionMessages;
};
