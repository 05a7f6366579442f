#pragma once

#include "support/RelayFileHandler.h"
#include "support/RelayFilePrompts.h"
#include "support/RelayFileTransfer.h"

#include <memory>
#include <mutex>

// The viewer's file traffic on the GUI thread: the receive thread's calls are
// queued to the application and run there with the toolkit's file dialogs.
// Calls still queued when the handler goes are dropped.
class WxRelayFileHandler final : public RelayFileHandler, private RelayFilePrompts {
public:
    // prompts: null for the toolkit's dialogs and message boxes.
    explicit WxRelayFileHandler(RelayFilePrompts* prompts = nullptr);
    ~WxRelayFileHandler() override;
    WxRelayFileHandler(const WxRelayFileHandler&) = delete;
    WxRelayFileHandler& operator=(const WxRelayFileHandler&) = delete;

    void FileReceived(RelayProtocol::File file) override;
    void FileRequested() override;
    void SetConnection(RelayConnection* connection) override;

private:
    std::optional<std::string> ChooseSaveTarget(const std::string& suggestedName) override;
    std::optional<std::string> ChooseFileToSend() override;
    void Notify(const std::string& text) override;
    void SendChosen();

    RelayFileTransfer m_transfer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::mutex m_lock; // guards m_connection against the stream's end
    RelayConnection* m_connection = nullptr;
};
